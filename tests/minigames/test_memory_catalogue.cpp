// The memory definitions: defaults of an empty section, lists, points.
#include <gtest/gtest.h>

#include "PlayTestUtil.h"
#include "minigames/MemoryCatalogue.h"

using Kavo::MemoryDef;
namespace Catalogue = Kavo::MemoryCatalogue;

namespace {

// The catalogue keeps its records between calls, so TearDown clears it to stop one test's load
// leaking into the next.
class MemoryCatalogueTest : public ::testing::Test {
protected:
    void TearDown() override { Catalogue::Clear(); }
};

TEST_F(MemoryCatalogueTest, SectionsBecomeRecordsInSectionOrder) {
    // Sections become records in file order; the first, Empty, shows what a bare section gets: a 3
    // x 3 grid of 596 x 596, no items or points, and back and closed left as the bare image
    // directory.
    Catalogue::Load(mgtest::kDataDir + "/memories.txt");
    ASSERT_EQ(Catalogue::Records().size(), 2u);
    const MemoryDef& empty = *Catalogue::Records()[0];
    EXPECT_EQ(empty.name, "Empty");
    EXPECT_EQ(empty.rows, 3);
    EXPECT_EQ(empty.cols, 3);
    EXPECT_EQ(empty.width, 596);
    EXPECT_EQ(empty.height, 596);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(empty.points.empty());
    EXPECT_EQ(empty.back, "images/minigames/memory/");
    EXPECT_EQ(empty.closed, "images/minigames/memory/");

    const MemoryDef& garden = *Catalogue::Records()[1];
    EXPECT_EQ(garden.name, "garden");
    EXPECT_EQ(garden.items, (std::vector<std::string>{"images/minigames/memory/rose.png",
                                                      "images/minigames/memory/tulip.png"}));
    EXPECT_EQ(garden.back, "images/minigames/memory/back.png");
    EXPECT_EQ(garden.closed, "images/minigames/memory/closed.png");
    EXPECT_EQ(garden.rows, 2);
    EXPECT_EQ(garden.cols, 4);
    EXPECT_EQ(garden.width, 400);
    EXPECT_EQ(garden.height, 300);
    // Read as "%d,%d": a number missing or not right after the comma reads 0.
    const std::vector<std::pair<int, int>> points{{10, 20}, {5, 0}, {30, 0}, {7, 0}, {-3, 8}};
    EXPECT_EQ(garden.points, points);
}

TEST_F(MemoryCatalogueTest, AMissingFileAddsNothingAndClearEmpties) {
    Catalogue::Load(mgtest::kDataDir + "/memories.txt");
    // Loading a missing file neither fails nor drops the records already loaded; only Clear
    // empties them.
    Catalogue::Load(mgtest::kDataDir + "/nothing.txt");
    EXPECT_EQ(Catalogue::Records().size(), 2u);
    Catalogue::Clear();
    EXPECT_TRUE(Catalogue::Records().empty());
}

}  // namespace
