// A room's XML item file from untrusted bytes: the items read, set up as a
// room whose one set names every item, given images, then clicked at every
// item's corners and centre, hinted and drawn.
#include <cstdint>
#include <string>

#include "FuzzTempFile.h"
#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"

namespace {

// Every image exists: its size follows the name, every other pixel clear.
class FuzzImageApp : public Kavo::KavoAppBase {
public:
    Kavo::DDImage* GetImage(const std::string& path, bool) override {
        const int w = 1 + int(path.size() % 13), h = 1 + int(path.size() % 7);
        auto* image = new Kavo::DDImage(nullptr);
        image->Create(w, h);
        uint32_t* bits = image->GetBits();
        for (int i = 0; i < w * h; i += 2) bits[i] = 0xFF808080u;
        image->BitsChanged();
        return image;
    }
};

class CountingListener : public Kavo::RoomListener {
public:
    void OnNothingFound() override { mNothing++; }
    void OnItemFound(Kavo::Item_t*, int) override { mFound++; }
    int mNothing = 0, mFound = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzImageApp* sApp = new FuzzImageApp();
    static const std::string sPath = FuzzTempPath("room_items", ".txt");
    static Kavo::MemoryImage* sTarget = [] {
        auto* image = new Kavo::MemoryImage();
        image->Create(48, 32);
        return image;
    }();
    (void)sApp;
    if (!WriteFuzzInput(sPath, data, size)) return 0;

    Kavo::RoomItems probe;
    probe.ReadItemsFile(sPath);
    std::string all;
    for (Kavo::Item_t* item : probe.mItems) all += item->mName + ",";

    Kavo::RoomDefinition definition;
    definition.mItemsPath = sPath;
    definition.mBackgroundPath = "back";
    definition.mSets = {all};
    Kavo::Room_t room;
    CountingListener listener;
    room.Setup(&definition, true);
    room.LoadImages();
    room.mListener = &listener;
    for (Kavo::Item_t* item : room.mItems.mItems) {
        const Kavo::Rect& r = item->mImageRect;
        room.Click(r.mX, r.mY);
        room.Click(r.mX + r.mWidth / 2, r.mY + r.mHeight / 2);
        room.Click(r.mX + r.mWidth - 1, r.mY + r.mHeight - 1);
        room.Click(r.mX + r.mWidth, r.mY + r.mHeight);
    }
    (void)room.PickHintItem();
    (void)room.RemainingCount();
    Kavo::Graphics g(sTarget);
    room.Refresh();
    room.Draw(&g);
    room.ReleaseImages();
    return 0;
}
