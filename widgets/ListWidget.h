#pragma once
// List of one-line texts with per-line colours, a hilited and a selected
// line, an optional scroll bar and linked lists acting as table columns.
#include <string>
#include <vector>

#include "widgets/ListListener.h"
#include "widgets/ScrollListener.h"
#include "widgets/Widget.h"

namespace Kavo {

class ScrollbarWidget;

class ListWidget : public Widget, public ScrollListener {
public:
    enum { COLOR_BKG, COLOR_OUTLINE, COLOR_TEXT, COLOR_HILITE, COLOR_SELECT, COLOR_SELECT_TEXT };

    int mId;
    Font* mFont;                           // not owned
    ScrollbarWidget* mScrollbar = nullptr;  // not owned
    int mJustify = 0;                       // 0 left, 1 centred, other right
    std::vector<std::string> mLines;
    std::vector<Color> mLineColors;
    double mPosition = 0;
    double mPageSize = 0;
    int mHiliteIdx = -1;
    int mSelectIdx = -1;
    ListListener* mListListener;
    ListWidget* mPrevList = nullptr;  // previous list of the chain
    ListWidget* mNextList = nullptr;  // next list of the chain
    bool mSortFromChild = false;     // the next list's key goes first
    bool mDrawOutline = true;
    int mMaxNumericPlaces = 0;       // sort key width
    int mItemHeight;                 // -1: the font's current height
    bool mDrawSelectWhenHilited = false;
    bool mDoFingerWhenHilited = true;

    ListWidget(int id, Font* font, ListListener* listener);
    ~ListWidget() override;

    virtual std::string GetSortKey(int line);
    virtual void SortLines(bool ascending);
    virtual std::string GetLine(int line);
    virtual int AddLine(const std::string& text, bool sorted);
    virtual void SetLine(int line, const std::string& text);
    virtual int GetLineCount();
    virtual int FindLine(const std::string& text);
    virtual void SetLineColorByText(const std::string& text, const Color& color);
    virtual void SetLineColor(int line, const Color& color);
    virtual void RemoveLine(int line);
    virtual void RemoveAll();
    virtual int GetOptimalWidth();
    virtual int GetOptimalHeight();
    virtual void SetSelect(int line);

    void RemovedFromManager(WidgetManager* manager) override;
    void Draw(Graphics* g) override;
    void ZOrderChanged() override;
    void SetColor(int index, const Color& color) override;
    void Resize(int x, int y, int width, int height) override;
    void MouseLeave() override;
    void MouseMove(int x, int y) override;
    void MouseDown(int x, int y, int button, int clickCount) override;
    void MouseDownCode(int x, int y, int clickCode) override;
    void MouseWheel(int delta) override;

    void ScrollPosition(int id, double position) override;

private:
    ListWidget* ChainStart();
    int LineHeight();
    void SetHilite(int line);
};

}  // namespace Kavo
