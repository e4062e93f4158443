#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "ScriptRun.h"
#include "resources/ImageLib.h"

namespace fs = std::filesystem;
using tooltest::Has;
using tooltest::ReadFile;
using tooltest::ScriptRun;

namespace {

// The number after "key " in text; -1 when missing.
double ValueAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key + " ");
    if (at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + key.size() + 1);
}

// The share of pixels that are not black in the rectangle of the picture.
double LitShare(const ImageLib::Image& image, int x, int y, int w, int h) {
    int lit = 0, all = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            if (i < 0 || j < 0 || i >= image.mWidth || j >= image.mHeight) continue;
            ++all;
            if ((image.mBits[j * image.mWidth + i] & 0xFFFFFF) != 0) ++lit;
        }
    return all > 0 ? double(lit) / all : 0;
}

}  // namespace

// The first start under a real X server (Xvfb, larger than the game's screen):
// the name typed into the dialog that opens by itself makes a player; Options
// sets the music volume by a click on its track and leaves full screen; Esc and
// Enter end the game with 0. The second start finds the player current, opens
// no name dialog, shows the volume in Options and keeps the window. The
// menu's screenshot shows the six menu buttons where the state dump puts them.
TEST(MenuProgram, FirstStartMakesAPlayerAndTheSecondKeepsItsSettings) {
    ScriptRun run("run_menu.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    EXPECT_EQ(ReadFile(work / "exit1.txt"), "exit 0\n") << ReadFile(work / "game1.txt");
    const std::string second = ReadFile(work / "second.txt");
    EXPECT_EQ(ValueAfter(second, "dialogs"), 1) << second;  // Options alone
    EXPECT_EQ(ValueAfter(second, "names"), 0) << second;
    EXPECT_NE(second.find("windowed 1"), std::string::npos) << second;
    const double music = ValueAfter(second, "was");
    EXPECT_GT(std::abs(music - 0.4), 0.05) << second;
    EXPECT_NEAR(ValueAfter(second, "music"), music, 0.01) << second;
    EXPECT_NEAR(ValueAfter(second, "options"), music, 0.01) << second;
    const std::string player = ReadFile(work / "player.txt");
    EXPECT_NE(player.find("name Ada\n"), std::string::npos) << player;
    EXPECT_NEAR(ValueAfter(player, "music_volume"), music, 0.01) << player;

    std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile((work / "menu.png").string(), false));
    ASSERT_NE(shot, nullptr);
    // The buttons' logical rectangles from the dump, mapped through the
    // window's presentation rectangle.
    const std::string dump = ReadFile(work / "menu.json");
    auto number = [&](size_t& at) {
        at = dump.find_first_of("-0123456789", at);
        size_t end = 0;
        const int v = std::stoi(dump.substr(at), &end);
        at += end;
        return v;
    };
    size_t at = dump.find("\"window\"");
    ASSERT_NE(at, std::string::npos);
    at = dump.find("\"rect\"", at);
    const int wx = number(at), wy = number(at), ww = number(at), wh = number(at);
    ASSERT_GT(ww, 0);
    for (const char* name : {"Game_Adventure", "Game_Simple", "Scores", "Help", "Options", "Exit"}) {
        size_t p = dump.find(std::string("\"name\":\"") + name + "\"");
        ASSERT_NE(p, std::string::npos) << name;
        p = dump.find("\"rect\"", p);
        const int x = number(p), y = number(p), w = number(p), h = number(p);
        const int sx = wx + x * ww / 1024, sy = wy + y * wh / 768;
        EXPECT_GT(LitShare(*shot, sx, sy, w * ww / 1024, h * wh / 768), 0.9) << name;
    }
}

// A player list cut inside a name and a damaged score table are set aside and
// told in one warning box; the player types her name again and her file, with
// its progress, is read instead of being replaced; after a kill the next start
// still has her progress.
TEST(MenuProgram, ALostPlayerListCostsNoProgress) {
    ScriptRun run("run_saves.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    EXPECT_EQ(ReadFile(work / "result.txt"),
              "ok made Anna\nok the list was set aside\nok Anna's progress is back\nok kept after a kill\n")
        << ReadFile(work / "game2.txt");
    const std::string files = ReadFile(work / "files2.txt");
    EXPECT_TRUE(Has(files, "users.dat.bad")) << files;
    EXPECT_TRUE(Has(files, "scoretable.dat.bad")) << files;
    const std::string player = ReadFile(work / "player.txt");
    EXPECT_NE(player.find("name Anna\n"), std::string::npos) << player;
    const std::string log = ReadFile(work / "game2.txt");
    EXPECT_EQ(log.find("FATAL ERROR"), std::string::npos) << log;
}

// Full screen on desktops of other sizes and shapes (Xvfb without a window
// manager, the game's first start): the frame fills the largest 4:3 rectangle,
// centred; the state dump's presentation rectangle says where, the screenshot
// shows the frame's corners there and black bars beside it, and a click on
// the Options button through that rectangle opens its panel.
TEST(MenuProgram, FullScreenFillsTheLargestFourThreeRectangleAndTakesClicks) {
    ScriptRun run("run_fullscreen.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb, no xdotool or no game";
    const fs::path& work = run.Work();
    const struct {
        int width, height;
    } desktops[] = {{1920, 1080}, {1366, 768}, {2560, 1440}, {1280, 1024}};
    for (const auto& desk : desktops) {
        const std::string size = std::to_string(desk.width) + "x" + std::to_string(desk.height);
        const std::string result = ReadFile(work / (size + ".txt"));
        EXPECT_NE(result.find("options open\n"), std::string::npos) << size << ": " << result;
        int w = desk.width, h = desk.width * 3 / 4;
        if (h > desk.height) {
            h = desk.height;
            w = desk.height * 4 / 3;
        }
        const int x = (desk.width - w) / 2, y = (desk.height - h) / 2;
        std::ostringstream rect;
        rect << "rect " << x << " " << y << " " << w << " " << h << "\n";
        EXPECT_NE(result.find(rect.str()), std::string::npos) << size << ": " << result;

        std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile((work / (size + ".png")).string(), false));
        ASSERT_NE(shot, nullptr) << size;
        ASSERT_EQ(shot->mWidth, desk.width);
        // The frame's four corners, just inside the rectangle.
        EXPECT_GT(LitShare(*shot, x, y, 6, 6), 0.9) << size << " top left";
        EXPECT_GT(LitShare(*shot, x + w - 6, y, 6, 6), 0.9) << size << " top right";
        EXPECT_GT(LitShare(*shot, x, y + h - 6, 6, 6), 0.9) << size << " bottom left";
        EXPECT_GT(LitShare(*shot, x + w - 6, y + h - 6, 6, 6), 0.9) << size << " bottom right";
        // The bars beside it stay black.
        if (x > 0) {
            EXPECT_LT(LitShare(*shot, x - 6, y, 6, h), 0.01) << size << " left bar";
            EXPECT_LT(LitShare(*shot, x + w, y, 6, h), 0.01) << size << " right bar";
        }
        if (y > 0) {
            EXPECT_LT(LitShare(*shot, x, y - 6, w, 6), 0.01) << size << " top bar";
            EXPECT_LT(LitShare(*shot, x, y + h, w, 6), 0.01) << size << " bottom bar";
        }
    }
    EXPECT_EQ(run.Status(), 0);
}

// Crafted archives with counts far beyond the limits (50,000 free-play stages
// of 100,000 levels; 200,000 buttons in the main menu's description): the
// game does not grow, it names the damaged file and the limit in its fatal
// error and ends with code 1.
TEST(MenuProgram, CountsBeyondTheLimitsEndTheGameNamingTheFile) {
    ScriptRun run("run_damaged_counts.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_EQ(result,
              "stages exit 1 peak-under-limit 1\n"
              "FATAL ERROR: Stage list \"stages/stagessimple.txt\": 50000 stages, at most 500\n"
              "buttons exit 1 peak-under-limit 1\n"
              "FATAL ERROR: UI description \"ui/main.txt\": 200000 sections, at most 1000\n")
        << ReadFile(run.Work() / "peaks.txt") << ReadFile(run.Work() / "buttons.txt");
}

// The fatal-error box goes with its game (a stage list of 501 stages: the box
// of the start-up; a menu description of 1001 sections: the box posted from
// the loading thread). A SIGTERM while it shows ends the game with the fatal
// error's code and its settings written, and the box with it; after a SIGKILL
// of the game its box is gone too, and the next start is not refused as a
// second copy.
TEST(MenuProgram, AFatalErrorBoxEndsWithItsGame) {
    ScriptRun run("run_box_end.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool, no game or no box can show (no X core fonts)";
    ASSERT_EQ(run.Status(), 0);
    const fs::path& work = run.Work();
    EXPECT_EQ(ReadFile(work / "result.txt"),
              "stages term exit 1 in-time 1 box-gone 1 settings 1\n"
              "stages kill box-gone 1 next fatal-error exit 1\n"
              "ui term exit 1 in-time 1 box-gone 1 settings 1\n"
              "ui kill box-gone 1 next fatal-error exit 1\n")
        << ReadFile(work / "times.txt") << ReadFile(work / "stages-1.txt") << ReadFile(work / "ui-1.txt");
    std::printf("%s", ReadFile(work / "times.txt").c_str());
}

// A SIGTERM while the game loads ends it: during the longest stage-list read
// the limits allow (on the main thread, before the loop runs) and while the
// loading thread is held back (the title screen shows).
TEST(MenuProgram, SigtermWhileLoadingEndsTheGame) {
    ScriptRun run("run_sigterm_loading.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"), "init exit 0 in time\nthread exit 0 in time\n")
        << ReadFile(run.Work() / "init.txt") << ReadFile(run.Work() / "thread.txt");
}

// A SIGTERM while the start-up reads the stage lists ends the game within a
// few seconds, with the exit code and the settings of a SIGTERM in the loop:
// a list naming one file just under the byte limit 500 times, both lists at
// their count limits, and a list of 100 different files of 200 kB. A list
// naming a 4.4 MB file is refused at once, naming the file and the limit.
TEST(MenuProgram, SigtermDuringTheStartUpEndsTheGameSoon) {
    ScriptRun run("run_sigterm_startup.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no display, no xdotool or no game";
    ASSERT_EQ(run.Status(), 0);
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"),
              "loop exit 0 in time settings written\n"
              "reread exit 0 in time settings written\n"
              "limits exit 0 in time settings written\n"
              "many exit 0 in time settings written\n"
              "big exit 1\n"
              "FATAL ERROR: Stage list \"stages/stagessimple.txt\": stage file \"stages/big.txt\": 4400047 bytes, "
              "at most 1048576\n")
        << ReadFile(run.Work() / "times.txt") << ReadFile(run.Work() / "big.txt");
}

// Alt+Enter from the name dialog of a first start (full screen, Xvfb without a
// window manager), then a name and Return, over several fresh starts: the
// quick chord and Alt let go only once the window shows. Alt is never left
// held: the letters reach the box, the player is made and the game stays in
// its window.
TEST(MenuProgram, AltEnterFromTheNameDialogLeavesNoAltHeld) {
    ScriptRun run("run_alt_enter.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb, no xdotool or no game";
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"), "ok 1 quick\nok 2 held\nok 3 quick\nok 4 held\nok 5 quick\nok 6 held\n");
    EXPECT_EQ(run.Status(), 0);
}

// Full screen on a 5:4 desktop (Xvfb 1280 x 1024 without a window manager):
// the 4:3 picture has black bands above and below. Real X pointer motion from
// a lit tile of the board into either band is leaving the picture: no tile
// stays lit; back on the tile it is lit again.
TEST(MenuProgram, LeavingTheFullScreenPictureDarkensTheLitTile) {
    ScriptRun run("run_letterbox_exit.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb, no xdotool or no game";
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_NE(result.find("ok dark with the pointer below the picture\n"), std::string::npos) << result;
    EXPECT_NE(result.find("ok dark with the pointer above the picture\n"), std::string::npos) << result;
    EXPECT_EQ(run.Status(), 0) << result;
}

// Drivers running side by side start their private X servers at the same
// moment: each gets a server of its own on its own display, never another
// driver's, so no driver's keys or windows reach another's game.
TEST(MenuProgram, PrivateXServersStartedTogetherAreEachTheirOwn) {
    ScriptRun run("run_private_xvfbs.sh", "quillory");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb or no xdotool";
    const std::string result = ReadFile(run.Work() / "result.txt");
    EXPECT_NE(result.find("\nok\n"), std::string::npos) << result;
}

// The screen mode changed with Alt+Enter while Options is open (a private
// Xvfb without a window manager, real keys and clicks): the "Full screen" box
// shows the new mode, and OK keeps it, into full screen and back.
TEST(MenuProgram, OptionsFollowsAltEnterAndOkKeepsTheMode) {
    ScriptRun run("run_options_settings.sh", "quillory", "follow");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb, no xdotool or no game";
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"),
              "ok checked after Alt+Enter to full screen\nok full screen kept after OK\n"
              "ok unchecked after Alt+Enter to a window\nok window kept after OK\n")
        << ReadFile(run.Work() / "game-Ada.txt");
    EXPECT_EQ(run.Status(), 0);
}

// Full screen and a music volume accepted in Options, then SIGKILL two
// seconds after the switch: both are in the registry, and the next start is
// in full screen.
TEST(MenuProgram, AcceptedFullScreenSurvivesAKill) {
    ScriptRun run("run_options_settings.sh", "quillory", "kill");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb, no xdotool or no game";
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"), "ok stored before the kill\nok the next start is in full screen\n")
        << ReadFile(run.Work() / "game-Bo.txt");
    EXPECT_EQ(run.Status(), 0);
}

// Stored volumes 29 and 58 (0.29 and 0.58 read back lie a hair below their
// steps) through a start and a SIGTERM: the game plays them and stores them
// unchanged.
TEST(MenuProgram, StoredVolumesComeBackUnchangedAfterAStartAndSigterm) {
    ScriptRun run("run_options_settings.sh", "quillory", "volumes");
    if (run.Skipped()) GTEST_SKIP() << "no Xvfb, no xdotool or no game";
    EXPECT_EQ(ReadFile(run.Work() / "result.txt"), "read 0.29 0.58\nexit 0\nstored MusicVolume 29 SfxVolume 58\n")
        << ReadFile(run.Work() / "game-volumes.txt");
    EXPECT_EQ(run.Status(), 0);
}
