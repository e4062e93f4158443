/*
 * Builds and draws the help book. Load reads PagesCount from the Main section, capped at
 * kMaxPages, then reads the numbered TextN and ImageN entries of each PageN section as text items
 * and pictures; each entry is a comma-separated list. NextPage and PrevPage move mPage and keep
 * mLastPage in step. Draw shows only the current page, and nothing when mPage is out of range.
 */
#include "game/HelpPageBook.h"

#include <cstdio>

#include "app/Common.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "game/UsersManager.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/IniFile.h"
#include "resources/StrParse.h"

namespace Kavo {

namespace {

constexpr int kFontDefault = 0;

// A colour written in hex; alpha 255 when the value has none.
Color HexColor(const std::string& text) {
    unsigned value = 0;
    // Text that does not parse as hex gives 0.
    if (std::sscanf(text.c_str(), "%x", &value) != 1) value = 0;
    return Color(static_cast<int>(value));
}

// The pieces of the value under key, cut at ','; false when the key is
// missing or empty.
bool Pieces(const IniSection& section, const std::string& key, std::vector<std::string>& out) {
    std::string value;
    section.GetString(key, "", value);
    // An empty value counts as missing, which ends Load's numbered loops.
    if (value.empty()) return false;
    SplitString(value.c_str(), ',', out);
    return true;
}

int Int(const std::string& text) { return std::atoi(text.c_str()); }

void ReadText(HelpPage& page, const std::vector<std::string>& p) {
    // Shorter entries are dropped; an eighth piece names a font resource.
    if (p.size() < 7) return;  // x, y, w, h, key, colour, justification
    HelpTextItem item;
    item.mX = Int(p[0]), item.mY = Int(p[1]), item.mWidth = Int(p[2]), item.mHeight = Int(p[3]);
    item.mKey = p[4];
    item.mColor = HexColor(p[5]);
    item.mJustification = Int(p[6]);
    if (p.size() > 7) item.mFont = ResourceFontById(ResourceIdByName(p[7]));
    page.mTexts.push_back(item);
}

void ReadPicture(HelpPage& page, const std::vector<std::string>& p) {
    if (p.size() < 3) return;  // x, y, image
    auto picture = std::make_unique<Picture>();
    picture->mX = static_cast<float>(Int(p[0]));
    picture->mY = static_cast<float>(Int(p[1]));
    // A named MemoryImage resource is used directly; otherwise the third piece is loaded as an
    // image path.
    if (auto* image = dynamic_cast<MemoryImage*>(ResourceImageById(ResourceIdByName(p[2])))) {
        picture->SetImage(image);
    } else {
        picture->LoadImage(p[2]);
    }
    if (p.size() > 3) {
        Rect& r = picture->mSourceRect;
        // An optional fourth piece such as "0;0;64;32" sets the source rectangle; anything else
        // resets it to a default Rect.
        if (std::sscanf(p[3].c_str(), "%d;%d;%d;%d", &r.mX, &r.mY, &r.mWidth, &r.mHeight) != 4) r = Rect();
    }
    page.mPictures.push_back(std::move(picture));
}

}  // namespace

void HelpPageBook::Clear() {
    mPages.clear();
    mPage = 0;
    mLastPage = false;
}

void HelpPageBook::Load(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    Load(file);
}

void HelpPageBook::Load(IniFile_t& file) {
    Clear();
    int count = file.GetSection("Main")->GetInt("PagesCount", 0);
    if (count > kMaxPages) count = kMaxPages;
    for (int n = 0; n < count; ++n) {
        auto page = std::make_unique<HelpPage>();
        const IniSection* section = file.GetSection(StrFormat("Page%d", n));
        std::vector<std::string> pieces;
        // Keys are read from 0 up to the first missing or empty one, so Text0, Text1, Text3 gives
        // two texts.
        for (int i = 0; Pieces(*section, StrFormat("Text%d", i), pieces); ++i) ReadText(*page, pieces);
        for (int i = 0; Pieces(*section, StrFormat("Image%d", i), pieces); ++i) ReadPicture(*page, pieces);
        mPages.push_back(std::move(page));
    }
    // A book of zero or one page starts on its last page.
    mLastPage = mPages.size() <= 1;
}

bool HelpPageBook::NextPage() {
    // mPage can pass the end: on the last of 3 pages it becomes 3 and false is returned, and Draw
    // then shows nothing.
    ++mPage;
    const bool remains = mPage < PageCount();
    mLastPage = !remains;
    return remains;
}

void HelpPageBook::PrevPage() {
    if (mPage > 0) --mPage;
    mLastPage = mPage >= PageCount() - 1;
}

std::string HelpPageBook::ItemText(const HelpTextItem& item) {
    PlayerProfile* player = UsersManager::Instance().CurrentUser();
    // With no current user an empty name is passed.
    return FormatTerm(TermTable::Instance()->GetText(item.mKey), {player != nullptr ? player->mName : std::string()});
}

void HelpPageBook::Draw(Graphics* g) {
    if (mPage < 0 || mPage >= PageCount()) return;
    HelpPage& page = *mPages[mPage];
    for (const HelpTextItem& item : page.mTexts) {
        Font* font = item.mFont != nullptr ? item.mFont : ResourceFontById(kFontDefault);
        if (font == nullptr) continue;
        g->SetFont(font);
        g->SetColor(item.mColor);
        g->DrawWordWrappedInRect(Rect(item.mX, item.mY, item.mWidth, item.mHeight), ItemText(item), -1,
                                 item.mJustification);
    }
    // Pictures come after all texts, so they are drawn over them.
    for (auto& picture : page.mPictures) picture->Draw(g, 255.0f);
}

}  // namespace Kavo
