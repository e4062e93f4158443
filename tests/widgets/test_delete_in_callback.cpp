// A listener may delete its control (or the dialog holding it) from inside
// any callback; under AddressSanitizer a control that touches itself after
// the call fails these tests.
#include <gtest/gtest.h>

#include <functional>

#include "WidgetTestSupport.h"
#include "widgets/ButtonWidget.h"
#include "widgets/Checkbox.h"
#include "widgets/Dialog.h"
#include "widgets/EditWidget.h"
#include "widgets/ScrollbarWidget.h"

using namespace widget_test;

namespace {

// Deletes `mVictim` from the callback named by `mWhen`.
class Deleter : public ButtonListener,
                public CheckboxListener,
                public SliderListener,
                public ScrollListener,
                public EditListener,
                public DialogListener {
public:
    std::string mWhen;
    Widget* mVictim = nullptr;
    WidgetManager* mManager = nullptr;
    bool mDeleted = false;

    // Acts only on the named event and only once, since mVictim is then cleared. Removing the
    // victim as a base modal before deleting it keeps the manager from holding a pointer to a
    // freed dialog.
    void Hit(const std::string& what) {
        if (what != mWhen || mVictim == nullptr) return;
        mManager->RemoveBaseModal(mVictim);
        delete mVictim;  // the destructor takes it out of its parent
        mVictim = nullptr;
        mDeleted = true;
    }
    void ButtonPress(int) override { Hit("press"); }
    void ButtonClicked(int) override { Hit("clicked"); }
    void ButtonHeld(int) override { Hit("held"); }
    void CheckboxChecked(int, bool) override { Hit("checked"); }
    void SliderValueChanged(int, double) override { Hit("slider"); }
    void ScrollPosition(int, double) override { Hit("scroll"); }
    void EditTextEntered(int, const std::string&) override { Hit("entered"); }
    void DialogButtonClicked(int, int) override { Hit("dialog"); }
};

class DeleteInCallback : public ::testing::Test {
protected:
    FakeHost host;
    Deleter deleter;
    WidgetManager m{nullptr};
    MemoryImage track, thumb;
    void SetUp() override {
        SetUpManager(m);
        m.mHasFocus = true;
        deleter.mManager = &m;
        track.Create(90, 10);
        thumb.Create(10, 10);
    }
    void TearDown() override {
        // Each test must have deleted its victim, so a callback that never fired fails here.
        EXPECT_TRUE(deleter.mDeleted) << deleter.mWhen;
        m.RemoveAllWidgets(true);
    }
    // Puts the widget at 0,0 sized 100 by 20, so the default Click point 5,5 lands inside it.
    void Place(Widget* w, const std::string& when) {
        w->Resize(0, 0, 100, 20);
        m.AddWidget(w);
        deleter.mVictim = w;
        deleter.mWhen = when;
    }
    void Click(int x = 5, int y = 5) {
        m.MouseMove(x, y);
        m.MouseDown(x, y, 1);
        m.MouseUp(x, y, 1);
    }
};

TEST_F(DeleteInCallback, ButtonInEachOfItsCallbacks) {
    // One button per event: press fires on MouseDown, held on UpdateFrame and clicked on MouseUp.
    // Every later call in the round must cope with the button being gone. A miss clears the
    // widgets so the next round starts empty.
    for (const char* when : {"press", "clicked", "held"}) {
        auto* b = new ButtonWidget(1, &deleter);
        Place(b, when);
        m.MouseMove(5, 5);
        m.MouseDown(5, 5, 1);
        m.UpdateFrame();
        m.MouseUp(5, 5, 1);
        EXPECT_TRUE(deleter.mDeleted) << when;
        if (!deleter.mDeleted) m.RemoveAllWidgets(true);
        deleter.mDeleted = false;
    }
    // The loop resets the flag after each round, so it is set again for the check in TearDown.
    deleter.mDeleted = true;
}

TEST_F(DeleteInCallback, CheckboxOnPressAndFromSetChecked) {
    Place(new Checkbox(nullptr, nullptr, 1, &deleter), "checked");
    Click();
    // Stops the test if the click never reached the listener, before a second control is placed.
    ASSERT_TRUE(deleter.mDeleted);
    auto* box = new Checkbox(nullptr, nullptr, 1, &deleter);
    Place(box, "checked");
    // The call reports the change itself, so the box is deleted inside SetChecked.
    box->SetChecked(true, true);
}

TEST_F(DeleteInCallback, RadioButtonOnReleaseAndFromSetChecked) {
    Place(new RadioButton(nullptr, nullptr, 1, &deleter, 0), "checked");
    Click();
    ASSERT_TRUE(deleter.mDeleted);
    auto* radio = new RadioButton(nullptr, nullptr, 1, &deleter, 0);
    Place(radio, "checked");
    radio->SetChecked(true, true);
}

TEST_F(DeleteInCallback, SliderWhileDraggingAndOnRelease) {
    // Dragging the thumb reports each change; the release reports again.
    Place(new Slider(&track, &thumb, 1, &deleter), "slider");
    m.MouseMove(5, 5);
    m.MouseDown(5, 5, 1);
    // Moving the held thumb reports a change and deletes the slider mid-drag; the release then
    // finds no slider.
    m.MouseMove(40, 5);
    ASSERT_TRUE(deleter.mDeleted);
    m.MouseUp(40, 5, 1);
    deleter.mDeleted = false;
    Place(new Slider(&track, &thumb, 1, &deleter), "slider");
    Click(50, 5);  // a track click reports at the release only
}

TEST_F(DeleteInCallback, ScrollbarFromSetValueAndFromItsArrowButton) {
    auto* bar = new ScrollbarWidget(1, &deleter);
    Place(bar, "scroll");
    bar->SetMaximum(100);
    bar->SetPageSize(10);
    // Setting a value reports a scroll position, which deletes the bar inside SetValue.
    bar->SetValue(20);
    ASSERT_TRUE(deleter.mDeleted);
    deleter.mDeleted = false;
    bar = new ScrollbarWidget(1, &deleter);
    Place(bar, "scroll");
    bar->mHorizontal = false;
    bar->ResizeWithArrows(0, 0, 20, 100);
    bar->SetMaximum(100);
    bar->SetPageSize(10);
    // Clicks 2 pixels into the down arrow of the vertical bar, so the arrow's press deletes the
    // bar that owns it.
    Click(bar->mDownButton->mX + 2, bar->mDownButton->mY + 2);  // the arrow's press scrolls
}

TEST_F(DeleteInCallback, EditFieldOnEnter) {
    auto* edit = new EditWidget(1, &deleter);
    Place(edit, "entered");
    m.SetFocus(edit);
    // Enter arrives both as a key-down of 13 and as the character '\r'. Whichever one reports the
    // text deletes the field, and the other must not reach it.
    m.KeyChar('a');
    m.KeyDown(13);
    m.KeyChar('\r');
}

TEST_F(DeleteInCallback, ModalDialogFromDialogButtonClicked) {
    // The host hands the deleter out as the dialog listener.
    host.mDialogListener = &deleter;
    auto* d = new Dialog(nullptr, nullptr, 7, true, "Header", "Lines", "", 1);
    d->Resize(100, 100, 400, 300);
    Place(d, "dialog");
    // Place resized the dialog to 100 by 20, so its size is set again to put the yes button back
    // where the click aims.
    d->Resize(100, 100, 400, 300);
    m.AddBaseModal(d);
    Widget* yes = d->mYesButton;
    // Clicks the centre of the yes button.
    Click(yes->mX + yes->mWidth / 2, yes->mY + yes->mHeight / 2);
}

}  // namespace
