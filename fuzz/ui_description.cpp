// A UI description and a style file from untrusted bytes: the input up to its
// first NUL byte is read as "ui/interf.txt", the rest (or, without a NUL, the
// same text) as the screen's description. The screen is built with and
// without an owner and as a sliding panel (its section Main read too); every
// control and point is asked for by name and drawn, the panel flies.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzTempFile.h"
#include "app/KavoAppBase.h"
#include "game/BaseDialogWidget.h"
#include "game/FlyWidget.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/IniFile.h"
#include "ui/UiLoader.h"
#include "ui/UiStyleRegistry.h"
#include "widgets/Widget.h"
#include "widgets/WidgetHost.h"

namespace {

using namespace Kavo;

// Fonts whose glyphs are plain boxes, so the fuzzer spends no time in the
// system's font lookup.
class BlockFont : public Font {
public:
    BlockFont() {
        mAscent = 8;
        mHeight = 10;
    }
    int StringWidth(const std::string& text) override { return 5 * int(text.size() % 1000); }
    Font* Duplicate() override { return new BlockFont(*this); }
};

class BlockFontHost : public WidgetHost {
public:
    BlockFontHost() { SetWidgetHost(this); }
    Font* CreateSysFont(const std::string&, int, int, bool, bool, bool) override { return new BlockFont(); }
};

// Names of the description's sections, the way the loader keys them.
std::vector<std::string> SectionNames(const std::string& path) {
    IniFile_t file;
    file.Load(path, true);
    std::vector<std::string> names;
    for (const auto& section : file.sections) names.push_back(section.first);
    names.push_back("missing");
    return names;
}

void Exercise(UiLoader& ui, const std::vector<std::string>& names) {
    MemoryImage image;
    image.Create(64, 48);
    Graphics g(&image);
    for (const std::string& name : names) {
        (void)ui.GetPoint(name.c_str());
        Color colour;
        (void)ui.GetPointColor(name.c_str(), colour);
        if (Widget* w = ui.GetWidget(name.c_str())) {
            Graphics c(g);
            c.Translate(w->mX % 64, w->mY % 48);
            w->Draw(&c);
        }
    }
    ui.DrawLevelImages(&g, 0);
    ui.DrawLevelImages(&g, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KavoAppBase* app = new KavoAppBase();
    static BlockFontHost host;
    (void)app;
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(data, 0, size);
    const size_t styleSize = nul != nullptr ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
    const char* screenText = nul != nullptr ? text + styleSize + 1 : text;
    const size_t screenSize = nul != nullptr ? size - styleSize - 1 : size;

    const std::string stylePath = FuzzTempPath("ui_styles_", ".txt");
    const std::string screenPath = FuzzTempPath("ui_screen_", ".txt");
    if (!WriteFuzzInput(stylePath, data, styleSize) ||
        !WriteFuzzInput(screenPath, reinterpret_cast<const uint8_t*>(screenText), screenSize))
        return 0;
    UiStyleRegistry::Global().Clear();
    UiStyleRegistry::Global().Load(stylePath);
    const std::vector<std::string> names = SectionNames(screenPath);
    // A description beyond the loader's limit ends the game (UiDataError):
    // only the count is read, nothing is built.
    if (names.size() - 1 > size_t(UiLoader::kMaxSections)) {
        std::remove(stylePath.c_str());
        std::remove(screenPath.c_str());
        return 0;
    }
    {
        BaseDialogWidget owner(1, false);
        auto* ui = new UiLoader(screenPath, &owner);
        Exercise(*ui, names);
        // Controls kept by name but not added belong to the screen.
        std::vector<Widget*> kept;
        for (const auto& [name, widget] : ui->mWidgets)
            if (widget->mParent != &owner) kept.push_back(widget);
        delete ui;
        for (Widget* w : kept) delete w;
    }
    {
        UiLoader ui(screenPath, nullptr);
        Exercise(ui, names);
    }
    {
        auto* panel = new FlyWidget_t(screenPath, 0, false);
        Exercise(*panel->GetUiLoader(), names);
        for (int i = 0; i < 3; ++i) panel->Update();
        panel->ButtonClicked(1);
        for (int i = 0; i < 3; ++i) panel->Update();
        std::vector<Widget*> kept;
        for (const auto& [name, widget] : panel->GetUiLoader()->mWidgets)
            if (widget->mParent != panel) kept.push_back(widget);
        delete panel;
        for (Widget* w : kept) delete w;
    }
    app->PurgeSharedImages();
    std::remove(stylePath.c_str());
    std::remove(screenPath.c_str());
    return 0;
}
