#pragma once
// Story books: pages of text items that appear one after another, each typed
// out character by character inside a tip window, over the page's pictures.
// Read from a sectioned text file: [Main] PagesCount, X, Y, ShowGirl and an
// optional rectangle table Rect0, Rect1, ...; one section Page0, Page1, ...
// per page with text items Text0, Text1, ... and pictures Image0, Image1, ...
// Texts are term keys. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "graphics/Color.h"

class IniFile_t;

namespace Kavo {

class Font;
class Graphics;
class Widget;

// How a story book reports to its owner.
class HistoryListener {
public:
    virtual ~HistoryListener() = default;
    virtual void OnPageItemStart(int item) { (void)item; }
    virtual void OnPageItemEnd(int item) { (void)item; }
    virtual void OnBookEnd() {}
};

// One text item of a story page.
struct PageItem {
    int mX = 0, mY = 0, mW = 0, mH = 0;  // h becomes the measured text height when the item starts
    std::string mKey;
    std::string mText;
    Font* mFont = nullptr;  // none: FONT_DEFAULT
    int mKept = 0;          // read, no effect
    Color mColor = Color::White;
    int mShowTime = 300;  // ticks
    int mHoldTime = 100;  // ticks
    int mKeptFlag = 0;    // read, no effect
};

struct StoryPage {
    std::vector<PageItem> mItems;
    std::vector<std::unique_ptr<Picture>> mPictures;
};

class PageBook {
public:
    // Builds the tip window of an item that starts: width, height, whether it
    // plays its placement sound, and the point it is placed beside. The
    // window's own texts stay empty: the book draws the text.
    using TipMaker = std::function<Widget*(int width, int height, bool sound, int x, int y)>;

    PageBook();
    PageBook(const PageBook&) = delete;
    PageBook& operator=(const PageBook&) = delete;
    ~PageBook();

    // Clears the book and reads the file; item 0 of page 0 starts. A missing
    // file gives a book without pages.
    void Load(const std::string& path, HistoryListener* listener);
    // The same from a document already read; name is for the messages.
    void Load(IniFile_t& file, const std::string& name, HistoryListener* listener);
    // One 10 ms tick; nothing once finished.
    void Update();
    // Shows the typing item whole; a second call ends its hold.
    void SkipItem();
    bool IsPageDone() const;
    // Steps to the next page; false (and finished) when none is left.
    bool NextPage();
    void Draw(Graphics* g);
    void Clear();

    int PageCount() const { return static_cast<int>(mPages.size()); }
    // The running item, or none.
    const PageItem* CurrentItem() const;

    int mX = 0, mY = 0;
    bool mShowGirl = true;
    std::unique_ptr<Widget> mTipWindow;
    // Owners that want the tip window's sound set it.
    bool mTipSound = false;
    std::vector<std::unique_ptr<StoryPage>> mPages;
    int mPage = 0;
    bool mFinished = false;
    int mTimer = 0;
    int mTicksPerChar = 5;
    int mVisibleChars = 1;
    int mItem = 0;
    HistoryListener* mListener = nullptr;
    std::vector<Rect> mRects;

    // The maker of every book's tip windows (the page-book form of the tip);
    // tests may replace it. None: the items show without a tip window.
    static TipMaker sTipMaker;

private:
    void StartItem();
    void Finish();
    PageItem* CurrentItemMutable();
};

}  // namespace Kavo
