/*
 * Fakes that give the widget tests predictable pieces. They are a font whose text width is six
 * pixels per character, a host that records cursor, clipboard and dialog calls and counts
 * application steps, and a widget and a button listener that turn each call into a text line the
 * tests compare. FakeHost registers itself as the global widget host when constructed and
 * unregisters when destroyed, so it must outlive the widgets it serves; the fixtures declare it
 * first, which makes it the last member destroyed. Two helpers read and compare 0xAARRGGBB pixels
 * of a MemoryImage.
 */
#pragma once
// Small fakes for the widget tests: a fixed-width font, a recording host and
// a widget that logs the calls it receives.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/ButtonListener.h"
#include "widgets/Widget.h"
#include "widgets/WidgetHost.h"
#include "widgets/WidgetManager.h"

namespace widget_test {

using namespace Kavo;

// Every character is 6 pixels wide; ascent 10, height 13.
class FakeFont : public Font {
public:
    FakeFont() {
        mAscent = 10;
        mHeight = 13;
    }
    int StringWidth(const std::string& s) override { return 6 * static_cast<int>(s.size()); }
    // Copies the ascent and height set in the constructor along with the rest of the font.
    Font* Duplicate() override { return new FakeFont(*this); }
};

// Records every button event as "press ID COUNT", "click ID", "held ID",
// "enter ID", "leave ID".
class ButtonLog : public ButtonListener {
public:
    std::vector<std::string> mLog;
    void ButtonPressedCount(int id, int count) override {
        mLog.push_back("press " + std::to_string(id) + " " + std::to_string(count));
    }
    void ButtonClicked(int id) override { mLog.push_back("click " + std::to_string(id)); }
    void ButtonHeld(int id) override { mLog.push_back("held " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { mLog.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { mLog.push_back("leave " + std::to_string(id)); }
    // Counts exact matches only, so 'press 7 1' and 'press 7 2' are told apart.
    int Count(const std::string& s) const {
        return static_cast<int>(std::count(mLog.begin(), mLog.end(), s));
    }
};

class FakeHost : public WidgetHost {
public:
    std::vector<int> mCursors;
    std::string mClipboard;
    bool mExtended = true;
    int mSteps = 0;
    int mStepLimit = 1000;
    std::vector<int> mKilled;
    // Runs on every application step.
    std::function<void()> mOnStep;
    DialogListener* mDialogListener = nullptr;

    FakeHost() { SetWidgetHost(this); }
    ~FakeHost() override { SetWidgetHost(nullptr); }

    void SetCursor(int c) override { mCursors.push_back(c); }
    void CopyToClipboard(const std::string& t) override { mClipboard = t; }
    std::string GetClipboard() override { return mClipboard; }
    bool AllowExtendedChars() override { return mExtended; }
    int GetWidth() override { return 800; }
    int GetHeight() override { return 600; }
    // Counts the step and runs mOnStep before the check. With the default limit of 1000, the
    // thousandth call still runs the hook but returns false, ending any loop that waits on
    // application steps.
    bool UpdateAppStep() override {
        mSteps++;
        if (mOnStep) mOnStep();
        return mSteps < mStepLimit;
    }
    void KillDialog(int id) override { mKilled.push_back(id); }
    DialogListener* GetDialogListener() override { return mDialogListener; }
    Font* CreateSysFont(const std::string&, int, int, bool, bool, bool) override {
        return new FakeFont();
    }
};

// Logs every input call with widget-relative coordinates.
class LogWidget : public Widget {
public:
    std::string mName;
    std::vector<std::string>* mLog;
    int mUpdates = 0;

    // The log is borrowed, not owned; a null log makes the widget silent.
    LogWidget(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mLog(log) {}

    void Add(const std::string& s) {
        if (mLog != nullptr) mLog->push_back(mName + ":" + s);
    }
    void Update() override {
        Widget::Update();
        mUpdates++;
    }
    void MouseEnter() override { Add("enter"); }
    void MouseLeave() override { Add("leave"); }
    void MouseMove(int x, int y) override {
        Add("move " + std::to_string(x) + "," + std::to_string(y));
    }
    // Down, key-down and focus calls are passed on to Widget so the base behaviour still happens;
    // the other handlers only log.
    void MouseDownCode(int x, int y, int code) override {
        Add("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
        Widget::MouseDownCode(x, y, code);
    }
    void MouseUpCode(int x, int y, int code) override {
        Add("up " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
    }
    void MouseDrag(int x, int y) override {
        Add("drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void KeyDown(int key) override {
        Add("keydown " + std::to_string(key));
        Widget::KeyDown(key);
    }
    void KeyUp(int key) override { Add("keyup " + std::to_string(key)); }
    void KeyChar(char c) override { Add(std::string("char ") + c); }
    void GotFocus() override {
        Widget::GotFocus();
        Add("gotfocus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Add("lostfocus");
    }
    void MouseWheel(int d) override { Add("wheel " + std::to_string(d)); }
};

// A manager over an 800 x 600 area with identity mouse mapping.
inline void SetUpManager(WidgetManager& m) {
    m.SetMouseRects(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
}

// Pixel of a MemoryImage as 0xAARRGGBB.
inline uint32_t PixelAt(MemoryImage& img, int x, int y) {
    // Rows are packed width pixels apart, so (19, 9) in a 20-wide image is element 199; x and y
    // must lie inside the image.
    return img.GetBits()[y * img.GetWidth() + x];
}

// Equal up to 1 in each channel (blits round).
inline bool NearColor(uint32_t a, uint32_t b) {
    // All four bytes are compared, alpha included: 0xFF112234 matches 0xFF112233, but 0xFF112235
    // does not.
    for (int shift = 0; shift < 32; shift += 8) {
        int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

}  // namespace widget_test
