/*
 * Loads a paged story from an INI file and plays it one text item at a time. Each item's text
 * appears a character at a time and stays for its show plus hold ticks inside a tip window from
 * sTipMaker. Load reads Main (page count, position, optional shared rectangles) and one PageN
 * section per page with numbered Text and Image keys; it skips malformed entries with a message on
 * stderr. Update advances the timer, then the item, then the page, and tells the HistoryListener
 * at each item's start and end and at the book's end; Draw shows the current page's pictures, the
 * tip window and the revealed text.
 */
#include "game/PageBook.h"

#include <cstdio>
#include <cstdlib>

#include "app/Common.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "game/TipWidget.h"
#include "graphics/Graphics.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"
#include "widgets/Widget.h"

namespace Kavo {

namespace {

// The page-book form of the tip around an item's text: without its arrow the
// window sits at the text's corner and frames it.
Widget* MakeBookTip(int width, int height, bool sound, int x, int y) {
    // Once returned, the window is owned by the book through mTipWindow.
    auto* tip = new TipWidget("", width, height);
    tip->mSoundOnPlacement = sound;
    tip->mArrowShown = false;
    tip->PlaceBeside(x, y);
    return tip;
}

}  // namespace

// Replaceable factory; when it is empty, items show without a tip window.
PageBook::TipMaker PageBook::sTipMaker = MakeBookTip;

namespace {

constexpr int kMaxPages = 1000;

Font* DefaultFont() { return ResourceFontById(ResourceIdByName("FONT_DEFAULT")); }

// A font of the resource-id table by name; none for any other name.
Font* FontByName(const std::string& name) {
    const int id = ResourceIdByName(name);
    // Names outside the table give an id of at least kResourceIdCount and no font, so Draw falls
    // back to the default font.
    return id < kResourceIdCount ? ResourceFontById(id) : nullptr;
}

Color HexColor(const std::string& text) {
    unsigned value = 0;
    // Text that does not parse as hex leaves the value at 0.
    std::sscanf(text.c_str(), "%x", &value);
    return Color(static_cast<int>(value));
}

void Complain(const std::string& file, const std::string& key, const char* what) {
    std::fprintf(stderr, "%s: %s: %s, skipped\n", file.c_str(), key.c_str(), what);
}

// The values of the keys prefix0, prefix1, ... up to the first missing or
// empty one.
std::vector<std::pair<std::string, std::string>> NumberedValues(const IniSection& section, const char* prefix) {
    std::vector<std::pair<std::string, std::string>> out;
    // Stops at the first gap: Text0, Text1, Text3 yields only the first two.
    for (int i = 0;; ++i) {
        const std::string key = StrFormat("%s%d", prefix, i);
        std::string value;
        section.GetString(key.c_str(), "", value);
        if (value.empty()) break;
        out.emplace_back(key, value);
    }
    return out;
}

}  // namespace

PageBook::PageBook() = default;

PageBook::~PageBook() { Clear(); }

void PageBook::Clear() {
    mPages.clear();
    mRects.clear();
    mTipWindow.reset();
}

void PageBook::Load(const std::string& path, HistoryListener* listener) {
    IniFile_t file;
    file.Load(path, true);
    Load(file, path, listener);
}

void PageBook::Load(IniFile_t& file, const std::string& name, HistoryListener* listener) {
    Clear();
    mListener = listener;
    mPage = 0;
    mFinished = false;
    if (!file.sections.empty()) {
        const IniSection* main = file.GetSection("Main");
        int pages = main->GetInt("PagesCount", 0);
        // The page count is pinned to 0..kMaxPages.
        pages = pages < 0 ? 0 : (pages > kMaxPages ? kMaxPages : pages);
        mX = main->GetInt("X", 0);
        mY = main->GetInt("Y", 0);
        mShowGirl = main->GetInt("ShowGirl", 1) != 0;
        // RectN keys build a shared rectangle table; when any exist, every text item names a
        // rectangle by index instead of giving its own coordinates.
        for (const auto& [key, value] : NumberedValues(*main, "Rect")) {
            std::vector<std::string> p;
            SplitString(value.c_str(), ',', p);
            if (p.size() < 4) {
                // Kept in its place so the numbers of the others hold.
                std::fprintf(stderr, "%s: %s: fewer than four numbers\n", name.c_str(), key.c_str());
                p.resize(4, "0");
            }
            mRects.emplace_back(std::atoi(p[0].c_str()), std::atoi(p[1].c_str()), std::atoi(p[2].c_str()),
                                std::atoi(p[3].c_str()));
        }
        const bool indexForm = !mRects.empty();
        TermTable* terms = TermTable::Instance();
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<StoryPage>();
            const IniSection* section = file.GetSection(StrFormat("Page%d", i).c_str());
            for (const auto& [key, value] : NumberedValues(*section, "Text")) {
                std::vector<std::string> p;
                const size_t n = static_cast<size_t>(SplitString(value.c_str(), ',', p));
                PageItem item;
                size_t next = 0;
                // Index form: rectangle, key, color, kept and an optional time used for both show
                // and hold. "2,Intro,ffffff,1,120" takes rectangle 2, shows 120 ticks and holds
                // 120.
                if (indexForm) {
                    if (n < 4) {
                        Complain(name, key, "fewer than four pieces");
                        continue;
                    }
                    const int r = std::atoi(p[0].c_str());
                    if (r < 0 || r >= static_cast<int>(mRects.size())) {
                        Complain(name, key, "no such rectangle");
                        continue;
                    }
                    item.mX = mRects[r].mX, item.mY = mRects[r].mY, item.mW = mRects[r].mWidth,
                    item.mH = mRects[r].mHeight;
                    item.mKey = p[1];
                    item.mColor = HexColor(p[2]);
                    item.mKept = std::atoi(p[3].c_str());
                    if (n > 4) item.mShowTime = item.mHoldTime = std::atoi(p[4].c_str());
                    next = 5;
                } else {
                    // Full form: x, y, w, h, key, color, kept, then optional show and hold times.
                    if (n < 7) {
                        Complain(name, key, "fewer than seven pieces");
                        continue;
                    }
                    item.mX = std::atoi(p[0].c_str()), item.mY = std::atoi(p[1].c_str());
                    item.mW = std::atoi(p[2].c_str()), item.mH = std::atoi(p[3].c_str());
                    item.mKey = p[4];
                    item.mColor = HexColor(p[5]);
                    item.mKept = std::atoi(p[6].c_str());
                    if (n > 7) item.mShowTime = std::atoi(p[7].c_str());
                    if (n > 8) item.mHoldTime = std::atoi(p[8].c_str());
                    next = 9;
                }
                // After the form's fixed pieces come an optional kept flag and then a font name.
                if (n > next) item.mKeptFlag = std::atoi(p[next].c_str());
                if (n > next + 1) item.mFont = FontByName(p[next + 1]);
                // The key's text is looked up once, at load.
                item.mText = terms->GetText(item.mKey);
                page->mItems.push_back(std::move(item));
            }
            for (const auto& [key, value] : NumberedValues(*section, "Image")) {
                std::vector<std::string> p;
                // Image entries: x, y, image path.
                if (SplitString(value.c_str(), ',', p) < 3) {
                    Complain(name, key, "fewer than three pieces");
                    continue;
                }
                auto picture = std::make_unique<Picture>();
                picture->LoadImage(p[2]);
                picture->mX = static_cast<float>(std::atoi(p[0].c_str()));
                picture->mY = static_cast<float>(std::atoi(p[1].c_str()));
                picture->mCentred = false;
                page->mPictures.push_back(std::move(picture));
            }
            mPages.push_back(std::move(page));
        }
    }
    mTimer = 0;
    mTicksPerChar = 5;
    // Each book starts with one character shown, and a new character comes every 5 ticks.
    mVisibleChars = 1;
    mItem = 0;
    StartItem();
}

PageItem* PageBook::CurrentItemMutable() {
    if (mPage < 0 || mPage >= PageCount()) return nullptr;
    std::vector<PageItem>& items = mPages[static_cast<size_t>(mPage)]->mItems;
    if (mItem < 0 || mItem >= static_cast<int>(items.size())) return nullptr;
    return &items[static_cast<size_t>(mItem)];
}

const PageItem* PageBook::CurrentItem() const { return const_cast<PageBook*>(this)->CurrentItemMutable(); }

void PageBook::StartItem() {
    PageItem* item = CurrentItemMutable();
    if (item == nullptr) return;
    Graphics measure;
    measure.SetFont(DefaultFont());
    // The file's height is replaced by the wrapped height of the text at the item's width in the
    // default font, and the tip window gets 70 and 90 pixels beyond that.
    item->mH = measure.MeasureWordWrappedHeight(item->mW, item->mText, -1);
    mTipWindow.reset();
    if (sTipMaker) mTipWindow.reset(sTipMaker(item->mW + 70, item->mH + 90, mTipSound, item->mX, item->mY));
}

void PageBook::Finish() {
    mFinished = true;
    if (mListener != nullptr) mListener->OnBookEnd();
}

void PageBook::Update() {
    if (mFinished) return;
    const PageItem* item = CurrentItemMutable();
    if (item == nullptr) {
        // A book or page without items simply ends.
        Finish();
        return;
    }
    if (mTipWindow != nullptr) mTipWindow->Update();
    // The start notice fires on an item's first tick, while the timer is still 0.
    if (mTimer == 0 && mListener != nullptr) mListener->OnPageItemStart(mItem);
    ++mTimer;
    // An item lasts mShowTime + mHoldTime ticks: with 100 and 50 it ends on tick 150, when the end
    // notice fires and the next item or page begins.
    if (mTimer >= item->mShowTime + item->mHoldTime) {
        mTimer = 0;
        if (mListener != nullptr) mListener->OnPageItemEnd(mItem);
        ++mItem;
        mVisibleChars = 1;
        if (mItem < static_cast<int>(mPages[static_cast<size_t>(mPage)]->mItems.size())) {
            StartItem();
        } else {
            mItem = 0;
            ++mPage;
            if (mPage >= PageCount()) {
                Finish();
            } else {
                StartItem();
            }
        }
    }
    // The reveal is checked against the item that may have just begun: with 5 ticks per character,
    // one is added on ticks 5, 10 and so on until the whole text shows.
    if (mFinished) return;
    item = CurrentItemMutable();
    if (item != nullptr && mTicksPerChar > 0 && mTimer % mTicksPerChar == 0 &&
        mVisibleChars < static_cast<int>(item->mText.size()))
        ++mVisibleChars;
}

void PageBook::SkipItem() {
    const PageItem* item = CurrentItemMutable();
    if (mFinished || item == nullptr) return;
    // A first skip shows the whole text and jumps to the hold; a second skip goes to the end.
    if (mTimer < item->mShowTime) {
        mTimer = item->mShowTime;
        mVisibleChars = static_cast<int>(item->mText.size());
    } else {
        // The next tick ends the item.
        mTimer = item->mShowTime + item->mHoldTime;
    }
}

bool PageBook::IsPageDone() const {
    if (mFinished) return true;
    const PageItem* item = CurrentItem();
    if (item == nullptr) return false;
    const bool last = mItem == static_cast<int>(mPages[static_cast<size_t>(mPage)]->mItems.size()) - 1;
    // True only on the tick where the last item's time is exactly full.
    return last && mTimer == item->mShowTime + item->mHoldTime;
}

bool PageBook::NextPage() {
    // Moves on without resetting the item or timer; past the last page it marks the book finished
    // directly.
    ++mPage;
    if (mPage >= PageCount()) {
        mFinished = true;
        return false;
    }
    return true;
}

void PageBook::Draw(Graphics* g) {
    if (mPage < 0 || mPage >= PageCount()) return;
    g->PushState();
    for (const auto& picture : mPages[static_cast<size_t>(mPage)]->mPictures) picture->Draw(g, 255);
    if (mTipWindow != nullptr) {
        Graphics tip(*g);
        // The tip draws through a copy of the graphics shifted to its place less 30 pixels.
        tip.Translate(mTipWindow->mX - 30, mTipWindow->mY - 30);
        mTipWindow->Draw(&tip);
    }
    if (const PageItem* item = CurrentItem()) {
        g->SetFont(item->mFont != nullptr ? item->mFont : DefaultFont());
        g->SetColor(item->mColor);
        // Only mVisibleChars characters of the text are drawn.
        g->DrawWordWrappedInRect(Rect(item->mX, item->mY, item->mW, item->mH), item->mText, -1, -1, nullptr,
                                 mVisibleChars);
    }
    g->PopState();
}

}  // namespace Kavo
