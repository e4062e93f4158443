/*
 * Fixes the values that the process-wide generator yields for two seeds. It also checks that a
 * private CrtLcg repeats those values from its own state and never moves the shared state.
 */
#include <gtest/gtest.h>

#include "platform/CrtRand.h"

TEST(CrtRand, KnownSequences) {
    plat::CrtSrand(1);
    const int seed1[] = {41, 18467, 6334, 26500, 19169};
    for (int v : seed1) EXPECT_EQ(plat::CrtRand(), v);
    plat::CrtSrand(42);
    const int seed42[] = {175, 400, 17869, 30056, 16083};
    for (int v : seed42) EXPECT_EQ(plat::CrtRand(), v);
}

TEST(CrtRand, PrivateGeneratorMatchesAndLeavesProcessStateAlone) {
    plat::CrtLcg own(42);
    plat::CrtSrand(1);
    const int seed42[] = {175, 400, 17869, 30056, 16083};
    for (int v : seed42) EXPECT_EQ(own.Next(), v);
    // Reseeding and drawing from the private one did not move the shared state.
    own.Seed(548485);
    for (int i = 0; i < 1023; ++i) own.Next();
    // Only the private generator was drawn from after CrtSrand(1), so the shared generator still
    // starts its seed-1 sequence here.
    EXPECT_EQ(plat::CrtRand(), 41);
    EXPECT_EQ(plat::CrtRand(), 18467);
}

TEST(CrtRand, DefaultInstanceStartsAsSeededWithOne) {
    plat::CrtLcg fresh;
    // A default-built instance gives the first value of seed 1.
    EXPECT_EQ(fresh.Next(), 41);
}
