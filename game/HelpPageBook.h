#pragma once
// The help book: pages of static texts and pictures, read from a sectioned
// text file ("data/help.txt") and turned by the help screen's buttons. Texts
// are term keys; a text may name the current player through one "%s".
#include <memory>
#include <string>
#include <vector>

#include "effects/Picture.h"
#include "graphics/Color.h"

class IniFile_t;

namespace Kavo {

class Font;
class Graphics;

struct HelpTextItem {
    int mX = 0, mY = 0, mWidth = 0, mHeight = 0;
    std::string mKey;
    int mJustification = -1;
    Color mColor;
    Font* mFont = nullptr;  // a resource font; none: FONT_DEFAULT
};

struct HelpPage {
    std::vector<HelpTextItem> mTexts;
    std::vector<std::unique_ptr<Picture>> mPictures;
};

class HelpPageBook {
public:
    // More pages than this are not read from a file.
    static constexpr int kMaxPages = 1000;

    // Clears the book and reads the file; a missing file gives no pages.
    void Load(const std::string& path);
    void Load(IniFile_t& file);
    void Clear();
    // Turns to the next page; true while one remains.
    bool NextPage();
    void PrevPage();
    bool HasPrevPage() const { return mPage != 0; }
    int PageCount() const { return static_cast<int>(mPages.size()); }
    // The text of an item: its term, naming the player (empty without one)
    // where the term has a "%s".
    static std::string ItemText(const HelpTextItem& item);
    void Draw(Graphics* g);

    std::vector<std::unique_ptr<HelpPage>> mPages;
    int mPage = 0;
    bool mLastPage = false;
};

}  // namespace Kavo
