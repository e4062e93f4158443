// The contact sheet: the tool draws every page of the built content through
// the game's display and captures it from the screen; no page comes out
// blank (one colour) or nearly so. Needs an X display (the test command runs
// under Xvfb); without one the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "ContentTestUtil.h"
#include "resources/ImageLib.h"

namespace {

using namespace contenttest;

class ContactSheet : public TempDirTest {};

TEST_F(ContactSheet, EveryPageShowsSomething) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    const std::string cmd = "cd '" + BuildDir().string() + "' && ./tools/contactsheet '" + mDir.string() +
                            "' > '" + (mDir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const char* pages[] = {"01-tiles", "02-fonts", "03-controls", "04-title", "05-menu",
                           "06-board", "07-map",   "08-people",   "09-effects"};
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        std::unique_ptr<ImageLib::Image> img(ImageLib::ReadPngImage((mDir / (std::string(page) + ".png")).string()));
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(img->mWidth, 1024);
        ASSERT_EQ(img->mHeight, 768);
        // Count the colours of a coarse grid of samples: a drawn page has
        // many, a blank one a single colour.
        std::set<uint32_t> colours;
        for (int y = 0; y < 768; y += 8)
            for (int x = 0; x < 1024; x += 8) colours.insert(img->mBits[y * 1024 + x] & 0xFFFFFF);
        EXPECT_GT(colours.size(), 40u);
    }
}

}  // namespace
