#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "WidgetTestSupport.h"
#include "widgets/StyledWidgets.h"

using namespace widget_test;

namespace {

// Drives one button through a press released over it, a press dragged off
// and a few held updates, and draws it hovered; returns the events and the
// drawn pixels.
struct ButtonRun {
    std::vector<std::string> mLog;
    std::vector<uint32_t> mPixels;
};

ButtonRun Drive(ButtonWidget& button, ButtonLog& listener) {
    FakeHost host;
    WidgetManager m(nullptr);
    SetUpManager(m);
    FakeFont font;
    button.SetFont(&font);
    button.mLabel = "Go";
    button.Resize(10, 10, 40, 20);
    m.AddWidget(&button);
    m.MouseMove(20, 20);
    m.MouseDown(20, 20, 1);
    m.UpdateFrame();
    m.MouseUp(20, 20, 1);
    m.MouseDown(20, 20, 1);
    m.MouseMove(300, 300);
    m.MouseUp(300, 300, 1);
    m.MouseMove(20, 20);
    MemoryImage image;
    image.Create(60, 40);
    Graphics g(&image);
    g.Translate(button.mX, button.mY);
    button.Draw(&g);
    m.RemoveAllWidgets();
    ButtonRun run;
    run.mLog = listener.mLog;
    run.mPixels.assign(image.GetBits(), image.GetBits() + 60 * 40);
    return run;
}

}  // namespace

// A styled button without a style reacts and draws exactly as the toolkit's.
TEST(StyledWidgets, AStyledButtonBehavesAsItsBase) {
    ButtonLog plainLog, styledLog;
    ButtonWidget plain(7, &plainLog);
    ZURButtonWidget styled(7, &styledLog);
    const ButtonRun a = Drive(plain, plainLog);
    const ButtonRun b = Drive(styled, styledLog);
    EXPECT_EQ(a.mLog, (std::vector<std::string>{"enter 7", "press 7 1", "held 7", "click 7",
                                                  "press 7 1", "leave 7", "enter 7", "leave 7"}));
    EXPECT_EQ(b.mLog, a.mLog);
    EXPECT_EQ(b.mPixels, a.mPixels);
    EXPECT_NE(std::count(a.mPixels.begin(), a.mPixels.end(), 0u), long(a.mPixels.size()));  // drew something
    EXPECT_TRUE(styled.mButtonImageName.empty());
}

TEST(StyledWidgets, DialogButtonAndValueControlsStartLikeTheirBases) {
    ZURDialogButton button(nullptr, 3, nullptr);
    EXPECT_EQ(button.mComponentImage, nullptr);
    EXPECT_EQ(button.mId, 3);
    ZURCheckbox box(nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(box.mId, 4);
    EXPECT_FALSE(box.IsChecked());
    ZURSlider slider(nullptr, nullptr, 5, nullptr);
    EXPECT_EQ(slider.mId, 5);
    EXPECT_EQ(slider.mVal, 0);
    EXPECT_TRUE(box.mCheckedImageName.empty() && slider.mThumbImageName.empty());
}

// The added names are released when the widget is deleted through its
// base class (the leak checker of the test build sees any left over).
TEST(StyledWidgets, DeletedThroughTheBaseReleasesTheNames) {
    const std::string longName(200, 'n');
    auto* button = new ZURButtonWidget(1, nullptr);
    button->mDisabledImageName = longName;
    auto* dialogButton = new ZURDialogButton(nullptr, 2, nullptr);
    dialogButton->mOverImageName = longName;
    auto* box = new ZURCheckbox(nullptr, nullptr, 3, nullptr);
    box->mCheckedImageName = longName;
    auto* slider = new ZURSlider(nullptr, nullptr, 4, nullptr);
    slider->mThumbImageName = longName;
    std::unique_ptr<Widget> widgets[] = {std::unique_ptr<Widget>(static_cast<ButtonWidget*>(button)),
                                         std::unique_ptr<Widget>(static_cast<DialogButton*>(dialogButton)),
                                         std::unique_ptr<Widget>(static_cast<Checkbox*>(box)),
                                         std::unique_ptr<Widget>(static_cast<Slider*>(slider))};
    for (auto& w : widgets) w.reset();
    SUCCEED();
}
