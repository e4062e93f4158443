// Font descriptor files: statement reader, element parser, defines, every
// font command, then the image font built on them (layers chosen by point
// size and tags, scaled glyph images, kerned measuring and layered drawing),
// on an application whose layer images are made in memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/KavoAppBase.h"
#include "fuzz/FuzzTempFile.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/ImageFont.h"
#include "graphics/MemoryImage.h"

namespace {

class FuzzApp : public Kavo::KavoAppBase {
public:
    void Popup(const std::string&) override {}
    Kavo::DDImage* GetImage(const std::string& thePath, bool) override {
        if (thePath.find("missing") != std::string::npos) return nullptr;
        auto* img = new Kavo::DDImage(nullptr);
        img->Create(64, 16);
        uint32_t* bits = img->GetBits();
        for (int i = 0; i < 64 * 16; ++i) bits[i] = uint32_t(i * 0x01030507u) | 0x80000000u;
        img->BitsChanged();
        return img;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzApp* app = new FuzzApp();
    static const std::string path = FuzzTempPath("quillory_fuzz_font_", ".txt");
    if (!WriteFuzzInput(path, data, size)) return 0;
    {
        Kavo::ImageFont font(app, path);
        for (const auto& [name, value] : font.mFontData->mDefineMap)
            (void)Kavo::DescParser::ValueToText(value);
        const std::string text = "Ab, c'd \"e\"\x80\xff";
        (void)font.StringWidth(text);
        font.AddTag("shadow");
        Kavo::MemoryImage canvas(app);
        canvas.Create(64, 32);
        Kavo::Graphics g(&canvas);
        g.SetFont(&font);
        g.DrawString(text, 2, 20);
        Kavo::ImageFont copy(font);
        copy.SetScale(1.5);
        (void)g.DrawWordWrapped(text, 0, 10, 40);
        (void)copy.StringWidth(text);
    }
    app->PurgeSharedImages();
    std::remove(path.c_str());
    return 0;
}
