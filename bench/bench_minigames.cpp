// A frame of the hidden-object room: the 1024 x 768 background, 40 objects
// with soft alpha edges, the list panel with 12 names, one found object in
// flight (transformed drawing) and 100 sparkles, drawn through the drawing
// context into the display's back buffer; pixman composites the same
// pictures beside it (no text: pixman draws none).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/KavoAppBase.h"
#include "effects/Particle.h"
#include "effects/ResourceImages.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/rasteriser/Rasteriser.h"
#include "minigames/ISpy/EffectRemoveItem.h"
#include "minigames/ISpy/Item.h"
#include "minigames/ISpy/ItemNameList.h"
#include "minigames/ISpy/Room.h"
#include "minigames/ISpy/RoomCatalogue.h"
#include "platform/DisplayDevice.h"
#include "tools/FontGen.h"

namespace {

using namespace Kavo;

constexpr int kW = 1024, kH = 768;
constexpr int kItems = 40, kItemSize = 56;
constexpr int kPanelW = 900, kPanelH = 110;
constexpr int kSparkles = 100, kSparkleSize = 24;
// Only its address is used, passed to InitDisplay.
int gWindow = 0;

// A w x h picture: a colour gradient, alpha fading to 0 over `edge` pixels.
std::vector<uint32_t> MakeBits(int w, int h, int edge, uint32_t tint) {
    std::vector<uint32_t> bits(size_t(w) * size_t(h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // d is the distance to the nearest edge, and alpha rises linearly over edge pixels.
            // With edge 12, a pixel 3 in gets 3 * 255 / 12 = 63; edge 0 makes the picture fully
            // opaque.
            int d = std::min(std::min(x, y), std::min(w - 1 - x, h - 1 - y));
            uint32_t a = edge == 0 || d >= edge ? 255 : uint32_t(d * 255 / edge);
            // The tint's low 24 bits are XORed with an x and y pattern to make the gradient; the
            // alpha byte comes only from the ramp.
            bits[size_t(y) * size_t(w) + size_t(x)] = (a << 24) | ((tint & 0xFFFFFF) ^ uint32_t((x * 3) << 8 | y * 2));
        }
    return bits;
}

std::unique_ptr<MemoryImage> MakeImage(const std::vector<uint32_t>& bits, int w, int h) {
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(bits.data(), w, h);
    return image;
}

// Ten objects per row, 98 pixels apart, with rows 150 apart: object 23 sits at (20 + 3 * 98, 40 +
// 2 * 150) = (314, 340).
void ItemPos(int i, int& x, int& y) {
    x = 20 + (i % 10) * 98;
    y = 40 + (i / 10) * 150;
}

// The game's kind of font (a generated glyph strip), served as the layer image
// to every image the bench's application loads.
class StripApp : public KavoAppBase {
public:
    const fontgen::Strip* mStrip = nullptr;
    void Popup(const std::string&) override {}
    // Returns nullptr unless mStrip is set. Otherwise it returns a new DDImage holding a copy of
    // the strip, whatever name is asked for.
    DDImage* GetImage(const std::string&, bool) override {
        if (mStrip == nullptr) return nullptr;
        auto* img = new DDImage(nullptr);
        img->Create(mStrip->mWidth, mStrip->mHeight);
        std::copy(mStrip->mPixels.begin(), mStrip->mPixels.end(), img->GetBits());
        img->BitsChanged();
        return img;
    }
};

// Fills the caller's result with the generated strip and writes the descriptor to a temporary file
// for the ImageFont constructor. It then deletes the file and clears mStrip, so later image
// requests through the app get nullptr.
std::unique_ptr<ImageFont> MakeFont(StripApp& app, fontgen::Result& generated) {
    fontgen::Options opt;
    opt.mName = "bench";
    generated = fontgen::Generate(opt);
    app.mStrip = &generated.mMain;
    const std::string path = (std::filesystem::temp_directory_path() / "quillory_bench_room_font.txt").string();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(generated.mDescriptor.data(), 1, generated.mDescriptor.size(), f);
        std::fclose(f);
    }
    auto font = std::make_unique<ImageFont>(&app, path);
    std::remove(path.c_str());
    app.mStrip = nullptr;
    return font;
}

MemoryImage* gSparkle = nullptr;
// Resolves only IMAGE_SPARKLE, to whatever gSparkle points at; any other name gets nullptr.
MemoryImage* SparkleLookup(const std::string& name) { return name == "IMAGE_SPARKLE" ? gSparkle : nullptr; }

struct Scene {
    StripApp app;
    fontgen::Result generated;
    std::unique_ptr<DDInterface> display;
    std::unique_ptr<MemoryImage> background, panelImage, sparkle;
    RoomDefinition definition;
    Room_t room;
    Picture panel;
    ItemNameList names;
    std::unique_ptr<ImageFont> font;
    std::unique_ptr<EffectRemoveItem> flight;

    Scene() {
        InitTriangleFuncTable();
        // The display config is reset and sized 1024 x 768 before the DDInterface is created and
        // InitDisplay is called.
        plat::ResetDisplayConfig();
        plat::GetDisplayConfig().mDesktopWidth = kW;
        plat::GetDisplayConfig().mDesktopHeight = kH;
        display = std::make_unique<DDInterface>(nullptr);
        display->mSettings.mWidth = kW;
        display->mSettings.mHeight = kH;
        display->InitDisplay(&gWindow, true);

        background = MakeImage(MakeBits(kW, kH, 0, 0xFF6A8C7A), kW, kH);
        room.mBackground = background.release();  // the room owns it
        room.mDefinition = &definition;
        for (int i = 0; i < kItems; i++) {
            auto* item = new Item_t();
            item->mName = "item" + std::to_string(i);
            int x, y;
            ItemPos(i, x, y);
            item->SetPosition(x, y);
            item->mImage = MakeImage(MakeBits(kItemSize, kItemSize, 12, 0xFFE0745A + uint32_t(i) * 0x1020), kItemSize,
                                     kItemSize).release();
            item->mImageRect = Rect(x, y, kItemSize, kItemSize);
            // Only the first 12 objects are in the set, one for each name on the list panel.
            item->mInSet = i < 12;
            item->mFindable = true;
            room.mItems.mItems.push_back(item);
            room.mItems.mDrawOrder.push_back(item);
        }
        panelImage = MakeImage(MakeBits(kPanelW, kPanelH, 6, 0xFFFBF4E2), kPanelW, kPanelH);
        panel.SetImage(panelImage.get());
        panel.mX = 62;
        panel.mY = 652;
        // The font must exist before names.mFont is taken from it.
        font = MakeFont(app, generated);
        names.mFont = font.get();
        names.mColor = Color(0x24, 0x32, 0x3F);
        std::vector<std::string> listed;
        // listed goes through room.SetNames before Layout reads it, so these two calls must stay
        // in this order.
        room.SetNames(listed);
        names.Layout(77, 662, 870, 90, 2, 6, listed);

        sparkle = MakeImage(MakeBits(kSparkleSize, kSparkleSize, 10, 0xFFFFF3C4), kSparkleSize, kSparkleSize);
        // gSparkle is set before the lookup is installed, so the first IMAGE_SPARKLE request
        // already finds it; the Scene's sparkle member keeps that image alive.
        gSparkle = sparkle.get();
        SetResourceImageLookup(SparkleLookup);
        // The first object in flight, half way, with its trail.
        Item_t* found = room.mItems.mItems[0];
        // Marking object 0 found keeps it out of the object pass in BM_RoomFramePart and out of
        // the pixman loop, which starts at 1.
        found->mFound = true;
        flight = std::make_unique<EffectRemoveItem>(found, 512, 704, nullptr);
        flight->mPhase = EffectRemoveItem::PHASE_FLIGHT;
        for (int i = 0; i < 35; i++) flight->UpdateF(1.0f);
        // Tops the sparkles up to kSparkles: if the 35 flight steps left 20, another 80 are
        // spawned.
        flight->SpawnSparkles(flight->mX, flight->mY, kSparkles - int(flight->mSparkles.size()));
    }
};

void BM_RoomFrame(benchmark::State& state) {
    // The scene is built inside the benchmark function before the timed loop, so each run of this
    // function starts from a fresh scene.
    Scene scene;
    Graphics g(scene.display->GetScreenImage());
    for (auto _ : state) {
        // Drawn back to front: the room first, then the panel, the names and the flying object
        // with its trail on top.
        scene.room.Draw(&g);
        scene.panel.Draw(&g, 255.0f);
        scene.names.Draw(&g);
        scene.flight->Draw(&g);
        benchmark::ClobberMemory();
    }
    state.counters["sparkles"] = double(scene.flight->mSparkles.size());
    // kIsRate divides the iteration count by the elapsed time, giving frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoomFrame)->Unit(benchmark::kMillisecond);

// One part of the frame alone: 0 background, 1 the 40 objects, 2 panel, 3 names,
// 4 the flying object, 5 the sparkles.
void BM_RoomFramePart(benchmark::State& state) {
    Scene scene;
    Graphics g(scene.display->GetScreenImage());
    Picture background;
    // A separate Picture over the room's background lets part 0 draw the background alone.
    background.SetImage(scene.room.mBackground);
    for (auto _ : state) {
        // DenseRange supplies 0 to 5; 5 falls to default and draws the sparkles.
        switch (state.range(0)) {
        case 0: background.Draw(&g, 255.0f); break;
        case 1:
            for (Item_t* item : scene.room.mItems.mDrawOrder)
                if (!item->mFound) item->Draw(&g);
            break;
        case 2: scene.panel.Draw(&g, 255.0f); break;
        case 3: scene.names.Draw(&g); break;
        case 4: g.DrawImageMatrix(scene.flight->mImage, scene.flight->mTransform, 0, 0); break;
        default:
            for (Particle* p : scene.flight->mSparkles) p->Draw(&g);
            break;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RoomFramePart)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

pixman_image_t* PixmanImage(std::vector<uint32_t>& bits, int w, int h) {
    // Premultiplies in place with truncating division, so 200 at alpha 128 gives 25600 / 255 =
    // 100. The vector goes on backing the returned image and must outlive it.
    for (uint32_t& p : bits) {  // pixman wants premultiplied colour
        const uint32_t a = p >> 24;
        auto c = [&](int sh) { return (((p >> sh) & 0xFF) * a / 255) << sh; };
        p = (a << 24) | c(16) | c(8) | c(0);
    }
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits.data(), w * 4);
}

// The same pictures composited by pixman: the background copied, the objects,
// the panel and the flying object blended, the sparkles added.
void BM_RoomFramePixman(benchmark::State& state) {
    std::vector<uint32_t> screen(size_t(kW) * kH, 0);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, kW, kH, screen.data(), kW * 4);
    std::vector<uint32_t> back = MakeBits(kW, kH, 0, 0xFF6A8C7A);
    std::vector<uint32_t> item = MakeBits(kItemSize, kItemSize, 12, 0xFFE0745A);
    std::vector<uint32_t> panel = MakeBits(kPanelW, kPanelH, 6, 0xFFFBF4E2);
    std::vector<uint32_t> spark = MakeBits(kSparkleSize, kSparkleSize, 10, 0xFFFFF3C4);
    pixman_image_t* backImage = PixmanImage(back, kW, kH);
    pixman_image_t* itemImage = PixmanImage(item, kItemSize, kItemSize);
    pixman_image_t* panelImage = PixmanImage(panel, kPanelW, kPanelH);
    pixman_image_t* sparkImage = PixmanImage(spark, kSparkleSize, kSparkleSize);
    for (auto _ : state) {
        // SRC copies the background over the whole screen, so nothing from the previous frame
        // remains.
        pixman_image_composite32(PIXMAN_OP_SRC, backImage, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        for (int i = 1; i < kItems; i++) {
            int x, y;
            ItemPos(i, x, y);
            pixman_image_composite32(PIXMAN_OP_OVER, itemImage, nullptr, dst, 0, 0, 0, 0, x, y, kItemSize, kItemSize);
        }
        pixman_image_composite32(PIXMAN_OP_OVER, panelImage, nullptr, dst, 0, 0, 0, 0, 62, 652, kPanelW, kPanelH);
        // The flying object is composited with no transform at (250, 380).
        pixman_image_composite32(PIXMAN_OP_OVER, itemImage, nullptr, dst, 0, 0, 0, 0, 250, 380, kItemSize, kItemSize);
        for (int i = 0; i < kSparkles; i++)
            pixman_image_composite32(PIXMAN_OP_ADD, sparkImage, nullptr, dst, 0, 0, 0, 0, 200 + (i * 37) % 100,
                                     330 + (i * 53) % 100, kSparkleSize, kSparkleSize);
        benchmark::DoNotOptimize(screen.data());
    }
    // The images are released here, before the vectors backing them are destroyed at function
    // exit.
    for (pixman_image_t* image : {backImage, itemImage, panelImage, sparkImage, dst}) pixman_image_unref(image);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RoomFramePixman)->Unit(benchmark::kMillisecond);

}  // namespace
