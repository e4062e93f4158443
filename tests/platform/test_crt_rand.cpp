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
