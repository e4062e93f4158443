/*
 * Declares a dialog widget that also takes button events: it keeps header, body and footer text,
 * two optional dialog buttons, fonts it owns, layout insets and spacing, drag state and an int
 * result. The result starts at NO_RESULT. WaitForResult also reports an int, and the private list
 * holds one flag for each wait that is running.
 */
#pragma once
// Framed window with header, word-wrapped lines, footer and up to two
// buttons (ids 1000 and 1001); optionally modal and draggable.
#include <string>
#include <vector>

#include "widgets/ButtonWidget.h"
#include "widgets/DialogListener.h"

namespace Kavo {

// The ButtonPress and ButtonClicked overrides come from the ButtonListener side and receive the id
// of the pressed button.
class Dialog : public Widget, public ButtonListener {
public:
    // Yes and OK share 1000, and No and Cancel share 1001, so an id alone never tells which pair
    // of labels the dialog showed.
    enum { ID_YES = 1000, ID_NO = 1001, ID_OK = 1000, ID_CANCEL = 1001 };
    enum { BUTTONS_NONE = 0, BUTTONS_YES_NO = 1, BUTTONS_OK_CANCEL = 2, BUTTONS_FOOTER = 3 };
    enum { COLOR_HEADER, COLOR_LINES, COLOR_FOOTER, COLOR_BUTTON_TEXT,
           COLOR_BUTTON_TEXT_HILITE, COLOR_BKG, COLOR_OUTLINE };
    // The largest 32-bit int and the value mResult starts with; it equals neither button id, so it
    // stays apart from any button's result.
    static constexpr int NO_RESULT = 2147483647;

    DialogListener* mDialogListener;
    Image* mComponentImage;
    DialogButton* mYesButton = nullptr;
    DialogButton* mNoButton = nullptr;
    std::string mDialogHeader, mDialogFooter, mDialogLines;
    int mButtonMode;
    Font* mHeaderFont = nullptr;  // owned
    Font* mLinesFont = nullptr;   // owned
    int mTextAlign = 0;           // -1 left, 0 centred, 1 right
    int mLineSpacingOffset = 0;
    int mButtonHeight;
    Insets mBackgroundInsets;
    Insets mContentInsets{24, 24, 24, 24};
    int mSpaceAfterHeader = 10;
    bool mDragging = false;
    int mDragMouseX = 0, mDragMouseY = 0;
    int mId;
    bool mIsModal;
    int mResult = NO_RESULT;
    int mButtonHorzSpacing = 8;
    int mButtonSidePadding = 0;
    bool mDraggable = false;

    Dialog(Image* frameImage, Image* buttonImage, int id, bool modal, const std::string& header,
           const std::string& lines, const std::string& footer, int buttonMode);
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int width);
    virtual bool IsModal();
    virtual int WaitForResult(bool killAfterwards);

    void EnsureFonts();

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void ZOrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseUpCode(int x, int y, int clickCode) override;
    void MouseUpAt(int x, int y) override;
    void MouseDrag(int x, int y) override;

    void ButtonPress(int id) override;
    void ButtonClicked(int id) override;

private:
    // One flag per running WaitForResult; the destructor clears them.
    std::vector<bool*> mWaitFlags;
};

}  // namespace Kavo
