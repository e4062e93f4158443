/*
 * Tests ButtonWidget input, fades and drawing, along with HyperlinkWidget fades and drawing and
 * DialogButton defaults. The input tests feed mouse calls through a WidgetManager holding a button
 * at 100,100 sized 40 by 20, then read the ButtonLog. The pixel tests draw straight into a
 * MemoryImage without a manager and read pixels back. Each test creates a FakeHost before its
 * widgets.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/ButtonWidget.h"

using namespace widget_test;

namespace {

class ButtonTest : public ::testing::Test {
protected:
    FakeHost host;
    ButtonLog listener;
    WidgetManager m{nullptr};
    ButtonWidget button{7, &listener};
    void SetUp() override {
        SetUpManager(m);
        button.Resize(100, 100, 40, 20);
        m.AddWidget(&button);
    }
    // Detaches the button, which as a later member is destroyed before the manager.
    void TearDown() override { m.RemoveAllWidgets(); }
};

TEST_F(ButtonTest, ClickNeedsTheReleaseOverTheButton) {
    m.MouseMove(110, 110);
    m.MouseDown(110, 110, 1);
    m.MouseUp(110, 110, 1);
    EXPECT_EQ(listener.Count("click 7"), 1);
    listener.mLog.clear();
    // Pressing inside, moving out and releasing outside logs the press and the leave but no click.
    m.MouseDown(110, 110, 1);
    m.MouseMove(300, 300);
    m.MouseUp(300, 300, 1);
    EXPECT_EQ(listener.mLog,
              (std::vector<std::string>{"press 7 1", "leave 7"}));  // left while held, no click
}

TEST_F(ButtonTest, RightAndMiddleButtonsPressToo) {
    // Code -2 reports a press count of 2 and code 3 a count of 1; both releases still click.
    m.MouseDown(110, 110, -2);
    m.MouseUp(110, 110, -1);
    m.MouseDown(110, 110, 3);
    m.MouseUp(110, 110, 3);
    EXPECT_EQ(listener.Count("press 7 2"), 1);
    EXPECT_EQ(listener.Count("press 7 1"), 1);
    EXPECT_EQ(listener.Count("click 7"), 2);
}

TEST_F(ButtonTest, NoClickWithoutApplicationFocus) {
    m.MouseDown(110, 110, 1);
    // Losing application focus between press and release suppresses the click.
    m.mHasFocus = false;
    m.MouseUp(110, 110, 1);
    EXPECT_EQ(listener.Count("click 7"), 0);
}

TEST_F(ButtonTest, HeldOncePerUpdateWhileOver) {
    m.MouseDown(110, 110, 1);
    // Each UpdateFrame with the button held and the mouse over it reports one held event. After
    // the mouse leaves, updates report none and IsButtonDown is false, though the mouse is still
    // down.
    for (int i = 0; i < 3; i++) m.UpdateFrame();
    EXPECT_EQ(listener.Count("held 7"), 3);
    EXPECT_TRUE(button.IsButtonDown());
    m.MouseMove(300, 300);
    for (int i = 0; i < 3; i++) m.UpdateFrame();
    EXPECT_EQ(listener.Count("held 7"), 3);
    EXPECT_FALSE(button.IsButtonDown());
    m.MouseUp(300, 300, 1);
}

TEST_F(ButtonTest, OverFadeSpeeds) {
    button.mOverAlphaFadeInSpeed = 0.25;
    button.mOverAlphaSpeed = 0.125;
    m.MouseMove(110, 110);
    int updates = 0;
    // Fading in at 0.25 per update reaches 1 after 4 updates, and fading out at 0.125 takes 8.
    // Alpha is still 1 right after leaving because only updates move it.
    while (button.mOverAlpha < 1 && updates < 100) {
        m.UpdateFrame();
        updates++;
    }
    EXPECT_EQ(updates, 4);
    m.MouseMove(300, 300);
    EXPECT_EQ(button.mOverAlpha, 1);
    updates = 0;
    while (button.mOverAlpha > 0 && updates < 100) {
        m.UpdateFrame();
        updates++;
    }
    EXPECT_EQ(updates, 8);
}

TEST_F(ButtonTest, ZeroFadeSpeedsSwitchAtOnce) {
    // With the fade speeds as constructed, the mouse move itself sets alpha straight to 0 on both
    // entering and leaving.
    button.mOverAlpha = 0.5;
    m.MouseMove(110, 110);
    EXPECT_EQ(button.mOverAlpha, 0);
    button.mOverAlpha = 0.5;
    m.MouseMove(300, 300);
    EXPECT_EQ(button.mOverAlpha, 0);
}

class ButtonPixels : public ::testing::Test {
protected:
    FakeHost host;
    MemoryImage image;
    ButtonWidget button{1, nullptr};
    void SetUp() override {
        image.Create(20, 10);
        button.Resize(0, 0, 20, 10);
    }
    void Draw() {
        Graphics g(&image);
        button.Draw(&g);
    }
};

// With no button image a bevel is drawn. Pressing swaps the outer light and dark edges and moves
// the inner shadow from the right to the top-left.
TEST_F(ButtonPixels, BevelNormalAndPressedLooks) {
    Draw();
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);    // light top-left
    EXPECT_EQ(PixelAt(image, 19, 9), 0xFF000000u);   // dark bottom-right
    EXPECT_EQ(PixelAt(image, 18, 5), 0xFF848484u);   // inner right shadow
    EXPECT_EQ(PixelAt(image, 10, 5), 0xFFD4D4D4u);   // face
    button.mIsDown = button.mIsOver = true;
    Draw();
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u);
    EXPECT_EQ(PixelAt(image, 19, 9), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(image, 1, 1), 0xFF848484u);    // inner top-left shadow
}

TEST_F(ButtonPixels, InvertedShowsPressedLookWhileIdle) {
    // Inverted swaps the looks both ways: idle draws the pressed bevel and pressed draws the
    // normal one.
    button.mInverted = true;
    Draw();
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u);
    button.mIsDown = button.mIsOver = true;
    Draw();
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFFFFFFu);
}

TEST_F(ButtonPixels, StateRectanglesComeFromTheButtonSheet) {
    MemoryImage sheet;
    sheet.Create(40, 10);
    // Each half gets a distinct colour so each state rectangle shows which one was drawn;
    // BitsChanged follows the direct writes.
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 40; x++) sheet.GetBits()[y * 40 + x] = x < 20 ? 0xFF112233u : 0xFF445566u;
    sheet.BitsChanged();
    button.mButtonImage = &sheet;
    button.mNormalRect = Rect(0, 0, 20, 10);
    button.mDownRect = Rect(20, 0, 20, 10);
    Draw();
    EXPECT_PRED2(NearColor, PixelAt(image, 5, 5), 0xFF112233u);
    button.mIsDown = button.mIsOver = true;
    Draw();
    EXPECT_PRED2(NearColor, PixelAt(image, 5, 5), 0xFF445566u);
}

TEST_F(ButtonPixels, HiddenDrawsNothing) {
    button.mBtnNoDraw = true;
    Draw();
    // The face pixel stays 0 where a normal draw paints 0xFFD4D4D4.
    EXPECT_EQ(PixelAt(image, 10, 5), 0u);
}

TEST(Button, EmptyLabelCreatesNoDefaultFont) {
    FakeHost host;
    MemoryImage image;
    image.Create(10, 10);
    ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 10, 10);
    Graphics g(&image);
    // A draw without a label leaves mFont null; the first draw with a label sets one.
    button.Draw(&g);
    EXPECT_EQ(button.mFont, nullptr);
    button.mLabel = "Go";
    button.Draw(&g);
    EXPECT_NE(button.mFont, nullptr);
}

TEST(Hyperlink, AlphaFadeEndsExactlyAtTheTarget) {
    FakeHost host;
    WidgetManager m(nullptr);
    HyperlinkWidget link(1, nullptr);
    m.AddWidget(&link);
    // 255 at speed 5.1 takes 50 updates, yet 60 run, and alpha must never pass 255 and must end
    // exactly on it; the -100 fade must likewise end exactly at 0 within 5.
    link.SetAlphaFade(0, 255, 5.1f);
    for (int i = 0; i < 60; i++) {
        m.UpdateFrame();
        EXPECT_LE(link.mAlpha, 255.0f);
    }
    EXPECT_EQ(link.mAlpha, 255.0f);
    link.SetAlphaFade(255, 0, -100);
    for (int i = 0; i < 5; i++) m.UpdateFrame();
    EXPECT_EQ(link.mAlpha, 0.0f);
    m.RemoveWidget(&link);
}

// A label faded out to alpha 1 leaves no trace on what lies under it; from
// alpha 2 on it shows.
TEST(Hyperlink, AFadedOutLabelLeavesNoGhost) {
    FakeHost host;
    MemoryImage image;
    image.Create(40, 20);
    HyperlinkWidget link(1, nullptr);
    link.mLabel = "ab";
    link.mColor = Color(0, 0, 0);
    link.mShadowColor = Color(0, 0, 0, 128);
    link.mShadowOffsetX = link.mShadowOffsetY = 1;
    link.Resize(0, 0, 40, 20);
    const uint32_t ground = 0xFF808080u;
    auto paint = [&](float alpha) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) image.GetBits()[y * 40 + x] = ground;
        link.mAlpha = alpha;
        Graphics g(&image);
        link.Draw(&g);
        int changed = 0;
        // Counts pixels that no longer hold the ground colour after drawing.
        for (int i = 0; i < 40 * 20; ++i) changed += image.GetBits()[i] != ground;
        return changed;
    };
    EXPECT_EQ(paint(1.0f), 0);
    EXPECT_EQ(paint(0.0f), 0);
    EXPECT_GT(paint(255.0f), 0);
}

TEST(Hyperlink, DrawsUnderlineInTextColour) {
    FakeHost host;
    MemoryImage image;
    image.Create(40, 20);
    HyperlinkWidget link(1, nullptr);
    link.mLabel = "ab";  // 12 pixels wide with the fake font
    link.mColor = Color(0, 255, 0);
    link.Resize(0, 0, 40, 20);
    Graphics g(&image);
    link.Draw(&g);
    // Centred text starts at (40 - 12) / 2 = 14. The underline row is (10 + 20) / 2 - 1 + 3 = 17,
    // from ascent 10 and height 20. The line spans exactly 12 pixels, 14 to 25, so pixel 26 stays
    // 0.
    int x = (40 - 12) / 2, y = (10 + 20) / 2 - 1 + 3;
    EXPECT_EQ(PixelAt(image, x, y), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(image, x + 11, y), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(image, x + 12, y), 0u);
}

TEST(DialogButtonLook, DefaultsAndFinger) {
    DialogButton b(nullptr, 1000, nullptr);
    EXPECT_TRUE(b.mDoFinger);
    EXPECT_EQ(b.GetColor(0), Color(255, 255, 255));
    EXPECT_EQ(b.mTranslateX, 1);
}

}  // namespace
