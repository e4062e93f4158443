#pragma once
// Helpers of the game-data tests: an application object that records its
// popups instead of showing them, a fresh data folder per test, and a byte
// builder for save files written field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/Common.h"
#include "game/GameApp.h"
#include "game/ScoreTable.h"
#include "game/UsersManager.h"
#include "platform/Registry.h"

namespace gametest {

namespace fs = std::filesystem;

class RecordingApp : public Kavo::GameApp {
public:
    void Popup(const std::string& text) override { mPopups.push_back(text); }
    std::vector<std::string> mPopups;
    // Message box 2 (a name refused) answered in place of the player.
    bool ShowMessageBox(int kind, const std::string& subject) override {
        mSubjects.push_back(subject);
        mBoxes.push_back(kind);
        return true;
    }
    std::vector<int> mBoxes;
    std::vector<std::string> mSubjects;
};

inline fs::path MakeTempDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("quillory_game_") + (info ? info->name() : "x") + "_";
    for (char& c : name)
        if (c == '/') c = '_';
    std::string pattern = (fs::temp_directory_path() / name).string() + "XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a folder " << pattern;
    return pattern;
}

inline std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stages of levels without content, for the progress checks.
inline void FillStages(Kavo::StageList& list, int stages, int levels) {
    list.mStages.clear();
    for (int s = 0; s < stages; s++) {
        auto stage = std::make_unique<Kavo::Stage>();
        for (int l = 0; l < levels; l++) stage->mLevels[0].push_back(std::make_unique<Kavo::LevelEntry>());
        list.mStages.push_back(std::move(stage));
    }
}

// A data folder of its own, the application that reads through it, and fresh
// players and scores; everything is dropped afterwards.
class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir();
        savedFolder = Kavo::GetAppDataFolder();
        Kavo::SetAppDataFolder(dir.string());
        plat::SetUserRegistryFile((dir / "registry.dat").string());  // deleted players' keys
        app = std::make_unique<RecordingApp>();
        // Two stages of three levels in both modes: the progress in the
        // test files lies inside them.
        for (Kavo::StageList* list : {&app->mAdventureStages, &app->mSimpleStages}) FillStages(*list, 2, 3);
        Kavo::UsersManager::Release();
        Kavo::ScoreTable::Release();
    }
    void TearDown() override {
        Kavo::UsersManager::Release();
        Kavo::ScoreTable::Release();
        app.reset();
        plat::SetUserRegistryFile("");
        Kavo::SetAppDataFolder(savedFolder);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Path(const std::string& leaf) const { return (dir / leaf).string(); }
    bool Exists(const std::string& leaf) const { return fs::exists(dir / leaf); }

    fs::path dir;
    std::string savedFolder;
    std::unique_ptr<RecordingApp> app;
};

// Little-endian fields one after another, with named marks for cutting.
struct Bytes {
    Bytes& I(int v) {
        for (int k = 0; k < 4; k++) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
        return *this;
    }
    Bytes& B(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& S(const std::string& s) {
        b.push_back(static_cast<uint8_t>(s.size() & 0xFF));
        b.push_back(static_cast<uint8_t>(s.size() >> 8));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& Raw(const std::vector<uint8_t>& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    Bytes& Mark(const std::string& name) {
        marks[name] = b.size();
        return *this;
    }
    std::vector<uint8_t> b;
    std::map<std::string, size_t> marks;
};

// A saved board: counts, the tiles' six bytes, then one step of two records.
inline std::vector<uint8_t> BoardBytes(int items = 2, int layers = 1, int rows = 2, int columns = 2) {
    Bytes f;
    f.I(items).I(layers).I(rows).I(columns);
    for (int t = 0; t < items; t++) f.B(1).B(uint8_t(t % 50)).B(0).B(uint8_t(t % 38)).B(0).B(0);
    f.I(1).B(2).B(0).B(3).B(1).B(1).B(3).B(1);
    return f.b;
}

// The fields of one mode record; lists of n entries. Marks "<mode>.<list>"
// stand at the first entry of each list.
inline void ModeRecord(Bytes& f, int mode, bool savedBoard, int n, const std::vector<uint8_t>& board) {
    const std::string m = std::to_string(mode) + ".";
    f.I(30 + mode).B(1).B(0).I(mode).I(5000 + mode).I(2).I(1).B(1).B(savedBoard ? 1 : 0).I(4200).B(1);
    f.I(7).I(2).I(1);
    f.I(n).Mark(m + "clothes");
    for (int i = 0; i < n; i++) f.S("dress" + std::to_string(i));
    f.I(n).Mark(m + "order");
    for (int i = 0; i < n; i++) f.I(i == 0 ? -1 : i);
    f.I(n).Mark(m + "garments");
    for (int i = 0; i < n; i++) f.I(10 + i);
    f.Mark(m + "minigames");
    for (int i = 0; i < 20; i++) f.B(uint8_t(i % 3));
    f.Mark(m + "tips");
    for (int i = 0; i < 22; i++) f.B(uint8_t(i % 2));
    f.I(n).Mark(m + "results");
    for (int i = 0; i < n; i++) f.I(i).I(900 + i).I(300 + i).B(uint8_t(i % 2));
    f.Mark(m + "end");
    if (savedBoard) f.Mark(m + "board").Raw(board);
}

// A whole player file: name, volumes 0.75 and 0.30, both mode records.
inline Bytes ProfileFile(const std::string& name, bool board0, bool board1, int n = 2,
                         const std::vector<uint8_t>& board = BoardBytes()) {
    Bytes f;
    f.S(name).Mark("volumes").I(75).I(30);
    ModeRecord(f, 0, board0, n, board);
    ModeRecord(f, 1, board1, n, board);
    return f;
}

inline Bytes UserList(const std::vector<std::string>& names, int current) {
    Bytes f;
    f.I(static_cast<int>(names.size())).I(current).Mark("names");
    for (const std::string& name : names) f.S(name);
    return f;
}

}  // namespace gametest
