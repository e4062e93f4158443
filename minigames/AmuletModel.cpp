/*
 * Reads a layout of jewels and the stones that belong in their sockets from XML, loads each
 * piece's image and runs the drag-and-drop around them. Load and ReadLayout build the pieces,
 * LoadImages sizes them and turns their top-left corners into centres, then PickUp, Drag and Drop
 * move one piece at a time through mDragged and report to the listener. mItems owns every piece
 * and sets the hit-test order, while mJewels sets the drawing order, and a picked-up piece moves
 * to the end of one of them. The two fades drive every picture's alpha once UpdateFade runs.
 */
#include "minigames/AmuletModel.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"

namespace Kavo {

namespace {

// Coordinates beyond this are taken at this size, so that centring, grab
// offsets and drags never leave the int range.
constexpr long kCoordinateLimit = 1000000;

// The attribute as the C runtime's decimal conversion reads it: a missing or
// non-numeric value is 0.
int ReadCoordinate(const XMLElement& e, const char* name) {
    // Example: "2500000" reads as 1000000 and "12px" as 12; strtol's own overflow result is
    // clamped the same way.
    auto it = e.attributes.find(name);
    if (it == e.attributes.end()) return 0;
    long v = std::strtol(it->second.c_str(), nullptr, 10);
    v = std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
    return int(v);
}

std::string ReadText(const XMLElement& e, const char* name) {
    auto it = e.attributes.find(name);
    return it == e.attributes.end() ? std::string() : it->second;
}

template <typename T>
void MoveToEnd(std::vector<T*>& list, T* item) {
    // An item not in the list leaves it unchanged; at the end it is tested first by PickUp's
    // reverse walk or, in mJewels, drawn last.
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(item);
}

// Sockets match only on exact coordinates, which MoveJewel keeps by moving both lists by the same
// amount.
bool HasPlace(const std::vector<AmuletPlace>& places, const AmuletPlace& p) {
    for (const AmuletPlace& q : places)
        if (q.x == p.x && q.y == p.y) return true;
    return false;
}

}  // namespace

bool AmuletItem::HitTest(int px, int py) const {
    // The box is centred on (mX, mY) with half sizes rounded down: mX 100 and width 41 give
    // columns 80..120.
    const int left = mX - mWidth / 2;
    const int top = mY - mHeight / 2;
    if (px < left || px >= left + mWidth || py < top || py >= top + mHeight) return false;
    MemoryImage* image = mPicture.mImage;
    if (image == nullptr) return false;
    const int ix = px - left, iy = py - top;
    // The texel sits at the offset inside the box, counted from the image's own first row and
    // column, so where the box is larger than the image nothing hits; the top byte of the ARGB
    // word is the alpha.
    if (ix >= image->GetWidth() || iy >= image->GetHeight()) return false;
    const uint32_t* bits = image->GetBits();
    if (bits == nullptr) return false;
    return (bits[size_t(iy) * size_t(image->GetWidth()) + size_t(ix)] >> 24) != 0;
}

void AmuletItem::PlacePicture() {
    mPicture.mCentred = true;
    mPicture.mX = float(mX);
    mPicture.mY = float(mY);
}

AmuletModel::AmuletModel() {
    mStoneFade = ValueFader{0.0f, 255.0f, 5.1f, false};
    mJewelFade = ValueFader{0.0f, 127.0f, 2.54f, false};
}

AmuletModel::~AmuletModel() {
    // Every jewel and stone is pushed into mItems exactly once; mJewels and the jewels' lists only
    // borrow.
    for (AmuletItem* item : mItems) delete item;
}

void AmuletModel::Load(int x, int y, const std::string& path, TreeGameListener* listener) {
    mComplete = 0;
    mListener = listener;
    XMLParser parser;
    if (!parser.OpenFile(path)) return;
    mAmuletX = x;
    mAmuletY = y;
    ReadLayout(parser);
}

void AmuletModel::ReadLayout(XMLParser& parser) {
    AmuletItem* jewel = nullptr;
    AmuletItem* stone = nullptr;
    int skippedJewels = 0;  // Jewel elements opened inside a jewel
    int skippedStones = 0;  // Stone elements opened inside a stone or outside a jewel

    // A stone joins mItems when it closes and a jewel when it closes, so in file order each jewel
    // follows its own stones in mItems.
    auto finishStone = [&]() {
        jewel->mStones.push_back(stone);
        mItems.push_back(stone);
        stone = nullptr;
    };
    auto finishJewel = [&]() {
        // Sockets are sized at the jewel's end, so Place elements after its stones are counted;
        // all start empty.
        jewel->mSockets.assign(jewel->mPlaces.size(), nullptr);
        mJewels.push_back(jewel);
        mItems.push_back(jewel);
        jewel = nullptr;
    };

    XMLElement e;
    while (parser.NextElement(&e)) {
        if (e.kind == XMLElement::START) {
            if (e.value == "Jewel") {
                // Nested Jewel elements are counted so their end tags do not close the outer
                // jewel; Place elements inside them still join whichever stone or jewel is open.
                if (jewel != nullptr) {
                    skippedJewels++;
                    continue;
                }
                jewel = new AmuletItem();
                jewel->mKind = AmuletItem::kJewel;
                jewel->mX = jewel->mHomeX = ReadCoordinate(e, "X");
                jewel->mY = jewel->mHomeY = ReadCoordinate(e, "Y");
                // A jewel can be picked up only when Removable is absent or empty.
                jewel->mPickable = ReadText(e, "Removable").empty();
                jewel->mImageName = ReadText(e, "Image");
            } else if (e.value == "Stone") {
                // Stones outside a jewel or inside another stone are counted and skipped the same
                // way.
                if (jewel == nullptr || stone != nullptr) {
                    skippedStones++;
                    continue;
                }
                stone = new AmuletItem();
                stone->mKind = AmuletItem::kStone;
                stone->mOwner = jewel;
                stone->mX = stone->mHomeX = ReadCoordinate(e, "X");
                stone->mY = stone->mHomeY = ReadCoordinate(e, "Y");
                stone->mImageName = ReadText(e, "Image");
            } else if (e.value == "Place") {
                const AmuletPlace place{ReadCoordinate(e, "X"), ReadCoordinate(e, "Y")};
                if (stone != nullptr)
                    stone->mPlaces.push_back(place);
                else if (jewel != nullptr)
                    jewel->mPlaces.push_back(place);
            }
        } else if (e.kind == XMLElement::END) {
            if (e.value == "Stone") {
                if (skippedStones > 0)
                    skippedStones--;
                else if (stone != nullptr)
                    finishStone();
            } else if (e.value == "Jewel") {
                if (skippedJewels > 0)
                    skippedJewels--;
                else if (jewel != nullptr) {
                    if (stone != nullptr) finishStone();
                    finishJewel();
                }
            }
        }
    }
    // A file that breaks off keeps what it held: open elements count as closed.
    if (stone != nullptr) finishStone();
    if (jewel != nullptr) finishJewel();
}

void AmuletModel::LoadImages(const ImageSource& source) {
    for (AmuletItem* item : mItems) {
        const std::string path = std::string(kImageFolder) + item->mImageName;
        // With a source, the previous image is released first, and the result, which may be null,
        // is kept under the path.
        if (source) {
            item->mPicture.ReleaseImage();
            item->mPicture.mImage = source(path);
            // The picture owns what it was given under a name.
            item->mPicture.mImageName = path;
        } else {
            item->mPicture.LoadImage(path);
        }
        const MemoryImage* image = item->mPicture.mImage;
        const Rect& src = item->mPicture.mSourceRect;
        item->mWidth = src.mWidth > 0 ? src.mWidth : (image != nullptr ? image->GetWidth() : 0);
        item->mHeight = src.mHeight > 0 ? src.mHeight : (image != nullptr ? image->GetHeight() : 0);
        // Top-left becomes centre: X 40 and width 31 give mX 55. Each call adds the half size
        // again, so this belongs once after Load.
        item->mX += item->mWidth / 2;
        item->mY += item->mHeight / 2;
        item->mHomeX = item->mX;
        item->mHomeY = item->mY;
        item->PlacePicture();
        // The amulet's rectangle ends up as the centre and size of the last jewel in mItems, not
        // the x and y given to Load.
        if (item->IsJewel()) {
            mAmuletX = item->mX;
            mAmuletY = item->mY;
            mAmuletWidth = item->mWidth;
            mAmuletHeight = item->mHeight;
        }
    }
    for (AmuletItem* jewel : mJewels) jewel->mPicture.SetAlpha(127);
}

void AmuletModel::PickUp(int px, int py) {
    mDragged = nullptr;
    AmuletItem* candidate = nullptr;
    // The walk reaches the last-picked stone first, and a jewel before its own stones.
    for (auto it = mItems.rbegin(); it != mItems.rend(); ++it) {
        if ((*it)->mPickable && (*it)->HitTest(px, py)) {
            candidate = *it;
            break;
        }
    }
    if (candidate == nullptr) return;
    // A seated stone cannot be picked up again; a jewel can whenever it is pickable.
    if (!candidate->IsJewel() && candidate->mPlaced) return;
    mDragged = candidate;
    // The grab offset is from the centre, so Drag keeps the same point of the piece under the
    // pointer.
    candidate->mGrabX = px - candidate->mX;
    candidate->mGrabY = py - candidate->mY;
    if (mListener != nullptr) mListener->OnJewelSelected();
    if (candidate->IsJewel())
        MoveToEnd(mJewels, candidate);
    else
        MoveToEnd(mItems, candidate);
}

void AmuletModel::Drag(int px, int py) {
    if (mDragged == nullptr) return;
    const int x = px - mDragged->mGrabX;
    const int y = py - mDragged->mGrabY;
    if (mDragged->IsJewel()) {
        MoveJewel(mDragged, x, y);
        return;
    }
    mDragged->mX = x;
    mDragged->mY = y;
    mDragged->PlacePicture();
}

// A movable jewel carries its sockets, the stones sitting in them and the
// socket lists of its loose stones, so that what fits stays fitting.
void AmuletModel::MoveJewel(AmuletItem* jewel, int x, int y) {
    // Example: a drag by (10, -5) moves the jewel's sockets, every stone's allowed sockets and the
    // seated stones by (10, -5); loose stones stay put.
    const int dx = x - jewel->mX, dy = y - jewel->mY;
    jewel->mX = x;
    jewel->mY = y;
    jewel->PlacePicture();
    for (AmuletPlace& p : jewel->mPlaces) {
        p.x += dx;
        p.y += dy;
    }
    for (AmuletItem* stone : jewel->mStones) {
        for (AmuletPlace& p : stone->mPlaces) {
            p.x += dx;
            p.y += dy;
        }
        if (stone->mPlaced) {
            stone->mX += dx;
            stone->mY += dy;
            stone->PlacePicture();
        }
    }
}

void AmuletModel::Drop() {
    AmuletItem* piece = mDragged;
    mDragged = nullptr;
    // A dropped jewel stays where it was dragged; only stones snap or go home.
    if (piece == nullptr || piece->IsJewel()) return;
    AmuletItem* jewel = piece->mOwner;
    // The first socket of the owning jewel that is in the stone's list, still empty and around the
    // stone's centre wins. Example: a 30 x 20 stone fits socket (200, 100) with its centre in
    // 200..229 by 100..119 and is seated at (215, 110).
    for (size_t i = 0; jewel != nullptr && i < jewel->mPlaces.size(); i++) {
        const AmuletPlace& place = jewel->mPlaces[i];
        if (!HasPlace(piece->mPlaces, place)) continue;
        if (jewel->mSockets[i] != nullptr) continue;
        if (piece->mX < place.x || piece->mX >= place.x + piece->mWidth) continue;
        if (piece->mY < place.y || piece->mY >= place.y + piece->mHeight) continue;
        piece->mPlaced = true;
        jewel->mSockets[i] = piece;
        piece->mX = place.x + piece->mWidth / 2;
        piece->mY = place.y + piece->mHeight / 2;
        piece->PlacePicture();
        if (AllPlaced()) {
            mComplete = 1;
            if (mListener != nullptr) mListener->OnAmuletComplete();
        } else if (mListener != nullptr) {
            mListener->OnJewelPlaced();
        }
        return;
    }
    // No socket fits, so the stone goes back to the centre LoadImages recorded.
    piece->mX = piece->mHomeX;
    piece->mY = piece->mHomeY;
    piece->PlacePicture();
    if (mListener != nullptr) mListener->OnJewelReturned();
}

// True when there are no stones; only stones listed under a jewel in mJewels are checked.
bool AmuletModel::AllPlaced() const {
    for (const AmuletItem* jewel : mJewels)
        for (const AmuletItem* stone : jewel->mStones)
            if (!stone->mPlaced) return false;
    return true;
}

void AmuletModel::SnapAll() {
    for (AmuletItem* jewel : mJewels) {
        for (AmuletItem* stone : jewel->mStones) {
            // Every stone counts as seated even when it does not move, and mSockets is left as it
            // was, so several stones may end on the same first socket.
            stone->mPlaced = true;
            // A stone without a socket of its own stays where it lies.
            if (stone->mPlaces.empty()) continue;
            stone->mX = stone->mPlaces[0].x + stone->mWidth / 2;
            stone->mY = stone->mPlaces[0].y + stone->mHeight / 2;
            stone->PlacePicture();
        }
    }
    mComplete = 1;
    if (mListener != nullptr) mListener->OnAmuletComplete();
}

void AmuletModel::UpdateFade() {
    mStoneFade.Step();
    mJewelFade.Step();
    for (AmuletItem* item : mItems)
        item->mPicture.SetAlpha(float(int(item->IsJewel() ? mJewelFade.mValue : mStoneFade.mValue)));
}

void AmuletModel::StartFadeOut() {
    mStoneFade = ValueFader{255.0f, 0.0f, -255.0f / 350.0f, false};
    mJewelFade = ValueFader{127.0f, 0.0f, -127.0f / 350.0f, false};
}

void AmuletModel::Draw(Graphics* g) {
    // Each jewel is drawn before its stones, so stones lie over their own jewel and a later jewel
    // in mJewels covers earlier ones.
    for (AmuletItem* item : mItems) item->mDrawn = false;
    for (AmuletItem* jewel : mJewels) {
        jewel->mPicture.Draw(g, 255.0f);
        jewel->mDrawn = true;
        for (AmuletItem* stone : jewel->mStones) {
            if (stone == mDragged) continue;
            stone->mPicture.Draw(g, 255.0f);
            stone->mDrawn = true;
        }
    }
    for (AmuletItem* item : mItems) {
        if (item->mDrawn || item == mDragged) continue;
        item->mPicture.Draw(g, 255.0f);
    }
    // A dragged stone is drawn last, over everything; a dragged jewel draws in its place in
    // mJewels, which PickUp made the end.
    if (mDragged != nullptr && !mDragged->IsJewel()) mDragged->mPicture.Draw(g, 255.0f);
}

}  // namespace Kavo
