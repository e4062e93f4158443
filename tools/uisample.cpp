// uisample: shows one UI description on a screen, as the game builds its
// screens. It loads the data folder's resource manifest (group "Init"), its
// terms ("termins.txt") and styles ("ui/interf.txt"), builds the named
// description on a screen (level 0 pictures under the controls, level 1 over
// them) and prints every control event on stdout, one line each:
//
//   button press ID | button clicked ID | button enter ID | button leave ID
//   checkbox ID 0|1 | slider ID VALUE | list ID LINE CLICKS | list hilite ID OLD NEW
//   edit ID TEXT | dialog ID BUTTON | count finished VALUE
//
// (held buttons and pointer moves over buttons are not printed: they come
// every update). Esc or closing the window ends it.
//
//   uisample DATA_FOLDER DESCRIPTION        e.g. uisample tests/data/ui UI/sample.txt
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "game/BaseDialogWidget.h"
#include "game/NumberLabelWidget.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "platform/Process.h"
#include "platform/WinDefs.h"
#include "resources/ResourceManager.h"
#include "ui/UiLoader.h"
#include "ui/UiStyleRegistry.h"
#include "widgets/ListWidget.h"
#include "widgets/WidgetManager.h"
#include "graphics/rasteriser/Rasteriser.h"

namespace {

using namespace Kavo;

std::string gDataFolder;
std::string gDescription;

void Report(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class SampleScreen : public BaseDialogWidget, public NumberLabelListener {
public:
    SampleScreen() : BaseDialogWidget(1, false) { mWantsFocus = true; }
    ~SampleScreen() override { mUi.reset(); }

    void Build(const std::string& description) {
        mUi = std::make_unique<UiLoader>(description, this);
        if (auto* list = dynamic_cast<ListWidget*>(mUi->GetWidget("List")))
            for (const char* name : {"Ann", "Bert", "Clara", "Dmitri", "Eve", "Farid", "Greta", "Hugo"})
                list->AddLine(name, false);
        // A number label counts up to its target once shown.
        if (auto* score = dynamic_cast<NumberLabelWidget*>(mUi->GetWidget("Score"))) {
            score->mListener = this;
            score->mCurrentValue = 0;
            score->mTargetValue = 25000;
            score->mStep = 125;
        }
    }
    void OnCountFinished(NumberLabelWidget* label) override {
        // The label's text follows after this call: report the value.
        Report(StrFormat("count finished %d", int(label->mCurrentValue)));
    }

    void Update() override {
        BaseDialogWidget::Update();
        MarkDirty();  // the level pictures are redrawn with every frame
    }
    void Draw(Graphics* g) override {
        mUi->DrawLevelImages(g, 0);
        QueueOverlay(1);
    }
    void DrawOverlay(Graphics* g, int) override { mUi->DrawLevelImages(g, 1); }
    void KeyDown(int key) override {
        if (key == plat::VK_ESCAPE) gAppBase->Shutdown();
    }

    void ButtonPress(int id) override { Report(StrFormat("button press %d", id)); }
    void ButtonClicked(int id) override {
        Report(StrFormat("button clicked %d", id));
        BaseDialogWidget::ButtonClicked(id);
    }
    void ButtonMouseEnter(int id) override { Report(StrFormat("button enter %d", id)); }
    void ButtonMouseLeave(int id) override { Report(StrFormat("button leave %d", id)); }
    void CheckboxChecked(int id, bool checked) override {
        Report(StrFormat("checkbox %d %d", id, checked ? 1 : 0));
    }
    void SliderValueChanged(int id, double value) override { Report(StrFormat("slider %d %.2f", id, value)); }
    void ListClicked(int id, int line, int clicks) override {
        Report(StrFormat("list %d %d %d", id, line, clicks));
    }
    void ListHiliteChanged(int id, int oldLine, int newLine) override {
        Report(StrFormat("list hilite %d %d %d", id, oldLine, newLine));
    }
    void EditTextEntered(int id, const std::string& text) override {
        Report(StrFormat("edit %d %s", id, text.c_str()));
    }
    void DialogButtonClicked(int dialogId, int buttonId) override {
        Report(StrFormat("dialog %d %d", dialogId, buttonId));
    }

private:
    std::unique_ptr<UiLoader> mUi;
};

class UiSampleApp : public KavoAppBase {
public:
    UiSampleApp() {
        // Turned and scaled images go through the software triangle fillers,
        // which draw nothing until their table is filled.
        InitTriangleFuncTable();
        // Everything is read relative to the data folder, as the game reads
        // relative to its own.
        plat::SetCurrentFolder(gDataFolder);
        mCompanyName = "Halverno";
        mProdName = "UiSample";
        mRegKey = "UiSample";
        mProductVersion = "1.0";
        TermTable::Instance()->Load("termins.txt");
        mTitle = "UI Sample - " + TermTable::Instance()->GetText("GameName");
        mWidth = 640;
        mHeight = 480;
        mColorDepth = 32;
        mIsWindowed = true;
        mNoSoundNeeded = true;
        mAutoStartLoadingThread = false;
        mOnlyAllowOneCopyToRun = false;
    }
    ~UiSampleApp() override {
        if (mScreen != nullptr) mWidgetManager->RemoveWidget(mScreen);
        delete mScreen;
        ReleaseResourceGroup(ResourceGroup::Init);
        TermTable::Release();
    }

    // Init makes the program's folder current; the sample stays in its data folder.
    bool ChangeDirHook(const std::string&) override { return plat::SetCurrentFolder(gDataFolder); }

    void InitHook() override {
        LoadResourceManifest();
        if (!mResourceManager->LoadResources("Init") || !TakeInitResources(*mResourceManager))
            ShowResourceError(true);
        UiStyleRegistry::Global().Load("ui/interf.txt");
        mScreen = new SampleScreen();
        mScreen->Resize(0, 0, mWidth, mHeight);
        mScreen->Build(gDescription);
        mWidgetManager->AddWidget(mScreen);
        mWidgetManager->SetFocus(mScreen);
        Report("ready");
    }
    void Shutdown() override {
        if (!mShutdown && std::this_thread::get_id() == mPrimaryThreadId) Report("shutdown");
        KavoAppBase::Shutdown();
    }

private:
    SampleScreen* mScreen = nullptr;
};

KavoAppBase* Create() { return new UiSampleApp(); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uisample DATA_FOLDER DESCRIPTION\n");
        return 2;
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(argv[1], error);
    if (error || !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "uisample: %s is not a folder\n", argv[1]);
        return 2;
    }
    gDataFolder = folder.string();
    gDescription = argv[2];
    char* programOnly[] = {argv[0], nullptr};
    return KavoMain(1, programOnly, Create);
}
