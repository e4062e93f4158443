#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/Matrix.h"
#include "game/GameApp.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "platform/DisplayDevice.h"

namespace {

struct DisplayScope {
    DisplayScope() {
        // Windows without a desktop; message boxes go to stderr.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        plat::ResetDisplayConfig();
    }
    ~DisplayScope() { plat::ResetDisplayConfig(); }
};

}  // namespace

// The game's application fills the rasteriser's table itself: a matrix draw
// on the started application's screen shows the picture.
TEST(GameApp, StartedApplicationDrawsAMatrixBlit) {
    std::fill(std::begin(Kavo::TriangleFuncTable), std::end(Kavo::TriangleFuncTable), nullptr);
    DisplayScope scope;
    Kavo::GameApp app;
    EXPECT_TRUE(std::all_of(std::begin(Kavo::TriangleFuncTable), std::end(Kavo::TriangleFuncTable),
                            [](Kavo::TriangleFunc f) { return f != nullptr; }));
    app.mPrimaryThreadId = std::this_thread::get_id();
    app.mIsWindowed = true;
    app.MakeWindow();
    ASSERT_NE(app.mDDInterface, nullptr);
    Kavo::DDImage* screen = app.mDDInterface->GetScreenImage();
    ASSERT_NE(screen, nullptr);

    Kavo::MemoryImage picture(&app);
    picture.Create(4, 4);
    std::fill_n(picture.GetBits(), 16, 0xFFFF0000u);
    picture.BitsChanged();

    Kavo::Graphics g(screen);
    g.SetColor(Kavo::Color(0, 0, 0));
    g.FillRect(0, 0, 32, 32);
    Kavo::Matrix3x3 identity;
    g.DrawImageMatrix(&picture, identity, 10, 10);  // centred on (10, 10)

    const uint32_t* bits = screen->GetBits();
    ASSERT_NE(bits, nullptr);
    const int w = screen->mWidth;
    EXPECT_EQ(bits[10 * w + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bits[2 * w + 2] & 0xFFFFFF, 0u);
}

// The game makes no framework dialogs: asking for one gives none and keeps
// none under the id.
TEST(GameApp, MakesNoFrameworkDialogs) {
    Kavo::GameApp app;
    EXPECT_EQ(app.DoDialog(4, true, "Header", "Lines", "Footer", 1), nullptr);
    EXPECT_EQ(app.GetDialog(4), nullptr);
    EXPECT_EQ(app.GetDialogCount(), 0);
}
