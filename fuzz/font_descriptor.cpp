// Font descriptor text: statement reader, element parser, defines and every
// font command, on an application whose layer images are made in memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/KavoAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"

namespace {

class FuzzApp : public Kavo::KavoAppBase {
public:
    void Popup(const std::string&) override {}
    Kavo::DDImage* GetImage(const std::string& thePath, bool) override {
        if (thePath.find("missing") != std::string::npos) return nullptr;
        auto* img = new Kavo::DDImage(nullptr);
        img->Create(64, 16);
        return img;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzApp* app = new FuzzApp();
    Kavo::FontData fd;
    fd.mApp = app;
    fd.mSourceFile = "fonts\\fuzz.txt";
    fd.mFontErrorHeader = "Font Descriptor Error in fonts\\fuzz.txt\r\n";
    fd.mInitialized =
        fd.LoadDescriptorText(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, value] : fd.mDefineMap) (void)Kavo::DescParser::ValueToText(value);
    return 0;
}
