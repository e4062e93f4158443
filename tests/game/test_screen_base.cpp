/*
 * Checks three game pieces with gtest: a number label that moves its current value toward a target
 * by a step on each Update and tells its listener once on arrival, RandomInRange under a fixed
 * seed, and a base dialog screen whose hooks do nothing while its buttons 1000 and 1001 still set
 * the result and reach the host's dialog listener. The label cases are table-driven, each row
 * giving the start, target, step, the text after each Update and the update that should report.
 * The screen test clicks by moving, pressing and releasing the mouse through a widget manager.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../widgets/WidgetTestSupport.h"
#include "game/BaseDialogWidget.h"
#include "game/NumberLabelWidget.h"
#include "platform/CrtRand.h"
#include "widgets/Checkbox.h"

using namespace widget_test;

namespace {

// Keeps every label passed to OnCountFinished, so a test can count the reports and check which
// label sent them.
class CountLog : public NumberLabelListener {
public:
    std::vector<NumberLabelWidget*> mFinished;
    void OnCountFinished(NumberLabelWidget* label) override { mFinished.push_back(label); }
};

struct CountCase {
    float current, target, step;
    std::vector<std::string> texts;  // after each update
    int finishedAt;                  // update (from 1) that reports, 0: none
};

}  // namespace

TEST(NumberLabel, CountsToTheTargetAndReportsOnce) {
    const CountCase cases[] = {
        {0, 5, 1, {"1", "2", "3", "4", "5", "5"}, 5},
        {0, 10, 4, {"4", "8", "10", "10"}, 3},  // the last step is cut to the target
        {10, 2, -5, {"5", "2"}, 2},
        {0, 1234567, 2000000, {"1,234,567"}, 1},
        {0, 999, 1000, {"999"}, 1},
        {3, 3, 1, {"", ""}, 0},  // already there: the text is never written
        {0, 5, 0, {"0", "0", "0"}, 0},  // no step: never finishes, text rewritten
    };
    for (const CountCase& c : cases) {
        NumberLabelWidget label(7, nullptr);
        CountLog log;
        label.mListener = &log;
        label.mCurrentValue = c.current;
        label.mTargetValue = c.target;
        label.mStep = c.step;
        EXPECT_EQ(label.mLabel, "");
        for (size_t i = 0; i < c.texts.size(); ++i) {
            label.Update();
            EXPECT_EQ(label.mLabel, c.texts[i]) << c.target << " update " << i + 1;
            // One report is expected from update finishedAt onward and none before; for the row
            // {0, 10, 4}, updates 1 and 2 expect none and updates 3 and 4 expect exactly one, so a
            // repeated report fails.
            const size_t expectedReports = c.finishedAt != 0 && int(i) + 1 >= c.finishedAt ? 1 : 0;
            EXPECT_EQ(log.mFinished.size(), expectedReports) << c.target << " update " << i + 1;
        }
        if (!log.mFinished.empty()) EXPECT_EQ(log.mFinished[0], &label);
    }
}

TEST(NumberLabel, AHugeTargetDoesNotOverflowTheText) {
    NumberLabelWidget label(1, nullptr);
    label.mCurrentValue = 0;
    label.mTargetValue = 1e20f;
    // The step overshoots the target, which is cut to 1e20, far beyond int; the text must show the
    // largest int instead.
    label.mStep = 1e21f;
    label.Update();
    EXPECT_EQ(label.mLabel, "2,147,483,647");
}

TEST(RandomInRange, StaysInsideTheRange) {
    // A fixed seed makes the 20000 draws the same on every run.
    plat::CrtSrand(12345);
    std::set<int> seen;
    for (int i = 0; i < 20000; ++i) {
        int v = Kavo::RandomInRange(100, 200);
        ASSERT_GE(v, 100);
        ASSERT_LE(v, 199);
        seen.insert(v);
    }
    // All 100 values from 100 to 199 must appear, so 200 is excluded and nothing below it is
    // skipped; an empty range (5, 5) gives its start.
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(Kavo::RandomInRange(5, 5), 5);
}

namespace {

class DialogLog : public DialogListener {
public:
    std::vector<std::string> mLog;
    void DialogButtonClicked(int d, int b) override {
        mLog.push_back(std::to_string(d) + " " + std::to_string(b));
    }
};

}  // namespace

// A screen that overrides nothing takes every control's events without
// effect, while buttons 1000 and 1001 in it still set the dialog result.
TEST(ScreenBase, AnEmptyScreenIgnoresEventsButKeepsTheDialogButtons) {
    FakeHost host;
    DialogLog appListener;
    host.mDialogListener = &appListener;
    WidgetManager m(nullptr);
    SetUpManager(m);
    BaseDialogWidget screen(1, false);
    EXPECT_EQ(screen.mYesButton, nullptr);
    EXPECT_EQ(screen.mNoButton, nullptr);
    for (int arg : screen.mScreenArgs) EXPECT_EQ(arg, 0);
    screen.Resize(0, 0, 400, 300);
    m.AddWidget(&screen);

    ButtonWidget other(5, &screen), ok(1000, &screen), cancel(1001, &screen);
    Checkbox box(nullptr, nullptr, 6, &screen);
    other.Resize(10, 10, 50, 20);
    ok.Resize(70, 10, 50, 20);
    cancel.Resize(130, 10, 50, 20);
    box.Resize(190, 10, 20, 20);
    for (Widget* w : std::initializer_list<Widget*>{&other, &ok, &cancel, &box}) screen.AddWidget(w);
    // The move comes first so the manager knows which widget is under the mouse before the press,
    // 5 pixels inside its corner.
    auto click = [&](Widget* w) {
        int x = w->mX + 5, y = w->mY + 5;
        m.MouseMove(x, y);
        m.MouseDown(x, y, 1);
        m.MouseUp(x, y, 1);
    };
    click(&other);
    click(&box);
    screen.ListClicked(3, 1, 1);
    screen.SliderValueChanged(4, 0.5);
    screen.EditTextEntered(2, "x");
    EXPECT_TRUE(screen.AllowChar(2, 'a'));
    // Called directly, even with 1000, this must leave the result unset; only the clicks below set
    // it.
    screen.DialogButtonClicked(9, 1000);
    screen.OnTransitionStart(0);
    screen.OnEnter();
    screen.OnLeave();
    EXPECT_EQ(screen.mResult, Dialog::NO_RESULT);
    EXPECT_TRUE(appListener.mLog.empty());

    click(&ok);
    EXPECT_EQ(screen.mResult, 1000);
    click(&cancel);
    EXPECT_EQ(screen.mResult, 1001);
    // Each click reports the screen's id 1 and the button id, in click order.
    EXPECT_EQ(appListener.mLog, (std::vector<std::string>{"1 1000", "1 1001"}));
    screen.RemoveAllWidgets();
    m.RemoveAllWidgets();
}
