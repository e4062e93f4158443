#pragma once
// The UI tests' world: the application object (images, files), the sample
// data folder as the current folder, its "Init" resources taken, its terms
// and styles loaded, and a screen that records what its controls report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Common.h"
#include "app/KavoAppBase.h"
#include "game/BaseDialogWidget.h"
#include "game/ResourceIds.h"
#include "game/TermTable.h"
#include "graphics/MemoryImage.h"
#include "resources/ResourceManager.h"
#include "ui/UiLoader.h"
#include "ui/UiStyleRegistry.h"

namespace uitest {

using namespace Kavo;

class RecordingScreen : public BaseDialogWidget {
public:
    RecordingScreen() : BaseDialogWidget(1, false) {}
    void ButtonClicked(int id) override {
        mLog.push_back("button " + std::to_string(id));
        BaseDialogWidget::ButtonClicked(id);
    }
    void CheckboxChecked(int id, bool checked) override {
        mLog.push_back("check " + std::to_string(id) + " " + std::to_string(checked));
    }
    void SliderValueChanged(int id, double) override { mLog.push_back("slider " + std::to_string(id)); }
    std::vector<std::string> mLog;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        mOldDir = std::filesystem::current_path();
        std::filesystem::current_path(std::string(QUILLORY_TEST_DATA) + "/ui");
        ASSERT_TRUE(mApp.mResourceManager->ParseResourcesFile("properties\\resources.xml"));
        ASSERT_TRUE(mApp.mResourceManager->LoadResources("Init"));
        ASSERT_TRUE(TakeInitResources(*mApp.mResourceManager));
        ASSERT_TRUE(TermTable::Instance()->Load("termins.txt"));
        UiStyleRegistry::Global().Clear();
        UiStyleRegistry::Global().Load("ui\\interf.txt");
    }
    void TearDown() override {
        for (ResourceGroup g : {ResourceGroup::Init, ResourceGroup::TitleScreen, ResourceGroup::Game})
            ReleaseResourceGroup(g);
        UiStyleRegistry::Global().Clear();
        TermTable::Release();
        std::filesystem::current_path(mOldDir);
        std::error_code e;
        if (!mTemp.empty()) std::filesystem::remove_all(mTemp, e);
    }

    // A scratch folder removed after the test.
    std::string Temp() {
        if (mTemp.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "quillory_ui_XXXXXX").string();
            if (mkdtemp(pattern.data()) != nullptr) mTemp = pattern;
        }
        return mTemp;
    }
    // A description file with that text in the scratch folder; its path.
    std::string Describe(const std::string& text, const std::string& name = "screen.txt") {
        const std::string path = Temp() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Fills the "Game" slots with one picture so that the default check box
    // and slider pictures exist.
    void TakeGamePictures(int width, int height) {
        mGamePicture.Create(width, height);
        mGameManager = std::make_unique<ResourceManager>(nullptr);
        for (int id = 0; id < kResourceIdCount; ++id) {
            const ResourceIdEntry* e = ResourceIdInfo(id);
            if (e->mGroup != ResourceGroup::Game) continue;
            if (e->mKind == ResourceKind::Sound) {
                auto* res = new ResourceManager::SoundRes();
                res->mSoundId = 1;
                mGameManager->mSoundMap[e->mName] = res;
            } else {
                auto* res = new ResourceManager::ImageRes();
                res->mImage = &mGamePicture;
                mGameManager->mImageMap[e->mName] = res;
            }
        }
        ASSERT_TRUE(TakeGameResources(*mGameManager));
    }

    std::filesystem::path mOldDir;
    std::string mTemp;
    KavoAppBase mApp;
    MemoryImage mGamePicture;
    std::unique_ptr<ResourceManager> mGameManager;
};

}  // namespace uitest
