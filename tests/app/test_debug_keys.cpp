/*
 * Checks the shell TestApp's debug keys and the tools they reach: halting and stepping updates,
 * slow motion, the frame-rate display, the perf timer, video stats, screenshot numbering and the
 * image dump page. Press holds modifier key codes in the widget manager's key table only around a
 * DebugKeyDown call. Step drives the update loop while moving a ClockScope clock on by 0.5 ms per
 * step. BoxScope routes message boxes into gBoxes, so tests read their text and caption instead of
 * showing them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ShellTestApp.h"
#include "app/Common.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "resources/ImageLib.h"
#include "tests/platform/TempDir.h"

using namespace shelltest;

namespace {

// Virtual-key codes of F2, F3, F8 and F10; the widget events "key 114" and "key 121" below are F3
// and F10 in decimal.
constexpr int kF2 = 0x71, kF3 = 0x72, kF8 = 0x77, kF10 = 0x79;

struct Box {
    std::string text, caption;
};
std::vector<Box> gBoxes;
// Returns IDOK at once, so code that shows a box carries on as if the user confirmed it.
int RecordBox(const std::string& text, const std::string& caption, unsigned) {
    gBoxes.push_back(Box{text, caption});
    return plat::IDOK;
}
struct BoxScope {
    BoxScope() {
        gBoxes.clear();
        plat::SetMessageBoxHandler(RecordBox);
    }
    // Unsets the handler when the scope ends, so RecordBox collects boxes only while a BoxScope
    // exists.
    ~BoxScope() { plat::SetMessageBoxHandler(nullptr); }
};

void Step(TestApp& app, ClockScope& clock, int steps) {
    for (int i = 0; i < steps; ++i) {
        bool updated = false;
        app.UpdateAppStep(&updated);
        // 500 microseconds per step: 2000 steps make one second of clock time.
        clock.Clock().AdvanceMicros(500);
    }
}

void Press(TestApp& app, int key, std::initializer_list<int> held = {}) {
    // 16 and 17 are held below as Shift and Ctrl; they are released right after the call, so the
    // next Press starts with no modifiers.
    for (int k : held) app.mWidgetManager->mKeyDown[k] = true;
    app.DebugKeyDown(key);
    for (int k : held) app.mWidgetManager->mKeyDown[k] = false;
}

}  // namespace

TEST(DebugKeys, F10HaltsAfterOneUpdateAndShiftF10ResumesWithoutCatchUp) {
    ClockScope clock;
    TestApp app;
    app.mLoaded = true;
    Step(app, clock, 200);
    // F10 alone halts: after one more update the count stays the same for a full second of steps.
    Press(app, kF10);
    const int before = app.mUpdateCount;
    Step(app, clock, 2000);  // one second
    EXPECT_EQ(app.mUpdateCount, before + 1);

    // Five seconds pass while halted before Shift+F10 resumes; mStepMode 0 means stepping is off.
    clock.Clock().Advance(5000);
    Press(app, kF10, {16});
    EXPECT_EQ(app.mStepMode, 0);
    // No burst for the five seconds spent halted: about one update per 10 ms.
    const int resumed = app.mUpdateCount;
    const uint32_t t0 = clock.Now();
    Step(app, clock, 40);
    const int elapsed = plat::TickDiff(clock.Now(), t0);
    // 40 steps of 0.5 ms make elapsed about 20, so at most 20 / 10 + 2 = 4 updates may run;
    // catching up the five halted seconds would take hundreds.
    EXPECT_LE(app.mUpdateCount - resumed, elapsed / 10 + 2) << elapsed;
    EXPECT_GE(app.mUpdateCount - resumed, 1);
}

TEST(DebugKeys, CtrlF10SlowMotionOnlyReturnsFromExactlyAQuarter) {
    TestApp app;
    // Pairs of multiplier before and after Ctrl+F10: only exactly 0.25 goes back to 1.0, and any
    // other value, even 0.2500001, becomes 0.25.
    const std::pair<double, double> cases[] = {{1.0, 0.25}, {0.25, 1.0}, {0.5, 0.25}, {2.0, 0.25}, {0.2500001, 0.25}};
    for (const auto& [from, to] : cases) {
        app.mUpdateMultiplier = from;
        Press(app, kF10, {17});
        EXPECT_EQ(app.mUpdateMultiplier, to) << from;
        EXPECT_EQ(app.mStepMode, 0);
    }
}

TEST(DebugKeys, ShiftF3CyclesPointerThenFrameRate) {
    TestApp app;
    EXPECT_FALSE(app.mShowFPS);
    // Shift+F3 first turns the display on in mode 1, then switches it to mode 0 while leaving it
    // on; plain F3 turns it off.
    Press(app, kF3, {16});
    EXPECT_TRUE(app.mShowFPS);
    EXPECT_EQ(app.mShowFPSMode, 1);
    Press(app, kF3, {16});
    EXPECT_TRUE(app.mShowFPS);
    EXPECT_EQ(app.mShowFPSMode, 0);
    Press(app, kF3);
    EXPECT_FALSE(app.mShowFPS);
}

TEST(DebugKeys, HandledKeysStayFromTheWidgets) {
    ClockScope clock;
    TestApp app;
    app.mWidgetManager->SetFocus(app.mWidget);
    app.mDebugKeysEnabled = true;
    for (int key : {kF10, kF3, int('A')}) {
        // Sent as real key-down messages and drained, so the keys go through the app's input path
        // instead of straight to DebugKeyDown.
        app.Send(plat::WM_KEYDOWN, plat::WPARAM(key));
        app.DrainInput();
    }
    // F10 is handled; F3 and other keys go on to the focused widget.
    EXPECT_EQ(app.mWidget->mEvents, (std::vector<std::string>{"key 114", "key 65"}));
    app.mDebugKeysEnabled = false;
    app.Send(plat::WM_KEYDOWN, plat::WPARAM(kF10));
    app.DrainInput();
    // With debug keys off, F10 (121) reaches the focused widget like any other key.
    EXPECT_EQ(app.mWidget->mEvents.back(), "key 121");
}

TEST(DebugKeys, F2TwiceShowsOnlyTheTotalTime) {
    BoxScope boxes;
    TestApp app;
    Press(app, kF2);
    EXPECT_TRUE(gBoxes.empty());
    // The first F2 shows nothing; the second shows one box whose text is a single line, since its
    // only newline is the last character.
    Press(app, kF2);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].caption, "Perf Results");
    EXPECT_EQ(gBoxes[0].text.rfind("Total Time: ", 0), 0u);
    EXPECT_EQ(gBoxes[0].text.find('\n'), gBoxes[0].text.size() - 1);
}

TEST(Screenshots, NextNumberFollowsTheHighest) {
    TempDir dir;
    // Only names of the form image<number>.png count: image8 follows the highest, image7, even
    // though 6 and 7 were made out of order, while imageX, image12.txt, image9.png.bak and
    // shot99.png are ignored.
    for (const char* name : {"image1.png", "image2.png", "image3.png", "image4.png", "image5.png", "image7.png",
                             "image6.png", "imageX.png", "image12.txt", "image9.png.bak", "shot99.png"})
        std::ofstream(dir / name) << "x";
    EXPECT_EQ(TestApp::NextScreenshotPath(dir.Path() + "/"), dir / "image8.png");
    TempDir empty;
    // An empty folder starts at image1.png.
    EXPECT_EQ(TestApp::NextScreenshotPath(empty.Path() + "/"), empty / "image1.png");
}

// At the end of int's range the next number is the lowest free one: no
// number past the end, no shot written over another. Numbers beyond int, or
// not written as "%d" writes them, are not ours.
TEST(Screenshots, AfterTheHighestIntTheLowestFreeNumber) {
    const struct {
        std::vector<const char*> names;
        const char* next;
    } cases[] = {
        {{"image2147483647.png"}, "image1.png"},
        {{"image1.png", "image2.png", "image2147483647.png", "image4.png"}, "image3.png"},
        {{"image2147483646.png"}, "image2147483647.png"},
        {{"image2147483648.png", "image99999999999.png", "image5.png"}, "image6.png"},
        {{"image007.png", "image+8.png", "image0x9.png", "image-3.png"}, "image1.png"},
    };
    // With INT_MAX taken there is no next number, so the lowest free one from 1 is used (3 when 1,
    // 2 and 4 exist); names above INT_MAX don't count, so image5 leads to image6; image007,
    // image+8, image0x9 and image-3 don't count at all.
    for (const auto& c : cases) {
        TempDir dir;
        for (const char* name : c.names) std::ofstream(dir / name) << "x";
        EXPECT_EQ(TestApp::NextScreenshotPath(dir.Path() + "/"), dir / c.next) << c.names[0];
    }
}

TEST(ImageDump, PageListsImagesLargestFirstAndWritesTheirPictures) {
    TestApp app;
    TempDir dir;
    // Two images plus the app's screen, which appears on the page as the 8 x 8 row.
    Kavo::MemoryImage wide(&app), small(&app);
    wide.mFilePath = "images\\wide";
    wide.Create(16, 8);
    // 128 pixels = 16 x 8, at 4 bytes each the 512 bytes the page shows; mFilePath fills the last
    // column.
    std::fill(wide.GetBits(), wide.GetBits() + 128, 0xFF336699u);
    wide.BitsChanged();
    wide.mHasAlpha = true;
    small.Create(2, 2);
    // GetBits on small and on the screen gives each of them the mBits storage the page reports.
    small.GetBits();
    small.SetVolatile(true);
    app.mScreen->GetBits();
    // Flags as the page shows them, not as the pixels would suggest.
    wide.mHasTrans = small.mHasAlpha = small.mHasTrans = app.mScreen->mHasAlpha = app.mScreen->mHasTrans = false;

    const std::string page = app.BuildImageDumpPage(dir.Path() + "/", "Mon Dec 14 01:02:03 2026\n");
    const std::string empty3 = "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>";
    // 784 = 512 + 256 + 16, the three mBits sizes; rows run largest first and their files are
    // numbered in that order, so img0000 is the wide image and thumb0002 the 2 x 2 one.
    const std::string expected =
        "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>Mon Dec 14 01:02:03 2026\n</B></FONT><BR>"
        "Total Image Allocation: 784 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"
        "<TR><TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>16 x 8<BR>512 bytes</TD><TD>mBits<BR>512</TD>" + empty3 +
        "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>HasAlpha</TD><TD>&nbsp;</TD>" + empty3 + "<TD>images\\wide</TD></TR>"
        "<TR><TD><A HREF=img0001.png><IMG SRC=thumb0001.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>8 x 8<BR>256 bytes</TD><TD>mBits<BR>256</TD>" + empty3 +
        "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>" + empty3 + "<TD>&nbsp;</TD></TR>"
        "<TR><TD><A HREF=img0002.png><IMG SRC=thumb0002.jpg WIDTH=64 HEIGHT=64></A></TD>"
        "<TD ALIGN=RIGHT>2 x 2<BR>16 bytes</TD><TD>mBits<BR>16</TD>" + empty3 +
        "<TD>Volatile</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>" + empty3 + "<TD>&nbsp;</TD></TR>"
        "<TR><TD>Totals</TD><TD ALIGN=RIGHT>784</TD><TD>784</TD><TD>0</TD><TD>0</TD><TD>0</TD>"
        "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>0</TD><TD>0</TD><TD>0</TD><TD>&nbsp;</TD></TR>"
        "</TABLE></CENTER></BODY></HTML>";
    EXPECT_EQ(page, expected);

    // The full picture keeps its size and pixels, while each thumbnail is written at 64 x 64, even
    // one made from a 2 x 2 image.
    std::unique_ptr<ImageLib::Image> full(ImageLib::ReadPngImage(dir / "img0000.png"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->mWidth, 16);
    EXPECT_EQ(full->mBits[5], 0xFF336699u);
    std::unique_ptr<ImageLib::Image> thumb(ImageLib::ReadJpegImage(dir / "thumb0002.jpg"));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->mWidth, 64);
    EXPECT_EQ(thumb->mHeight, 64);
}

TEST(ImageDump, FolderIsEmptiedAndAFailedPageIsReported) {
    BoxScope boxes;
    TestApp app;
    TempDir dir;
    // DumpProgramInfo writes into the _dump folder under the app data folder and empties it first,
    // so the old file must be gone.
    Kavo::SetAppDataFolder(dir.Path() + "/");
    plat::MakeDirs(dir / "_dump");
    std::ofstream(dir / "_dump/old.txt") << "x";
    app.DumpProgramInfo();
    EXPECT_FALSE(plat::FileExists(dir / "_dump/old.txt"));
    EXPECT_TRUE(plat::FileExists(dir / "_dump/imagelist.html"));
    EXPECT_TRUE(gBoxes.empty());

    // A folder where the page should go: the write fails and says so.
    plat::DeleteTree(dir / "_dump");
    Kavo::SetAppDataFolder(dir.Path() + "/missing/deeper/");
    // A plain file named missing sits where a folder is needed, so the page can't be written and a
    // single box names imagelist.html.
    std::ofstream(dir / "missing") << "a file, not a folder";
    app.DumpProgramInfo();
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_NE(gBoxes[0].text.find("imagelist.html"), std::string::npos);
    // Reset so later tests don't write into the deleted temp folder.
    Kavo::SetAppDataFolder("");
}

TEST(VideoStats, TextWithoutADisplay) {
    BoxScope boxes;
    TestApp app;
    // The stats text is built without showing anything; F8 then shows the report in a box
    // captioned Video Stats.
    EXPECT_EQ(app.GetVideoStatsText(),
              "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\n"
              "Num Images: 1\r\nNum Sounds: 0\r\nVideo Memory: 0/0 KB\r\nTexture Memory: 0 KB\r\n"
              "A8R8G8B8: 0 - 0 KB\r\nA4R4G4B4: 0 - 0 KB\r\nR5G6B5: 0 - 0 KB\r\nPalette8: 0 - 0 KB\r\n");
    Press(app, kF8);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].caption, "Video Stats");
}
