// Amulet layouts from untrusted bytes: read, given stand-in pieces, played by
// presses, drags and drops at every piece and socket, then snapped whole.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "minigames/AmuletModel.h"

namespace {

class Quiet : public Kavo::TreeGameListener {
public:
    void OnJewelSelected() override {}
    void OnJewelPlaced() override {}
    void OnJewelReturned() override {}
    void OnAmuletComplete() override {}
};

// Names of one letter load nothing, others a 12 x 8 piece with one clear pixel.
Kavo::MemoryImage* StandIn(const std::string& path) {
    if (path.size() <= 1 + std::string(Kavo::AmuletModel::kImageFolder).size()) return nullptr;
    auto* image = new Kavo::MemoryImage();
    std::vector<uint32_t> bits(12 * 8, 0xFF808080u);
    bits[0] = 0;
    image->SetBits(bits.data(), 12, 8, true);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzTempPath("quillory_fuzz_jewels_", ".xml");
    if (!WriteFuzzInput(path, data, size)) return 0;
    {
        Quiet listener;
        Kavo::AmuletModel model;
        model.Load(100, 100, path, &listener);
        model.LoadImages(StandIn);
        std::vector<Kavo::AmuletItem*> items = model.mItems;
        for (Kavo::AmuletItem* item : items) {
            model.PickUp(item->mX, item->mY);
            for (const Kavo::AmuletPlace& p : item->mPlaces) {
                model.Drag(p.x + 1, p.y + 1);
                model.Drop();
                model.PickUp(item->mX, item->mY);
            }
            model.Drag(item->mX + 3, item->mY - 3);
            model.Drop();
            model.UpdateFade();
        }
        Kavo::MemoryImage target;
        target.Create(64, 64);
        Kavo::Graphics g(&target);
        model.Draw(&g);
        model.SnapAll();
        model.StartFadeOut();
        model.UpdateFade();
        model.Draw(&g);
    }
    std::remove(path.c_str());
    return 0;
}
