/*
 * Tests the checkbox, radio button and slider by feeding synthetic pointer events through a widget
 * manager and recording each listener report as a string, so both the order and the number of
 * reports can be compared. ValueControls builds a fresh manager for each test and removes every
 * widget in TearDown, which detaches the stack-allocated controls before they are destroyed.
 * SliderTest adds a 110 x 10 slider with a 10 x 10 thumb. The draw tests paint into a MemoryImage
 * and read pixels back with a colour compare that tolerates small differences.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/Checkbox.h"

using namespace widget_test;

namespace {

// Implements both listener interfaces so one log holds checkbox and slider reports in arrival
// order. Slider values pass through std::to_string, so the tests build their expected strings with
// the same call rather than writing literals.
class CheckLog : public CheckboxListener, public SliderListener {
public:
    std::vector<std::string> mLog;
    void CheckboxChecked(int id, bool checked) override {
        mLog.push_back(std::to_string(id) + (checked ? " on" : " off"));
    }
    void SliderValueChanged(int id, double value) override {
        mLog.push_back(std::to_string(id) + " value " + std::to_string(value));
    }
};

class ValueControls : public ::testing::Test {
protected:
    FakeHost host;
    CheckLog listener;
    WidgetManager m{nullptr};
    void SetUp() override { SetUpManager(m); }
    // Detaches every widget before the fixture's stack-allocated controls are destroyed.
    void TearDown() override { m.RemoveAllWidgets(); }
};

TEST_F(ValueControls, CheckboxTogglesOnEveryPress) {
    Checkbox box(nullptr, nullptr, 3, &listener);
    box.Resize(0, 0, 20, 20);
    m.AddWidget(&box);
    m.MouseDown(5, 5, 1);
    EXPECT_TRUE(box.IsChecked());  // on the press, before the release
    m.MouseUp(5, 5, 1);
    m.MouseDown(5, 5, 2);  // a double-click press is a press
    m.MouseUp(5, 5, 1);
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"3 on", "3 off"}));
    // A false second argument changes the state without reporting it, so the log stays at two
    // entries.
    box.SetChecked(true, false);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(listener.mLog.size(), 2u);
}

TEST_F(ValueControls, CheckboxImagelessLook) {
    MemoryImage image;
    image.Create(10, 10);
    Checkbox box(nullptr, nullptr, 1, nullptr);
    box.Resize(0, 0, 10, 10);
    box.SetChecked(true, false);
    Graphics g(&image);
    box.Draw(&g);
    EXPECT_PRED2(NearColor, PixelAt(image, 0, 0), 0xFFFFFFFFu);   // outline
    EXPECT_PRED2(NearColor, PixelAt(image, 8, 1), 0xFF505050u);   // fill
    EXPECT_PRED2(NearColor, PixelAt(image, 4, 4), 0xFFFFFF00u);   // cross
}

TEST_F(ValueControls, RadioButtonDecidesOnTheRelease) {
    RadioButton radio(nullptr, nullptr, 4, &listener);
    radio.Resize(0, 0, 20, 20);
    m.AddWidget(&radio);
    m.MouseDown(5, 5, 1);
    EXPECT_FALSE(radio.IsChecked());
    m.MouseUp(5, 5, 1);
    EXPECT_TRUE(radio.IsChecked());
    m.MouseDown(5, 5, 1);
    m.MouseMove(100, 100);
    m.MouseUp(100, 100, 1);  // released elsewhere: unchecked, even though it was checked
    EXPECT_FALSE(radio.IsChecked());
    // The radio reports both changes: on at the first release, and off at the release outside it.
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"4 on", "4 off"}));
}

class SliderTest : public ValueControls {
protected:
    MemoryImage thumb;
    // Declared after thumb, because members are initialised in declaration order and the slider
    // receives the thumb's address. The thumb is only given its size later, in SetUp.
    Slider slider{nullptr, &thumb, 5, &listener};
    void SetUp() override {
        ValueControls::SetUp();
        thumb.Create(10, 10);
        slider.Resize(0, 0, 110, 10);
        m.AddWidget(&slider);
    }
};

TEST_F(SliderTest, TrackClickJumpsAndReportsOnceAtRelease) {
    m.MouseDown(82, 5, 1);  // 82 / 110 = 0.745..
    EXPECT_NEAR(slider.mVal, 82.0 / 110, 1e-9);
    // The value moves on the press, but the listener hears nothing until the release.
    EXPECT_TRUE(listener.mLog.empty());
    m.MouseUp(82, 5, 1);
    ASSERT_EQ(listener.mLog.size(), 1u);
    EXPECT_EQ(listener.mLog[0], "5 value " + std::to_string(82.0 / 110));
}

TEST_F(SliderTest, DragClampsAndReportsChangesOnly) {
    m.MouseDown(3, 5, 1);  // on the thumb at 0
    EXPECT_TRUE(slider.mDragging);
    EXPECT_EQ(host.mCursors.back(), CURSOR_DRAGGING);
    m.MouseMove(53, 5);
    EXPECT_DOUBLE_EQ(slider.mVal, 0.5);
    m.MouseMove(500, 5);
    m.MouseMove(600, 5);  // stays at 1: no report
    EXPECT_DOUBLE_EQ(slider.mVal, 1);
    m.MouseMove(-500, 5);
    m.MouseMove(-600, 5);
    EXPECT_DOUBLE_EQ(slider.mVal, 0);
    // The release reports the current value once more. That is why 0 appears twice in the log,
    // although the second move to the left changed nothing. The 0.5 case shows the drag range: the
    // press lands 3 pixels into the thumb, so (53 - 3) / (110 - 10) = 0.5.
    m.MouseUp(-600, 5, 1);
    EXPECT_EQ(listener.mLog,
              (std::vector<std::string>{"5 value " + std::to_string(0.5),
                                        "5 value " + std::to_string(1.0),
                                        "5 value " + std::to_string(0.0),
                                        "5 value " + std::to_string(0.0)}));
    EXPECT_FALSE(slider.mDragging);
    EXPECT_EQ(host.mCursors.back(), CURSOR_POINTER);
}

TEST_F(SliderTest, SetValueClampsWithoutReport) {
    slider.SetValue(-0.5);
    EXPECT_EQ(slider.mVal, 0);
    slider.SetValue(2);
    EXPECT_EQ(slider.mVal, 1);
    EXPECT_TRUE(listener.mLog.empty());
}

TEST_F(SliderTest, ZeroLengthTrackNeverDividesByZero) {
    // When the width equals the thumb's 10 pixels, the drag range is zero. The dragged slider and
    // the bare, zero-width one must both come out at 0.
    slider.Resize(0, 0, 10, 10);  // as wide as the thumb
    slider.mRelX = 0;
    slider.mDragging = true;
    slider.MouseDrag(5, 5);
    EXPECT_EQ(slider.mVal, 0);
    Slider bare(nullptr, nullptr, 6, nullptr);
    bare.MouseDownCode(5, 5, 1);  // zero width: value 0
    EXPECT_EQ(bare.mVal, 0);
}

// The track image is three 10-pixel cells: left end, middle and right end. At width 18 the right
// cell starts at 18 - 10 = 8 and is drawn over the left one, and no middle cell appears. At width
// 45 the middle cell fills pixels 10 to 34 and the right cell starts at 35.
TEST(SliderDraw, NarrowTrackDrawsOnlyEndCells) {
    FakeHost host;
    MemoryImage track, image;
    track.Create(30, 4);  // cells of 10: red, green, blue
    static const uint32_t kCell[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 30; x++) track.GetBits()[y * 30 + x] = kCell[x / 10];
    track.BitsChanged();
    image.Create(50, 4);
    Slider slider(&track, nullptr, 1, nullptr);
    Graphics g(&image);
    slider.Resize(0, 0, 18, 4);  // narrower than two cells
    slider.Draw(&g);
    EXPECT_PRED2(NearColor, PixelAt(image, 0, 0), 0xFFFF0000u);
    EXPECT_PRED2(NearColor, PixelAt(image, 17, 0), 0xFF0000FFu);
    EXPECT_PRED2(NearColor, PixelAt(image, 8, 0), 0xFF0000FFu);  // the right cell overlaps the left
    image.Create(50, 4);
    Graphics g2(&image);
    slider.Resize(0, 0, 45, 4);
    slider.Draw(&g2);
    EXPECT_PRED2(NearColor, PixelAt(image, 15, 0), 0xFF00FF00u);
    EXPECT_PRED2(NearColor, PixelAt(image, 34, 0), 0xFF00FF00u);
    EXPECT_PRED2(NearColor, PixelAt(image, 36, 0), 0xFF0000FFu);
}

}  // namespace
