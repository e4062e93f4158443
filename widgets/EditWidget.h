#pragma once
// One-line text entry: caret, selection, clipboard, one-step undo, limits,
// password character and horizontal scrolling.
#include <string>
#include <vector>

#include "widgets/EditListener.h"
#include "widgets/Widget.h"

namespace Kavo {

class EditWidget : public Widget {
public:
    enum { COLOR_BKG, COLOR_OUTLINE, COLOR_TEXT, COLOR_HILITE, COLOR_HILITE_TEXT };

    struct WidthCheck {
        Font* mFont;  // owned duplicate
        int mWidth;   // <= 0: the field's maximum width
    };

    int mId;
    std::string mString;
    std::string mPasswordDisplayString;
    Font* mFont = nullptr;  // owned
    std::vector<WidthCheck> mWidthCheckList;
    EditListener* mEditListener;
    bool mShowingCursor = false;
    bool mDrawSelOverride = false;  // show the selection without focus
    bool mHadDoubleClick = false;   // word drag
    int mCursorPos = 0;
    int mHilitePos = -1;  // selection anchor, -1 none
    int mBlinkAcc = 0;
    int mBlinkDelay = 40;
    int mLeftPos = 0;  // first visible character
    int mMaxChars = -1;
    int mMaxPixels = -1;
    char mPasswordChar = 0;
    std::string mUndoString;
    int mUndoCursor = 0;
    int mUndoHilitePos = 0;
    int mLastModifyIdx = 0;

    EditWidget(int id, EditListener* listener);
    ~EditWidget() override;

    virtual void ProcessKey(int key, char c);
    virtual void SelectWord();
    virtual void SetFont(Font* font, Font* widthCheckFont = nullptr);
    virtual void SetText(const std::string& text, bool scrollToStart = true);
    virtual bool IsWordChar(char c);
    virtual int GetCharAt(int x, int y);
    virtual void ScrollToCaret(bool bigSteps);

    void AddWidthCheckFont(Font* font, int maxWidth = -1);
    void ClearWidthCheckFonts();
    // The text shown and measured (password characters when one is set).
    std::string& GetDisplayString();

    void MarkDirty() override;
    void Update() override;
    void Draw(Graphics* g) override;
    void Resize(int x, int y, int width, int height) override;
    bool WantsFocus() override;
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int key) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseDrag(int x, int y) override;

private:
    bool KeyHeld(int key);
    int TextWidth(int from, int to);
    void ApplyLimits();
    // The text breaks the character or one of the pixel limits.
    bool ExceedsLimits(const std::string& text);
    void PlaceSystemCaret();
};

}  // namespace Kavo
