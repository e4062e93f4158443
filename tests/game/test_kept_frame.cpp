/*
 * Checks the two static helpers of KeptFrame. Changed takes the measured draws of a previous and a
 * current frame and returns at most a given number of rectangles covering where they differ.
 * Disjoint cuts overlapping rectangles into pieces that do not overlap. The checks go point by
 * point through Covers instead of comparing rectangles exactly, so Changed may merge areas freely
 * as long as changed points fall inside and kept points outside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/KeptFrame.h"

using namespace Kavo;

namespace {

// A draw with the given content hash at x, y, 4 by 4 pixels unless a size is given.
plat::MeasuredDraw D(uint64_t hash, int x, int y, int w = 4, int h = 4) { return {hash, x, y, w, h}; }

// Half-open test: a point at mX + mWidth or at mY + mHeight lies outside the rectangle.
bool Covers(const std::vector<Rect>& areas, int x, int y) {
    for (const Rect& r : areas)
        if (x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight) return true;
    return false;
}

}  // namespace

// Two frames' draws give the places to draw again: those of the draws one
// makes and the other does not at the same point of its order; the draws
// both make in order, wherever they lie, are left out.
TEST(KeptFrame, ChangedIsWhereTheDrawsOfTwoFramesDiffer) {
    // The first draw is a 64 by 64 background under all the others. Its points, such as (1, 1) and
    // (30, 2), count as kept because both frames draw it first.
    const std::vector<plat::MeasuredDraw> before = {D(1, 0, 0, 64, 64), D(2, 10, 10), D(3, 40, 40), D(4, 50, 0)};
    const struct {
        const char* what;
        std::vector<plat::MeasuredDraw> now;
        std::vector<std::pair<int, int>> changed, kept;  // points drawn again, points left
    } cases[] = {
        {"the same", before, {}, {{1, 1}, {11, 11}, {41, 41}, {51, 1}}},
        {"one moved", {D(1, 0, 0, 64, 64), D(2, 10, 10), D(5, 44, 44), D(4, 50, 0)},
         {{41, 41}, {46, 46}},
         {{11, 11}, {51, 1}, {30, 2}}},
        {"one born between", {D(1, 0, 0, 64, 64), D(2, 10, 10), D(6, 20, 30), D(3, 40, 40), D(4, 50, 0)},
         {{21, 31}},
         {{11, 11}, {41, 41}, {51, 1}}},
        {"one gone", {D(1, 0, 0, 64, 64), D(3, 40, 40), D(4, 50, 0)}, {{11, 11}}, {{41, 41}, {51, 1}}},
        {"two swapped", {D(1, 0, 0, 64, 64), D(3, 40, 40), D(2, 10, 10), D(4, 50, 0)}, {{41, 41}}, {{51, 1}}},
        {"all new", {D(9, 0, 0, 64, 64)}, {{0, 0}, {63, 63}}, {}},
    };
    for (const auto& c : cases) {
        const std::vector<Rect> areas = KeptFrame::Changed(before, c.now, KeptFrame::kMostAreas);
        EXPECT_LE(areas.size(), size_t(KeptFrame::kMostAreas)) << c.what;
        for (auto [x, y] : c.changed) EXPECT_TRUE(Covers(areas, x, y)) << c.what << " at " << x << "," << y;
        for (auto [x, y] : c.kept) EXPECT_FALSE(Covers(areas, x, y)) << c.what << " at " << x << "," << y;
        // Frames that match draw for draw must give no areas at all, not just areas that miss the
        // listed points.
        if (c.changed.empty()) EXPECT_TRUE(areas.empty()) << c.what;
    }
}

// However many places changed (particles), a few rectangles hold them all.
TEST(KeptFrame, ManyChangedPlacesBecomeAFewRectanglesHoldingThemAll) {
    std::vector<plat::MeasuredDraw> before, now;
    // Every hash differs between the frames (i against 1000 + i) and every draw moves, so all 600
    // draws are changed places, spread over about 900 by 700 pixels.
    for (int i = 0; i < 300; i++) {
        before.push_back(D(uint64_t(i), (i * 37) % 900, (i * 53) % 700, 3, 3));
        now.push_back(D(uint64_t(1000 + i), (i * 37 + 5) % 900, (i * 53 + 2) % 700, 3, 3));
    }
    for (int most : {1, 4}) {
        const std::vector<Rect> areas = KeptFrame::Changed(before, now, most);
        ASSERT_LE(areas.size(), size_t(most));
        for (const auto* list : {&before, &now})
            for (const plat::MeasuredDraw& d : *list) {
                ASSERT_TRUE(Covers(areas, d.mX, d.mY));
                // The far corner is the last pixel inside, x + width - 1, so each whole 3 by 3
                // draw must be held.
                ASSERT_TRUE(Covers(areas, d.mX + d.mWidth - 1, d.mY + d.mHeight - 1));
            }
    }
}

// Rectangles that overlap become pieces that do not, holding the same pixels.
TEST(KeptFrame, DisjointPiecesHoldTheSamePixelsOnce) {
    const std::vector<std::vector<Rect>> cases = {
        {},
        {Rect(0, 0, 10, 10)},
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10)},
        {Rect(0, 0, 30, 30), Rect(10, 10, 5, 5)},
        {Rect(10, 10, 5, 5), Rect(0, 0, 30, 30), Rect(25, 0, 10, 40)},
        {Rect(0, 0, 40, 4), Rect(0, 2, 40, 4), Rect(20, 0, 4, 40)},
    };
    for (const auto& areas : cases) {
        const std::vector<Rect> pieces = KeptFrame::Disjoint(areas);
        // The scan from -1 to 41 covers every rectangle of the cases, which reach at most 40, plus
        // a border where no piece may lie.
        for (int y = -1; y < 42; y++)
            for (int x = -1; x < 42; x++) {
                int inPieces = 0;
                for (const Rect& p : pieces)
                    if (x >= p.mX && x < p.mX + p.mWidth && y >= p.mY && y < p.mY + p.mHeight) inPieces++;
                // A covered pixel must lie in exactly one piece and an uncovered pixel in none,
                // which rules out both overlap and loss.
                ASSERT_EQ(inPieces, Covers(areas, x, y) ? 1 : 0) << areas.size() << " areas, at " << x << "," << y;
            }
    }
}
