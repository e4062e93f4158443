#pragma once
// Helpers of the adventure-screen tests: the test runs in a folder of its own
// holding the files the screen reads (copied from tests/data/game/ or written
// by the test), with an application object, a current player in adventure
// mode and no smooth updates.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game/GameApp.h"
#include "game/PlayerProfile.h"
#include "game/UsersManager.h"

namespace advtest {

namespace fs = std::filesystem;

inline const std::string kFixtures = std::string(QUILLORY_TEST_DATA) + "/game/";

class AdventureTest : public ::testing::Test {
protected:
    void SetUp() override {
        old = fs::current_path();
        char pattern[] = "/tmp/quillory-adventure-XXXXXX";
        dir = mkdtemp(pattern);
        fs::current_path(dir);
        app = std::make_unique<Kavo::GameApp>();
        app->mVSyncUpdates = false;
        Kavo::UsersManager::Release();
        auto* player = new Kavo::PlayerProfile();
        player->mName = "Anna";
        Kavo::UsersManager::Instance().AddUser(player);
        Kavo::UsersManager::Instance().mCurrentMode = 1;
        app->mGameMode = 1;
    }
    void TearDown() override {
        Kavo::UsersManager::Release();
        app.reset();
        fs::current_path(old);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Copies a fixture of tests/data/game/ to a path of the folder.
    void Copy(const std::string& fixture, const std::string& rel) {
        fs::create_directories((dir / rel).parent_path());
        fs::copy_file(kFixtures + fixture, dir / rel, fs::copy_options::overwrite_existing);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    Kavo::ModeProgress& Mode() { return *Kavo::UsersManager::Instance().CurrentMode(); }

    fs::path old, dir;
    std::unique_ptr<Kavo::GameApp> app;
};

}  // namespace advtest
