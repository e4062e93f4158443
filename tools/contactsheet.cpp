// contactsheet: draws the game's content from main.pak onto the screen, page
// by page, through the game's own display, image and font code, and writes
// each page as its window shows it (a PNG per page). Run it beside main.pak
// under an X display (scripts/contact-sheet.sh runs it under Xvfb).
//
//   contactsheet OUTDIR
//   contactsheet --sheet OUT.png PICTURE.png...   (no display, no main.pak)
//
// Pages: both tile sets and a three-layer stack at board scale; each font on
// dark and light; buttons in each state, frames, check box, slider, tip and
// cursors; title and menu; the board HUD on a stage background; the map; the
// dressed heroine, portraits and jewels; effect images. Each page is read
// back from the tool's own window once the window holds it, whatever lies on
// top of it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"
#include "game/ResourceIds.h"
#include "platform/DisplayDevice.h"
#include "platform/ScreenCapture.h"
#include "platform/Window.h"
#include "resources/ImageLib.h"
#include "resources/IniFile.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "sound/SoundManager.h"
#include "tools/ScreensSheet.h"

using namespace Kavo;

namespace {

// The window, the copied front buffer, each capture and each saved page are all this one size;
// ShowAndCapture accepts nothing else.
constexpr int kW = 1024, kH = 768;

// The window needs a procedure; this one hands every message to the default handling.
plat::LRESULT SheetProc(plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp) {
    return plat::DefWindowProc(w, m, wp, lp);
}

// The framework's sound ids are only counted: the game plays nothing through them.
class SilentSounds : public DSoundManager {
public:
    SilentSounds() : DSoundManager(nullptr, false) {}
    // Ids are handed out from 1 upward, and -1 once id 255 has been loaded, so at most 255 sounds
    // get ids.
    int GetFreeSoundId() override { return mNext < 256 ? mNext : -1; }
    // Loading stores nothing except the next free id (id + 1) and always reports success, so the
    // resource loader accepts every sound.
    bool LoadSoundAt(int id, const std::string&) override { return mNext = id + 1, true; }
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    void ReleaseSound(int) override {}
    int mNext = 1;
};

// Draws one page at a time onto the Graphics it was given; main calls one page method per frame
// and then reads the window back. Res and FontRes look names up in the loaded resource tables,
// while File loads a loose image by path and keeps it for deletion. Every helper draws nothing for
// a missing image or font, so a missing resource leaves a gap instead of stopping the run. Pages
// draw over whatever the previous page left on screen.
class Sheet {
public:
    Sheet(KavoAppBase& app, Graphics& g) : mApp(app), mG(g) {}

    Image* Res(const char* name) { return ResourceImageById(ResourceIdByName(name)); }
    Font* FontRes(const char* name) { return ResourceFontById(ResourceIdByName(name)); }
    // Every image loaded here is recorded so the destructor deletes it; a null result is not
    // recorded.
    Image* File(const std::string& path) {
        DDImage* img = mApp.GetImage(path);
        if (img) mOwned.push_back(img);
        return img;
    }
    // main keeps the Sheet in an inner block, so these images are deleted before the resources are
    // released and the window is destroyed.
    ~Sheet() {
        for (Image* i : mOwned) delete i;
    }

    void Clear(Color c) {
        mG.SetColor(c);
        mG.FillRect(0, 0, kW, kH);
    }
    // Does nothing when the named font is not loaded. It also leaves mG's current font and colour
    // changed for later calls.
    void Label(const std::string& text, int x, int y, Color c = Color(36, 50, 63), const char* font = "FONT_DEFAULT") {
        Font* f = FontRes(font);
        if (!f) return;
        mG.SetFont(f);
        mG.SetColor(c);
        mG.DrawString(text, x, y);
    }
    // A 30-pixel band across the top, with the text in bold cream over it.
    void Title(const std::string& text) {
        mG.SetColor(Color(31, 95, 102));
        mG.FillRect(0, 0, kW, 30);
        Label(text, 12, 21, Color(251, 244, 226), "FONT_DEFAULTBOLD");
    }
    void Draw(Image* img, int x, int y) {
        if (img) mG.DrawImage(img, x, y);
    }

    // Page 1: the faces of both sets and a stack of three layers.
    void Tiles() {
        Clear(Color(42, 110, 112));
        Title("Tile sets: ivory and jade, 49 faces each in deck order; a three-layer stack");
        for (int set = 0; set < 2; ++set) {
            const char* name = set == 0 ? "ivory" : "jade";
            // 49 faces per set, laid out 17 to a row on a 59 x 72 pitch, so face 48 falls at
            // column 14 of row 2. The second set's block starts 222 pixels below the first.
            for (int f = 0; f < 49; ++f) {
                char path[64];
                std::snprintf(path, sizeof(path), "tilesets/%s/f%02d.png", name, f);
                Image* img = File(path);
                int col = f % 17, row = f / 17;
                Draw(img, 8 + col * 59, 40 + set * 222 + row * 72);
            }
        }
        // A pyramid of three layers at board scale, drawn layer by layer and
        // within a layer from the upper right to the lower left.
        struct T {
            int l, r, c, face;
        };
        std::vector<T> tiles;
        int face = 0;
        // Each layer keeps only rows and columns at least l away from each edge, so it sits inside
        // the one below; r and c are stored doubled, as half-tile steps. Faces advance by 7 modulo
        // 42, so the seventh tile (n = 6) repeats face 0.
        for (int l = 0; l < 3; ++l)
            for (int r = l; r < 4 - l; ++r)
                for (int c = l; c < 6 - l; ++c) tiles.push_back({l, 2 * r, 2 * c, (face++ * 7) % 42});
        // Lower layers come first, and within a layer a larger c - r comes first, which gives the
        // upper-right to lower-left order. stable_sort keeps the build order among tiles on the
        // same diagonal. Example: (r 0, c 10), with c - r = 10, is drawn before (r 2, c 0), with
        // -2.
        std::stable_sort(tiles.begin(), tiles.end(), [](const T& a, const T& b) {
            if (a.l != b.l) return a.l < b.l;
            return a.c - a.r > b.c - b.r;
        });
        for (const T& t : tiles) {
            char path[64];
            std::snprintf(path, sizeof(path), "tilesets/ivory/f%02d.png", t.face);
            // Each half step moves 24 pixels across and 31 down, and each layer up shifts 6 right
            // and 5 up, which gives the stacked look.
            Draw(File(path), 300 + 24 * t.c + 6 * t.l, 490 + 31 * t.r - 5 * t.l);
        }
        // The hover image goes where the placement formula puts row 4, column 4 on layer 2.
        Draw(Res("IMAGE_OVER"), 300 + 24 * 4 + 12, 490 + 31 * 4 - 10);
        Label("three layers; hover highlight on the top layer", 300, 760, Color(251, 244, 226));
    }

    // Page 2: every font on a dark and a light band.
    void Fonts() {
        Clear(Color(251, 244, 226));
        Title("Fonts on dark and light");
        const char* fonts[] = {"FONT_DEFAULT", "FONT_DEFAULTBOLD", "FONT_DEFAULT12", "FONT_DEFAULT7",
                               "FONT_DEFAULT16", "FONT_DEFAULT_ADD", "FONT_NUMBERS", "FONT_TOLVANE"};
        int y = 36;
        // Each row takes 81 pixels: a 76-pixel dark band on the left half only, then the same two
        // strings on both halves, light text on the dark left and dark text on the light right.
        auto row = [&](const std::string& name, Font* font) {
            mG.SetColor(Color(31, 95, 102));
            mG.FillRect(0, y, kW / 2, 76);
            for (int side = 0; side < 2; ++side) {
                Color c = side == 0 ? Color(251, 244, 226) : Color(36, 50, 63);
                mG.SetFont(font);
                mG.SetColor(c);
                mG.DrawString(name, side * kW / 2 + 10, y + 32);
                mG.DrawString("Level 5 - 3:07 - 1250", side * kW / 2 + 10, y + 66);
            }
            y += 81;
        };
        // Fonts that are not loaded get no row, so the rows close up instead of leaving gaps.
        for (const char* f : fonts)
            if (Font* font = FontRes(f)) row(f, font);
        // The UI loader's fallback font, opened by its bare name.
        ImageFont fallback(&mApp, "fonts\\_ContinuumBold12");
        row("fonts\\_ContinuumBold12", &fallback);
    }

    // Page 3: buttons in every state, frames, controls, tip and cursors.
    void Controls() {
        Clear(Color(214, 235, 228));
        Title("Buttons (normal, over, down, disabled), frames, check box, slider, tip, cursors");
        const char* menu[] = {"IMAGE_BUTTON_PLAY", "IMAGE_BUTTON_SIMPLE", "IMAGE_BUTTON_HIGHSCORES",
                              "IMAGE_BUTTON_HELP", "IMAGE_BUTTON_OPTIONS", "IMAGE_BUTTON_EXIT"};
        const char* captions[] = {"Play", "Free play", "High scores", "Help", "Options", "Exit"};
        // Each menu button image holds four 56-pixel-high states stacked vertically, and s picks
        // the band, so state 2 is read from y 112. State 3 gets a grey caption.
        for (int i = 0; i < 6; ++i)
            for (int s = 0; s < 4; ++s) {
                Image* img = Res(menu[i]);
                if (!img) continue;
                int x = 2 + s * 255, y = 40 + i * 60;
                mG.DrawImage(img, x, y, Rect(0, s * 56, 260, 56));
                Label(captions[i], x + 64, y + 36, s == 3 ? Color(90, 96, 94) : Color(251, 244, 226), "FONT_DEFAULT16");
            }
        for (int s = 0; s < 4; ++s) {
            Image* b = Res("IMAGE_BUTTON_BOARD");
            if (b) mG.DrawImage(b, 10 + s * 150, 410, Rect(0, s * 40, 140, 40));
            Label("Hint", 10 + s * 150 + 52, 436, Color(36, 50, 63), "FONT_DEFAULTBOLD");
            Image* d = Res("IMAGE_DIALOG_BUTTON");
            // Here the states are 48-pixel squares, and each is drawn through DrawImageBox into a
            // 96 x 44 rectangle.
            if (d) mG.DrawImageBox(Rect(0, s * 48, 48, 48), Rect(610 + s * 104, 406, 96, 44), d);
            Label("OK", 610 + s * 104 + 36, 434, Color(251, 244, 226), "FONT_DEFAULTBOLD");
        }
        const char* frames[] = {"IMAGE_DIALOG_BOX", "IMAGE_DIALOG_SELECTUSER", "IMAGE_DIALOG_USER", "IMAGE_DIALOG",
                                "IMAGE_DIALOG_RECT", "IMAGE_TIP"};
        for (int i = 0; i < 6; ++i) {
            Image* f = Res(frames[i]);
            // Frame heights alternate between 120 and 160 pixels with the index's parity, so both
            // sizes can be seen.
            if (f) mG.DrawImageBox(Rect(10 + i * 168, 466, 160, 120 + (i % 2) * 40), f);
        }
        Label("Do you really want to leave the game?", 20, 520, Color(36, 50, 63));
        Image* arrow = Res("IMAGE_TIP_ARROW");
        Draw(arrow, 10 + 5 * 168 + 60, 466 + 160);
        Image* cb = Res("IMAGE_CHECKBOX");
        Draw(cb, 10, 650);
        Label("Full screen", 80, 672);
        Image* track = Res("IMAGE_SLIDER_TRACK");
        if (track) {
            // The track is cut into three equal columns: the left piece, a middle piece repeated
            // to fill, and the right piece, making a 260-pixel slider. Example: a 30-pixel track
            // gives 10-pixel pieces, with the middle repeated from x 210 while below 450, and the
            // right piece at 450.
            int cw = track->GetWidth() / 3;
            mG.DrawImage(track, 200, 660, Rect(0, 0, cw, track->GetHeight()));
            for (int x = 200 + cw; x < 200 + 260 - cw; x += cw) mG.DrawImage(track, x, 660, Rect(cw, 0, cw, track->GetHeight()));
            mG.DrawImage(track, 200 + 260 - cw, 660, Rect(2 * cw, 0, cw, track->GetHeight()));
        }
        Draw(Res("IMAGE_SLIDER_THUMB"), 200 + 150, 657);
        Draw(Res("IMAGE_BUTTON_PAGESCROLL"), 500, 646);
        Draw(Res("IMAGE_SIMPLE_BUT"), 700, 640);
        const char* cursors[] = {"IMAGE_CUSTOM_POINTER", "IMAGE_CUSTOM_HAND", "IMAGE_CUSTOM_DRAGGING", "IMAGE_CUSTOM_TEXT"};
        for (int i = 0; i < 4; ++i) Draw(Res(cursors[i]), 10 + i * 60, 704);
        Draw(Res("IMAGE_GAMETYPE"), 300, 716);
    }

    // Page 4: the title screen with its progress bar.
    void TitlePage() {
        Draw(Res("IMAGE_TITLE_BACK"), 0, 0);
        Image* p = Res("IMAGE_TITLE_PROGRESS");
        // Only two thirds of the progress image's width is shown, as a partly filled bar.
        if (p) mG.DrawImage(p, 312, 600, Rect(0, 0, p->GetWidth() * 2 / 3, p->GetHeight()));
        Label("Loading...", 470, 650, Color(251, 244, 226), "FONT_DEFAULT12");
    }

    // Page 5: the main menu.
    void Menu() {
        Draw(Res("IMAGE_GAME_BACK"), 0, 0);
        Draw(Res("IMAGE_MAIN_CLOUDS2"), 380, 60);
        Draw(Res("IMAGE_MAIN_CLOUDS1"), 40, 120);
        Draw(Res("IMAGE_MAIN_TITLE"), 212, 30);
        Draw(Res("IMAGE_MAIN_GIRL1"), 690, 250);
        const char* menu[] = {"IMAGE_BUTTON_PLAY", "IMAGE_BUTTON_SIMPLE", "IMAGE_BUTTON_HIGHSCORES",
                              "IMAGE_BUTTON_HELP", "IMAGE_BUTTON_OPTIONS", "IMAGE_BUTTON_EXIT"};
        const char* captions[] = {"Play", "Free play", "High scores", "Help", "Options", "Exit"};
        for (int i = 0; i < 6; ++i) {
            Image* img = Res(menu[i]);
            // The second button is drawn from its second state band (y 56), so one menu entry
            // appears in another state, with the hand cursor drawn near it.
            if (img) mG.DrawImage(img, 382, 240 + i * 66, Rect(0, i == 1 ? 56 : 0, 260, 56));
            Label(captions[i], 382 + 64, 240 + i * 66 + 36, Color(251, 244, 226), "FONT_DEFAULT16");
        }
        Draw(Res("IMAGE_CUSTOM_HAND"), 560, 300);
    }

    // Page 6: a board: stage background, HUD, tiles, person, jewels.
    void Board() {
        Draw(File("images/backs/garden.png"), 0, 0);
        Draw(Res("IMAGE_MAIN_TOP"), 0, 0);
        Image* bottom = Res("IMAGE_MAIN_BOTTOM");
        if (bottom) Draw(bottom, 0, kH - bottom->GetHeight());
        Label("Stage 1   Level 2", 20, 30, Color(251, 244, 226), "FONT_DEFAULT16");
        Label("Score 1250", 440, 30, Color(251, 244, 226), "FONT_NUMBERS");
        Label("12:40", 900, 30, Color(251, 244, 226), "FONT_NUMBERS");
        int f = 0;
        // Two layers on the half-tile grid, walking columns from right to left; layer 1 is inset
        // by two half steps on every side. The c + 2 and r + 3 offsets shift the whole grid, and
        // faces advance by 5 modulo 42.
        for (int l = 0; l < 2; ++l)
            for (int r = 2 * l; r < 10 - 2 * l; r += 2)
                for (int c = 22 - 2 * l; c >= 0 + 2 * l; c -= 2) {
                    char path[64];
                    std::snprintf(path, sizeof(path), "tilesets/jade/f%02d.png", (f++ * 5) % 42);
                    Draw(File(path), 51 + 24 * (c + 2) + 6 * l, 85 + 31 * (r + 3) - 5 * l);
                }
        Draw(File("images/pers/Lina.png"), 790, 420);
        Draw(File("images/jewels/ruby.png"), 40, 300);
        Draw(File("images/jewels/sapphire.png"), 980, 160);
        for (int s = 0; s < 3; ++s) {
            Image* b = Res("IMAGE_BUTTON_BOARD");
            if (b) mG.DrawImage(b, 20 + s * 150, 716, Rect(0, 0, 140, 40));
        }
        Label("Menu", 70, 742, Color(36, 50, 63), "FONT_DEFAULTBOLD");
        Label("Hint", 220, 742, Color(36, 50, 63), "FONT_DEFAULTBOLD");
        Label("Shuffle", 360, 742, Color(36, 50, 63), "FONT_DEFAULTBOLD");
        Draw(Res("IMAGE_PROGRESSCLOTHESCONTUR"), 780, 724);
        Image* prog = Res("IMAGE_PROGRESSCLOTHES");
        // Only the left 120 pixels of the progress image are drawn over its outline.
        if (prog) mG.DrawImage(prog, 780, 724, Rect(0, 0, 120, prog->GetHeight()));
    }

    // Page 7: the map, where the two halves meet.
    void Map() {
        Image* b1 = Res("IMAGE_MAP_BACK1");
        Image* b2 = Res("IMAGE_MAP_BACK2");
        // The right half of the first map picture and the left half of the second are placed side
        // by side, so the page's middle column shows where the two halves meet.
        if (b1) mG.DrawImage(b1, 0, 0, Rect(512, 0, 512, 768));
        if (b2) mG.DrawImage(b2, 512, 0, Rect(0, 0, 512, 768));
        Draw(Res("IMAGE_MAP_FRAME"), 0, 0);
        Label("Stage 2: The Quiet Lake", 380, 48, Color(242, 200, 91), "FONT_TOLVANE");
        Draw(File("images/map/Oren.png"), 300, 250);
        Draw(File("images/map/Sela.png"), 700, 380);
        Draw(Res("IMAGE_MAP_ARROW1"), 20, 360);
        Draw(Res("IMAGE_MAP_ARROW2"), 956, 360);
        Label("(the seam of the two map halves runs down the middle)", 330, 750, Color(36, 50, 63));
    }

    // Page 8: the dressed heroine, portraits, jewels.
    void People() {
        Clear(Color(214, 235, 228));
        Title("The heroine dressed, garments, portraits and jewels");
        const char* worn[][4] = {{"IMAGE_CLOTHES_GIRL", nullptr, nullptr, nullptr},
                                 {"IMAGE_CLOTHES_GIRL", "IMAGE_CLOTHES_SKIRT", "IMAGE_CLOTHES_TOP3", "IMAGE_CLOTHES_BELT"},
                                 {"IMAGE_CLOTHES_GIRL", "IMAGE_CLOTHES_PANTS", "IMAGE_CLOTHES_TOP2", "IMAGE_CLOTHES_GLOVES"},
                                 {"IMAGE_CLOTHES_GIRL", "IMAGE_CLOTHES_BOOTS", "IMAGE_CLOTHES_WINTERTOP", "IMAGE_CLOTHES_HAT"}};
        for (int i = 0; i < 4; ++i) {
            // The wings are drawn first, so the girl and her garments in the fourth column cover
            // them.
            if (i == 3) Draw(Res("IMAGE_WINGS"), 10 + i * 200 + 135 - 80 - 30, 40 + 118 - 60);
            // Every garment shares the girl's origin, so they line up only if drawn to her frame;
            // the null slots of the first outfit are skipped.
            for (const char* g : worn[i])
                if (g) Draw(Res(g), 10 + i * 200 - 30, 40);
        }
        Draw(Res("IMAGE_CLOTHES_PURSE"), 10 + 1 * 200 - 30, 40);
        Draw(Res("IMAGE_CLOTHES_TOP4"), 10 + 2 * 200 - 30, 40);
        const char* pers[] = {"Lina", "Oren", "Sela", "Tobu"};
        for (int i = 0; i < 4; ++i) {
            Image* p = File(std::string("images/pers/") + pers[i] + ".png");
            // Portraits are scaled into 118 x 161 cells whatever their own size.
            if (p) mG.DrawImage(p, 10 + i * 126, 530, 118, 161);
        }
        const char* jewels[] = {"amethyst", "emerald", "ruby", "sapphire", "topaz"};
        for (int i = 0; i < 5; ++i) Draw(File(std::string("images/jewels/") + jewels[i] + ".png"), 14 + i * 52, 708);
        if (Image* d = Res("IMAGE_GIRLDIALOG")) mG.DrawImage(d, 530, 530, 150, 225);
        if (Image* gg = Res("IMAGE_GREAT_GIRL")) mG.DrawImage(gg, 830, 430, 180, 240);
    }

    // Page 9: effect images on dark.
    void Effects() {
        Clear(Color(31, 70, 76));
        Title("Effect images");
        const char* fx[] = {"IMAGE_SPARKLE", "IMAGE_MAIN_STAR_SPARKLE", "IMAGE_PARTICLES", "IMAGE_PARTICLES2",
                            "IMAGE_SNOW", "IMAGE_COLLGRAY", "IMAGE_GOLDCHAIN", "IMAGE_POLLEN", "IMAGE_INSECT1",
                            "IMAGE_INSECT1FLIP", "IMAGE_INSECT2", "IMAGE_INSECT2FLIP", "IMAGE_BLUE_BLINK",
                            "IMAGE_BLUE_SHINE", "IMAGE_BLUE_BIG", "IMAGE_BLUE_SMALL", "IMAGE_YELLOW_BLINK",
                            "IMAGE_YELLOW_SHINE", "IMAGE_YELLOW_BIG", "IMAGE_YELLOW_SMALL", "IMAGE_ISPYHINT",
                            "IMAGE_EFFECTMODE", "IMAGE_LIGHTNING", "IMAGE_RING_BLUE", "IMAGE_RING_GREEN",
                            "IMAGE_RING_PURPLE", "IMAGE_RING_RED", "IMAGE_RING_YELLOW", "IMAGE_BLINK_COLL",
                            "IMAGE_DIALOG_CIRCLE", "IMAGE_PUZZLE_SHADOW", "IMAGE_NUMBERS"};
        int x = 10, y = 40, rowH = 0;
        for (const char* f : fx) {
            Image* img = Res(f);
            if (!img) continue;
            // Images run left to right and wrap to a new row when the next one would come within
            // 10 pixels of the right edge. A row's height is its tallest image so far, and missing
            // images take no space.
            if (x + img->GetWidth() > kW - 10) x = 10, y += rowH + 10, rowH = 0;
            Draw(img, x, y);
            x += img->GetWidth() + 12;
            rowH = std::max(rowH, img->GetHeight());
        }
        y += rowH + 12;
        const char* big[] = {"IMAGE_TIME_IS_OVER", "IMAGE_LEVEL_COMPLETE", "IMAGE_MINIGAME_BONUS", "IMAGE_TIME_BONUS"};
        // The four large banners go two to a row, 500 pixels apart, with rows 104 pixels apart.
        for (int i = 0; i < 4; ++i) Draw(Res(big[i]), 4 + (i % 2) * 500, y + (i / 2) * 104);
        y += 212;
        Draw(Res("IMAGE_BANKA"), 10, y);
        Draw(Res("IMAGE_BANKA_BLUE_PROG"), 140, y);
        Draw(Res("IMAGE_BANKA_YELLOW_PROG"), 270, y);
        Draw(Res("IMAGE_LINEDONE"), 400, y);
        Draw(Res("IMAGE_POSTBACK"), 620, y);
        Draw(Res("IMAGE_LEVELCOMPLETE"), 400, y + 40);
    }

private:
    KavoAppBase& mApp;
    Graphics& mG;
    std::vector<Image*> mOwned;
};

// Shows the frame in the window and reads it back from the window itself
// once it holds it: a busy machine may take its time to show it, and other
// windows may lie on top meanwhile. Gives up after kShowSeconds.
constexpr int kShowSeconds = 60;

// Each pass handles pending window messages, presents the frame and captures the window area. A
// capture counts only if every pixel's RGB equals the frame's, with alpha ignored. A presentation
// rectangle that is not exactly kW x kH can never match, so such a window waits out the deadline
// and returns false. Tries are 40 ms apart.
bool ShowAndCapture(plat::Window* window, const std::vector<uint32_t>& frame, std::vector<uint32_t>& shot) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kShowSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        plat::Msg m;
        while (plat::PeekMessage(m)) plat::DispatchMessage(m);
        plat::PresentPixels(window, frame.data(), kW, kH, kW * 4);
        const plat::ScreenRect placed = plat::GetPresentationRect(window, kW, kH);
        if (placed.width == kW && placed.height == kH && plat::CaptureWindowArea(window, placed.x, placed.y, kW, kH, shot)) {
            bool same = shot.size() == frame.size();
            for (size_t i = 0; i < shot.size() && same; ++i) same = (shot[i] & 0xFFFFFF) == (frame[i] & 0xFFFFFF);
            if (same) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Sheet mode needs no pak, display or window and returns before any of them is set up; every
    // argument after OUT.png is treated as a picture.
    if (argc >= 3 && std::strcmp(argv[1], "--sheet") == 0)
        return ScreensSheet::Write(argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: contactsheet OUTDIR (run beside main.pak)\n"
                             "       contactsheet --sheet OUT.png PICTURE.png...\n");
        return 2;
    }
    const std::string out = argv[1];
    std::unique_ptr<PakInterface> ownPak;
    // ownPak keeps a locally created interface alive until main returns; an interface that already
    // exists is used as it is.
    if (GetPakInterface() == nullptr) ownPak = std::make_unique<PakInterface>();
    if (GetPakInterface() == nullptr || !GetPakInterface()->AddPakFile("main.pak")) {
        std::fprintf(stderr, "contactsheet: no main.pak in the current folder\n");
        return 1;
    }
    if (!plat::InitVideo()) {
        std::fprintf(stderr, "contactsheet: no display to open a window on\n");
        return 1;
    }
    plat::WindowStyle style;
    style.visible = true;
    // The window is kW x kH at the origin and visible, since each page is read back from what the
    // window shows.
    plat::Window* window = plat::CreateWindow("Quillory contact sheet", 0, 0, kW, kH, style, SheetProc);
    if (window == nullptr) return 1;
    // Other windows may lie on top of it while a page is read back.
    if (!plat::KeepWindowPixels(window))
        std::fprintf(stderr, "contactsheet: the X server keeps no covered pixels; nothing may cover the window\n");
    DDInterface display(nullptr);
    // 32-bit colour matches the 32-bit pixels that CopyFront fills and that go into the PNG files.
    display.mSettings.mColorDepth = 32;
    if (display.InitDisplay(window, true) != RESULT_OK) {
        std::fprintf(stderr, "contactsheet: %s\n", display.mErrorString.c_str());
        return 1;
    }

    KavoAppBase app;
    app.mSoundManager = new SilentSounds();  // owned by app
    ResourceManager mgr(&app);
    // Groups are loaded in manifest order (Init, TitleScreen, Game), each followed by taking its
    // resources into the id tables that Res and FontRes read. && stops at the first failure, whose
    // reason GetErrorText gives.
    bool ok = mgr.ParseResourcesFile("properties\\resources.xml") && mgr.LoadResources("Init") &&
              TakeInitResources(mgr) && mgr.LoadResources("TitleScreen") && TakeTitleScreenResources(mgr) &&
              mgr.LoadResources("Game") && TakeGameResources(mgr);
    if (!ok) {
        std::fprintf(stderr, "contactsheet: %s\n", mgr.GetErrorText().c_str());
        return 1;
    }

    int failures = 0;
    {
        // Graphics and Sheet live in this block, so they and the images Sheet loaded are gone
        // before the resources are deleted and the window is destroyed.
        Graphics g(display.GetScreenImage());
        Sheet sheet(app, g);
        // Page names double as output file names, and their number prefix keeps the files in page
        // order when sorted.
        struct Page {
            const char* name;
            void (Sheet::*draw)();
        } pages[] = {{"01-tiles", &Sheet::Tiles},     {"02-fonts", &Sheet::Fonts},   {"03-controls", &Sheet::Controls},
                     {"04-title", &Sheet::TitlePage}, {"05-menu", &Sheet::Menu},     {"06-board", &Sheet::Board},
                     {"07-map", &Sheet::Map},         {"08-people", &Sheet::People}, {"09-effects", &Sheet::Effects}};
        std::vector<uint32_t> front(size_t(kW) * kH);
        // Title, menu, board and map call no Clear and depend on a full-screen background image;
        // if that image is missing, parts of the previous page stay visible.
        for (const Page& p : pages) {
            (sheet.*p.draw)();
            // CopyFront reads the front buffer, so the page is presented before it is copied.
            display.PresentFrame();
            if (!display.mDD->CopyFront(front.data(), kW, 0, 0, kW, kH)) {
                std::fprintf(stderr, "contactsheet: cannot read the frame of %s\n", p.name);
                ++failures;
                continue;
            }
            std::vector<uint32_t> shot;
            // The front-buffer copy is the expected image, and a page is saved only from a window
            // capture that matches it.
            if (!ShowAndCapture(window, front, shot)) {
                std::fprintf(stderr, "contactsheet: the window never showed %s\n", p.name);
                ++failures;
                continue;
            }
            ImageLib::Image img;
            img.mWidth = kW;
            img.mHeight = kH;
            img.mBits = new uint32_t[shot.size()];
            // Alpha is forced opaque, since the comparison ignored it.
            for (size_t i = 0; i < shot.size(); ++i) img.mBits[i] = shot[i] | 0xFF000000u;
            const std::string path = out + "/" + p.name + ".png";
            if (!ImageLib::WritePngFile(path, img)) {
                std::fprintf(stderr, "contactsheet: cannot write %s\n", path.c_str());
                ++failures;
            } else {
                std::printf("%s\n", path.c_str());
            }
        }
    }
    // The resources are released before the window they were drawn into is destroyed.
    mgr.DeleteResources("");
    for (ResourceGroup grp : {ResourceGroup::Init, ResourceGroup::TitleScreen, ResourceGroup::Game})
        ReleaseResourceGroup(grp);
    plat::DestroyWindow(window);
    // A page that fails to be read, shown or written does not stop the others, but any failure
    // makes the exit status 1.
    return failures == 0 ? 0 : 1;
}
