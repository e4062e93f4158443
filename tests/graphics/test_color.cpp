/*
 * Checks Color's constructors, packed form and index access, and Rect and DRect intersection.
 */
#include <gtest/gtest.h>

#include "graphics/Color.h"

using namespace Kavo;

TEST(Color, PackedForms) {
    Color red(0x00FF0000);
    EXPECT_EQ(red, Color(255, 0, 0, 255));
    EXPECT_EQ(Color(int(0x80FF0000u)).mAlpha, 128);
    // The alpha argument is stored as given, neither clamped nor taken from the packed value: 0
    // stays 0 and 300 stays 300.
    EXPECT_EQ(Color(0x00FF00, 0).mAlpha, 0);
    EXPECT_EQ(Color(0x00FF00, 300).mAlpha, 300);
    EXPECT_EQ(Color(0x123456, 300).mGreen, 0x34);
    EXPECT_EQ(Color().mAlpha, 255);
    const int rgb[3] = {1, 2, 3};
    EXPECT_EQ(Color(rgb), Color(1, 2, 3, 255));
    EXPECT_EQ(Color(1, 2, 3, 4).ToInt(), 0x04010203u);
}

TEST(Color, BadIndexGivesSharedSpare) {
    Color c(1, 2, 3, 4);
    Color d = c;
    // Indices outside 0..3 reach one spare shared by all colours, so c[4], c[-1] and d[4] are one
    // address, and writing there leaves the channels unchanged.
    c[4] = 7;
    EXPECT_EQ(c[4], 7);
    EXPECT_EQ(&c[-1], &c[4]);
    EXPECT_EQ(&d[4], &c[4]);
    EXPECT_EQ(c, Color(1, 2, 3, 4));
    c[2] = 9;
    EXPECT_EQ(c.mBlue, 9);
}

TEST(Rect, Intersection) {
    struct Case { Rect a, b, want; };
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {2, 3, 4, 100}, {2, 3, 4, 7}},
        {{0, 0, 10, 10}, {0, 12, 4, 4}, {0, 0, 0, 0}},
        {{5, 5, 10, 10}, {0, 0, 7, 8}, {5, 5, 2, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersection(c.b), c.want);
    }
    DRect d = DRect(0, 0, 1.5, 1.5).Intersection(DRect(1, 1, 2, 2));
    EXPECT_DOUBLE_EQ(d.mWidth, 0.5);
}
