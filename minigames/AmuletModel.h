#pragma once
// The amulet game without its screen: the parts of the amulet (jewels) with
// their sockets, the loose stones that belong in them, picking up, dragging
// and dropping with the snap-into-a-socket rule, the completion test, the
// fades and the drawing. Layout file "data/jewels.xml":
//
//   <Jewel X=".." Y=".." Image=".." Removable="1">   top-left corner
//     <Place X=".." Y=".."/>                          a socket's top-left
//     <Stone X=".." Y=".." Image="..">
//       <Place X=".." Y=".."/>                        a socket it may take
//     </Stone>
//   </Jewel>
//
// Images are read from "images/minigames/tree/". Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "effects/BoardEffects.h"
#include "effects/Picture.h"

namespace Kavo {

class Graphics;
class MemoryImage;
class XMLParser;

// What the model tells its screen (the amulet screen plays a sound for each).
class TreeGameListener {
public:
    virtual ~TreeGameListener() = default;
    // A jewel or a stone was picked up.
    virtual void OnJewelSelected() = 0;
    // A stone went into a socket and others are still loose.
    virtual void OnJewelPlaced() = 0;
    // A dropped stone went back to where it started.
    virtual void OnJewelReturned() = 0;
    // The last stone went into its socket, or SnapAll ran.
    virtual void OnAmuletComplete() = 0;
};

struct AmuletPlace {
    int x = 0;
    int y = 0;
};

// A jewel (kind 1) or a stone (kind 0).
class AmuletItem {
public:
    static constexpr int kStone = 0;
    static constexpr int kJewel = 1;

    // Inside the piece's box and on a pixel of its image that is not fully
    // transparent.
    bool HitTest(int px, int py) const;
    // The picture centred on (x, y).
    void PlacePicture();
    bool IsJewel() const { return mKind == kJewel; }

    Picture mPicture;
    int mKind = kStone;
    int mX = 0, mY = 0;  // the centre once the images are loaded
    int mHomeX = 0, mHomeY = 0;
    int mGrabX = 0, mGrabY = 0;
    int mWidth = 0, mHeight = 0;
    std::string mImageName;
    bool mDrawn = false;
    AmuletItem* mOwner = nullptr;  // a stone's jewel
    bool mPickable = true;
    std::vector<AmuletItem*> mStones;   // a jewel's, in file order
    std::vector<AmuletItem*> mSockets;  // a jewel's: per place, the stone in it or null
    // A jewel's sockets; for a stone, the sockets of its jewel it may take.
    std::vector<AmuletPlace> mPlaces;
    bool mPlaced = false;  // a stone in a socket stays there
};

class AmuletModel {
public:
    // Where the images come from: a new image the piece owns, or null.
    using ImageSource = std::function<MemoryImage*(const std::string& path)>;
    static constexpr const char* kImageFolder = "images/minigames/tree/";

    AmuletModel();
    AmuletModel(const AmuletModel&) = delete;
    AmuletModel& operator=(const AmuletModel&) = delete;
    ~AmuletModel();

    // Reads the layout; a file that does not open leaves the model empty and
    // the amulet centre where it was.
    void Load(int x, int y, const std::string& path, TreeGameListener* listener);
    // Loads every piece's image (the application's image loading unless a
    // source is given) and turns the top-left positions into centres.
    void LoadImages(const ImageSource& source = nullptr);
    // A press of any button: ends a drag, then picks up what lies under the
    // point.
    void PickUp(int px, int py);
    void Drag(int px, int py);
    // The left button went up.
    void Drop();
    bool AllPlaced() const;
    // Every stone into the first socket of its own list (the screen's skip).
    void SnapAll();
    void UpdateFade();
    void StartFadeOut();
    void Draw(Graphics* g);

    int ItemCount() const { return int(mItems.size()); }

    AmuletItem* mDragged = nullptr;
    TreeGameListener* mListener = nullptr;
    std::vector<AmuletItem*> mJewels;  // a picked-up jewel moves to the end
    std::vector<AmuletItem*> mItems;   // owned; a picked-up stone moves to the end
    int mAmuletX = 0, mAmuletY = 0, mAmuletWidth = 0, mAmuletHeight = 0;
    ValueFader mStoneFade;
    ValueFader mJewelFade;
    int mComplete = 0;

private:
    void ReadLayout(XMLParser& parser);
    void MoveJewel(AmuletItem* jewel, int x, int y);
};

}  // namespace Kavo
