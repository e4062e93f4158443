/*
 * Exercises the Dialog widget against a fake host and a real WidgetManager: the buttons picked by
 * the last constructor argument, preferred height, the default placement an application gives a
 * dialog, the WaitForResult loop, screen-limited dragging, button colours and the drawn panel.
 * WaitForResult drives the host one step at a time. The wait tests therefore inject clicks or
 * deletions through host.mOnStep and read back host.mSteps and host.mKilled. The manager keeps
 * pointers to the dialogs added to it, so each one is removed (and modal ones dropped from the
 * base modal set) before it is deleted.
 */
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "widgets/Dialog.h"

using namespace widget_test;

namespace {

// Records each button callback as a "press" or "clicked" string with the dialog id and button id,
// so a test can compare both the events and their order.
class DialogLog : public DialogListener {
public:
    std::vector<std::string> mLog;
    void DialogButtonPress(int d, int b) override {
        mLog.push_back("press " + std::to_string(d) + " " + std::to_string(b));
    }
    void DialogButtonClicked(int d, int b) override {
        mLog.push_back("clicked " + std::to_string(d) + " " + std::to_string(b));
    }
};

class DialogTest : public ::testing::Test {
protected:
    FakeHost host;
    DialogLog listener;
    WidgetManager m{nullptr};
    void SetUp() override {
        // Dialog button events reach this log only through the host's listener pointer.
        host.mDialogListener = &listener;
        SetUpManager(m);
    }
    // Removing everything here leaves no widget attached to the manager when the fixture members
    // are destroyed.
    void TearDown() override { m.RemoveAllWidgets(); }
    // What the application does for a dialog added without a size.
    void Show(Dialog* d) {
        int w = host.GetWidth() / 2;
        // With an 800 by 600 host, which matches the expectations below, this gives w = 400, x =
        // (800 - 400) / 2 = 200 and y = 600 / 5 = 120; the height is whatever the dialog asks for
        // at that width.
        d->Resize((host.GetWidth() - w) / 2, host.GetHeight() / 5, w, d->GetPreferredHeight(w));
        m.AddWidget(d);
        // Modal dialogs are also registered as base modal, so a test must call RemoveBaseModal
        // before removing and deleting them.
        if (d->IsModal()) m.AddBaseModal(d);
    }
    void Click(Widget* w) {
        // Aims at the widget's centre; moving first puts the pointer over the widget before the
        // press, as real input would.
        int x = w->mX + w->mWidth / 2, y = w->mY + w->mHeight / 2;
        m.MouseMove(x, y);
        m.MouseDown(x, y, 1);
        m.MouseUp(x, y, 1);
    }
};

TEST_F(DialogTest, ButtonModesAndLabels) {
    // The last constructor argument picks the buttons: 1 gives YES/NO, 2 OK/CANCEL with ids 1000
    // and 1001, 3 a single button labelled with the footer text, and 7 no buttons.
    Dialog yesNo(nullptr, nullptr, 1, false, "", "", "", 1);
    EXPECT_EQ(yesNo.mYesButton->mLabel, "YES");
    EXPECT_EQ(yesNo.mNoButton->mLabel, "NO");
    Dialog okCancel(nullptr, nullptr, 2, false, "", "", "", 2);
    EXPECT_EQ(okCancel.mYesButton->mId, 1000);
    EXPECT_EQ(okCancel.mYesButton->mLabel, "OK");
    EXPECT_EQ(okCancel.mNoButton->mId, 1001);
    EXPECT_EQ(okCancel.mNoButton->mLabel, "CANCEL");
    Dialog footer(nullptr, nullptr, 3, false, "", "", "Continue", 3);
    EXPECT_EQ(footer.mYesButton->mLabel, "Continue");
    EXPECT_EQ(footer.mNoButton, nullptr);
    Dialog none(nullptr, nullptr, 4, false, "", "", "", 7);
    EXPECT_EQ(none.mYesButton, nullptr);
    EXPECT_EQ(none.mNoButton, nullptr);
    // Without a button image the button text is black.
    EXPECT_EQ(okCancel.mYesButton->GetColor(0), Color(0, 0, 0));
}

TEST_F(DialogTest, PreferredHeight) {
    Dialog empty(nullptr, nullptr, 1, false, "", "", "", 0);
    // With no text and no buttons the height is a fixed 48, and each part checked below adds to
    // it.
    EXPECT_EQ(empty.GetPreferredHeight(400), 48);
    Dialog header(nullptr, nullptr, 1, false, "Title", "", "", 2);
    // The title adds 13 + 8 and the two-button row adds 24 + 8; a footer line on its own adds just
    // 13.
    EXPECT_EQ(header.GetPreferredHeight(400), 48 + 13 + 8 + 24 + 8);
    Dialog footerText(nullptr, nullptr, 1, false, "", "", "Footer", 0);
    EXPECT_EQ(footerText.GetPreferredHeight(400), 48 + 13);
    // In mode 3 the footer is the button's label, not a line.
    Dialog footerButton(nullptr, nullptr, 1, false, "", "", "Footer", 3);
    EXPECT_EQ(footerButton.GetPreferredHeight(400), 48 + 24 + 8);
}

TEST_F(DialogTest, DefaultLayoutCentresAndPlacesButtons) {
    auto* d = new Dialog(nullptr, nullptr, 9, true, "Title", "", "", 2);
    Show(d);
    EXPECT_EQ(d->mX, 200);
    EXPECT_EQ(d->mWidth, 400);
    EXPECT_EQ(d->mY, 120);
    int h = d->mHeight;
    // The buttons sit 24 pixels in from the dialog's left edge and 48 above its bottom, and split
    // the remaining width around an 8 pixel gap: (400 - 2 * 24 - 8) / 2 = 172 each.
    EXPECT_EQ(d->mYesButton->GetRect(), Rect(224, 120 + h - 48, 172, 24));
    EXPECT_EQ(d->mNoButton->GetRect(), Rect(224 + 172 + 8, 120 + h - 48, 172, 24));
    // The buttons are top-level widgets just in front of the dialog.
    EXPECT_TRUE(m.HasWidget(d->mYesButton));
    // The dialog comes before its No button in the manager's stacking order.
    EXPECT_TRUE(m.IsBelow(d, d->mNoButton));
    m.RemoveBaseModal(d);
    m.RemoveWidget(d);
    // Removing the dialog also takes its buttons out of the manager.
    EXPECT_FALSE(m.HasWidget(d->mYesButton));
    delete d;
}

TEST_F(DialogTest, CancelEndsTheWaitWith1001) {
    auto* d = new Dialog(nullptr, nullptr, 9, true, "", "Sure?", "", 2);
    Show(d);
    // The click happens inside the first host step, so the wait ends after exactly one step and
    // returns the No button's id.
    host.mOnStep = [&] { Click(d->mNoButton); };
    EXPECT_EQ(d->WaitForResult(true), 1001);
    EXPECT_EQ(host.mSteps, 1);
    // Passing true kills the dialog by its id 9 once a result arrives, and both callbacks reach
    // the listener in press, clicked order.
    EXPECT_EQ(host.mKilled, (std::vector<int>{9}));
    EXPECT_EQ(listener.mLog, (std::vector<std::string>{"press 9 1001", "clicked 9 1001"}));
    m.RemoveBaseModal(d);
    m.RemoveWidget(d);
    delete d;
}

TEST_F(DialogTest, WaitRunsAtLeastOneStep) {
    Dialog d(nullptr, nullptr, 9, false, "", "", "", 2);
    // Even with a result already set and the dialog outside the manager, the loop runs one host
    // step before returning; with false nothing is killed.
    d.mResult = 1000;
    EXPECT_EQ(d.WaitForResult(false), 1000);  // not in the manager, result set
    EXPECT_EQ(host.mSteps, 1);
    EXPECT_TRUE(host.mKilled.empty());
}

TEST_F(DialogTest, WaitEndsWhenTheApplicationStops) {
    auto* d = new Dialog(nullptr, nullptr, 9, false, "", "", "", 2);
    Show(d);
    // The fake host stops running after three steps, and with no button pressed the wait returns
    // NO_RESULT.
    host.mStepLimit = 3;
    EXPECT_EQ(d->WaitForResult(false), Dialog::NO_RESULT);
    EXPECT_EQ(host.mSteps, 3);
    m.RemoveWidget(d);
    delete d;
}

TEST_F(DialogTest, DialogDeletedDuringTheWaitEndsIt) {
    auto* d = new Dialog(nullptr, nullptr, 9, true, "", "", "", 2);
    Show(d);
    // The dialog is deleted inside step 2; the wait then returns NO_RESULT, and although true was
    // passed no kill is recorded.
    host.mOnStep = [&] {
        if (host.mSteps == 2) {
            m.RemoveBaseModal(d);
            m.RemoveWidget(d);
            delete d;
        }
    };
    EXPECT_EQ(d->WaitForResult(true), Dialog::NO_RESULT);
    EXPECT_EQ(host.mSteps, 2);
    EXPECT_TRUE(host.mKilled.empty());
}

TEST_F(DialogTest, DialogRemovedDuringTheWaitEndsIt) {
    auto* d = new Dialog(nullptr, nullptr, 9, false, "", "", "", 2);
    Show(d);
    // Removing the widget without deleting it also ends the wait, after the first step.
    host.mOnStep = [&] { m.RemoveWidget(d); };
    EXPECT_EQ(d->WaitForResult(false), Dialog::NO_RESULT);
    EXPECT_EQ(host.mSteps, 1);
    delete d;
}

TEST_F(DialogTest, DraggingIsLimitedToTheScreen) {
    Dialog d(nullptr, nullptr, 9, false, "", "", "", 0);
    d.mDraggable = true;
    // Pressing at (150, 120) grabs the dialog 50 pixels from its left edge and 20 from its top, so
    // moving by (10, 5) puts it at (110, 105).
    d.Resize(100, 100, 200, 100);
    m.AddWidget(&d);
    m.MouseMove(150, 120);
    m.MouseDown(150, 120, 1);
    EXPECT_EQ(host.mCursors.back(), CURSOR_DRAGGING);
    m.MouseMove(160, 125);
    EXPECT_EQ(d.mX, 110);
    EXPECT_EQ(d.mY, 105);
    m.MouseMove(-500, 125);
    // With the pointer at -500 the left edge would be at -550, but the dialog stops 8 pixels past
    // the screen's left side.
    EXPECT_EQ(d.mX, -8);
    // The grab point was pulled in: the dialog follows as soon as the
    // pointer turns back.
    m.MouseMove(1, 125);
    // Pointer x 1 now gives dialog x -7, so the grab offset has become 8 instead of 50.
    EXPECT_EQ(d.mX, -7);
    m.MouseUp(1, 125, 1);
    EXPECT_FALSE(d.mDragging);
    EXPECT_EQ(host.mCursors.back(), CURSOR_POINTER);
    m.MouseMove(100, 125);
    // After the release, pointer moves no longer drag the dialog.
    EXPECT_EQ(d.mX, -7);
    m.RemoveWidget(&d);
}

TEST_F(DialogTest, ButtonColoursFollowTheDialog) {
    Dialog d(nullptr, nullptr, 9, false, "", "", "", 1);
    // Colours set on the dialog are handed to its buttons: button text as colour index 0 and
    // highlighted text as index 1.
    d.SetColor(Dialog::COLOR_BUTTON_TEXT, Color(1, 2, 3));
    d.SetColor(Dialog::COLOR_BUTTON_TEXT_HILITE, Color(4, 5, 6));
    EXPECT_EQ(d.mYesButton->GetColor(0), Color(1, 2, 3));
    EXPECT_EQ(d.mNoButton->GetColor(1), Color(4, 5, 6));
}

TEST_F(DialogTest, PanelFrameWithoutImage) {
    MemoryImage image;
    image.Create(100, 80);
    Dialog d(nullptr, nullptr, 9, false, "", "", "", 0);
    d.Resize(0, 0, 100, 80);
    Graphics g(&image);
    d.Draw(&g);
    // Without an image the outline runs 12 pixels inside the widget's edges (12, and 100 - 13 =
    // 87, 80 - 13 = 67). The panel is filled inside the outline, the corner outside it stays
    // clear, and a half-transparent shadow falls to the right.
    EXPECT_EQ(PixelAt(image, 12, 12), 0xFFFFFFFFu);  // outline
    EXPECT_EQ(PixelAt(image, 87, 67), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(image, 50, 40), 0xFF505050u);  // panel fill
    EXPECT_EQ(PixelAt(image, 5, 5), 0u);
    EXPECT_EQ(PixelAt(image, 94, 40) >> 24, 128u);   // shadow
}

TEST_F(DialogTest, OverlayPriorityOne) {
    Dialog d(nullptr, nullptr, 9, false, "", "", "", 0);
    // A new dialog starts with priority 1 and is marked as having alpha.
    EXPECT_EQ(d.mPriority, 1);
    EXPECT_TRUE(d.mHasAlpha);
}

}  // namespace

namespace {

TEST(DialogMends, DialogLargerThanTheScreenDragsWithoutFault) {
    FakeHost host;
    WidgetManager m(nullptr);
    // The dialog is three times the size of the mouse area, so no position can meet both the left
    // and the right limit.
    m.SetMouseRects(Rect(0, 0, 100, 100), Rect(0, 0, 100, 100));
    Dialog d(nullptr, nullptr, 1, false, "", "", "", 0);
    d.mDraggable = true;
    d.Resize(0, 0, 300, 300);
    m.AddWidget(&d);
    m.MouseDown(50, 50, 1);
    m.MouseMove(60, 60);
    EXPECT_EQ(d.mX, -8);  // the left limit wins over the right one
    EXPECT_EQ(d.mY, -8);
    m.MouseUp(60, 60, 1);
    m.RemoveWidget(&d);
}

}  // namespace

namespace {

TEST(DialogFrame, FrameImageFillsTheFrameInsets) {
    FakeHost host;
    MemoryImage frame, image;
    frame.Create(6, 6);
    // A 6 by 6 frame image of a single colour gives every frame pixel the same colour whatever
    // scaling the draw applies; NearColor allows for small blending differences.
    for (int i = 0; i < 36; i++) frame.GetBits()[i] = 0xFF3366CCu;
    frame.BitsChanged();
    image.Create(60, 40);
    Dialog d(&frame, nullptr, 9, false, "", "", "", 0);
    // The checks below read these insets as left 5, top 4, right 3 and bottom 2. The frame covers
    // x 5..56 and y 4..37 of the 60 by 40 widget, and the insets stay empty.
    d.mBackgroundInsets = Insets(5, 4, 3, 2);
    d.Resize(0, 0, 60, 40);
    Graphics g(&image);
    d.Draw(&g);
    EXPECT_EQ(PixelAt(image, 4, 10), 0u);                    // left of the frame
    EXPECT_PRED2(NearColor, PixelAt(image, 5, 4), 0xFF3366CCu);
    EXPECT_PRED2(NearColor, PixelAt(image, 56, 37), 0xFF3366CCu);
    EXPECT_EQ(PixelAt(image, 57, 20), 0u);                   // right inset
    EXPECT_EQ(PixelAt(image, 30, 38), 0u);                   // bottom inset
}

}  // namespace
