// The contact sheet: the tool draws every page of the built content through
// the game's display and reads it back from its own window; no page comes out
// blank (one colour) or nearly so, and none shows another window lying on top
// of the tool's. Needs an X display (the test command runs under Xvfb); without one
// the tests are skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ContentTestUtil.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"

namespace {

using namespace contenttest;

const char* const kPages[] = {"01-tiles", "02-fonts", "03-controls", "04-title", "05-menu",
                              "06-board", "07-map",   "08-people",   "09-effects"};

class ContactSheet : public TempDirTest {
protected:
    // Runs the tool into the test's folder; its output goes to log.txt.
    std::string Command() const {
        return "cd '" + BuildDir().string() + "' && ./tools/contactsheet '" + mDir.string() + "' > '" +
               (mDir / "log.txt").string() + "' 2>&1";
    }
    // Every page was written at the screen's size and shows a drawn page.
    void ExpectEveryPageShowsSomething() {
        for (const char* page : kPages) {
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
};

TEST_F(ContactSheet, EveryPageShowsSomething) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    const std::string cmd = Command();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    ExpectEveryPageShowsSomething();
}

// Another program's small window of one colour comes over the middle of the
// tool's window once the first page is written, and stays there until the
// tool ends (as a parallel test's window may on a shared display): the pages
// are still the tool's own, nowhere the other window's.
TEST_F(ContactSheet, PagesAreTheToolsOwnUnderAnotherWindow) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(plat::InitVideo());
    constexpr int kX = 480, kY = 352, kSide = 64;
    constexpr uint32_t kPlain = 0x3161C3u;
    const std::string cmd = Command();
    std::atomic<bool> done{false};
    int result = -1;
    std::thread tool([&] {
        result = std::system(cmd.c_str());
        done = true;
    });
    plat::Window* cover = nullptr;
    bool covered = false;
    const std::vector<uint32_t> plain(size_t(kSide) * kSide, kPlain);
    while (!done) {
        if (!covered && std::filesystem::exists(mDir / "01-tiles.png")) {
            plat::WindowStyle style;
            style.visible = true;
            style.caption = false;
            cover = plat::CreateWindow("cover", kX, kY, kSide, kSide, style,
                                       [](plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
                                           return plat::DefWindowProc(w, m, wp, lp);
                                       });
            covered = cover != nullptr;
            if (!covered) break;
        }
        plat::Msg m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        if (cover != nullptr) plat::PresentPixels(cover, plain.data(), kSide, kSide, kSide * 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tool.join();
    if (cover != nullptr) plat::DestroyWindow(cover);
    ASSERT_TRUE(covered) << "no first page, or no window to cover it with";
    ASSERT_EQ(result, 0) << cmd;
    ExpectEveryPageShowsSomething();
    for (const char* page : kPages) {
        SCOPED_TRACE(page);
        std::unique_ptr<ImageLib::Image> img(ImageLib::ReadPngImage((mDir / (std::string(page) + ".png")).string()));
        ASSERT_NE(img, nullptr);
        int plainPixels = 0;
        for (int y = kY; y < kY + kSide; ++y)
            for (int x = kX; x < kX + kSide; ++x) plainPixels += (img->mBits[y * 1024 + x] & 0xFFFFFF) == kPlain;
        EXPECT_LT(plainPixels, kSide * kSide / 2);
    }
}

}  // namespace
