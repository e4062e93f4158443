// Stage lists, the music list, the clothes catalogue with the dressed figure,
// and the persons.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <tuple>

#include "game/ClothesCatalogue.h"
#include "game/PersonCatalogue.h"
#include "game/StageList.h"
#include "graphics/Graphics.h"
#include "game/ResourceIds.h"
#include "graphics/MemoryImage.h"
#include "resources/ImageLib.h"
#include "resources/IniFile.h"
#include "tests/game/GameDataTestUtil.h"

using namespace gametest;
using namespace Kavo;

namespace {

const std::string kData = std::string(QUILLORY_TEST_DATA) + "/game/";

IniFile_t Parsed(const std::string& text) {
    IniFile_t file;
    file.Parse(text.data(), text.size(), true);
    return file;
}

std::vector<std::string> Layouts(const Stage& stage, int type) {
    std::vector<std::string> out;
    for (int i = 0; i < stage.GameCount(type); i++) out.push_back(stage.GetLevel(i, type)->mLayout);
    return out;
}

StageList Stages(const std::vector<int>& counts) {
    StageList list;
    for (int count : counts) {
        auto stage = std::make_unique<Stage>();
        for (int i = 0; i < count; i++) {
            stage->mLevels[0].push_back(std::make_unique<LevelEntry>());
            stage->mLevels[0].back()->mLayout = std::to_string(list.StageCount()) + "." + std::to_string(i);
        }
        list.mStages.push_back(std::move(stage));
    }
    return list;
}

}  // namespace

TEST(Stages, StageFileFields) {
    Stage s;
    s.Read(kData + "stages/forest.txt");
    EXPECT_EQ(s.mName, "StageForest");
    EXPECT_EQ(s.mBack, "forest");
    EXPECT_EQ(s.mPers, "Mira");
    EXPECT_EQ(s.mPersAppear, 2);
    EXPECT_EQ(s.mScoresForJewel, 150);
    EXPECT_EQ(s.mJewels, (std::vector<std::string>{"ruby", "emerald"}));
    EXPECT_EQ(s.mClothes, (std::vector<std::string>{"hat", "scarf"}));
    // "3,10; 5,11 ; 7": the part without two numbers names no game.
    ASSERT_EQ(s.mGames.size(), 2u);
    EXPECT_EQ(s.MiniGameAfter(2), 10);
    EXPECT_EQ(s.MiniGameAfter(4), 11);
    EXPECT_EQ(s.MiniGameAfter(3), -1);
    EXPECT_EQ(s.MiniGameAfter(6), -1);
    // Levels 2 and 4 with the dialogs A and B.
    EXPECT_TRUE(s.HasDialogBefore(1));
    EXPECT_FALSE(s.HasDialogBefore(2));
    EXPECT_EQ(s.DialogFileFor(3), "data/dialogs/B.txt");
    EXPECT_EQ(s.DialogNameFor(1), "A");
    EXPECT_EQ(s.DialogFileFor(0), "");
    // Sections containing "Level" (letter case respected), in name order.
    EXPECT_EQ(Layouts(s, 0), (std::vector<std::string>{"turtle.lay", "ten.lay", "two.lay"}));
    const LevelEntry* first = s.GetLevel(0, 0);
    EXPECT_EQ(first->mName, "First");
    EXPECT_EQ(first->mTime, 12);
    EXPECT_EQ(first->mType, 2);  // played one-layer, still in list 0
    EXPECT_EQ(s.GameCount(2), 0);
    EXPECT_EQ(s.GameCount(7), 3);
    const LevelEntry* ten = s.GetLevel(1, 0);
    EXPECT_EQ(ten->mClothesCount, 3);
    EXPECT_EQ(ten->mBonusCount, 5);
    EXPECT_EQ(ten->mTime, 20);
    EXPECT_EQ(s.GetLevel(2, 0)->mClothesCount, 4);
    EXPECT_EQ(s.GetLevel(3, 0), nullptr);
    EXPECT_EQ(s.GetLevel(-1, 0), nullptr);
}

TEST(Stages, UnreadableFilesGiveEmptyStagesAndLists) {
    Stage s;
    s.Read(kData + "stages/missing.txt");
    EXPECT_EQ(s.GameCount(0), 0);
    EXPECT_EQ(s.mPersAppear, 0);
    EXPECT_EQ(s.mScoresForJewel, 100);
    EXPECT_EQ(s.mName, "");

    IniFile_t levels = Parsed("[Main]\nLevels=x, 3\n");
    Stage t;
    t.Read(levels);
    EXPECT_EQ(t.mDialogLevels, (std::vector<int>{-1, 2}));

    StageList none;
    none.Load(kData + "stages/missing.txt");
    EXPECT_EQ(none.StageCount(), 0);
}

// The list names its stage files by key; the key names mean nothing and the
// order is that of the names, letter case ignored.
TEST(Stages, ListReadsItsStageFilesInKeyOrder) {
    const fs::path dir = MakeTempDir();
    const std::string forest = kData + "stages/forest.txt";
    {
        std::ofstream out(dir / "stages.txt");
        out << "[Stages]\nb=" << forest << "\nA=" << (dir / "missing.txt").string() << "\nc=" << forest << "\n";
    }
    StageList list;
    list.Load((dir / "stages.txt").string());
    ASSERT_EQ(list.StageCount(), 3);
    EXPECT_EQ(list.GetStage(0)->GameCount(0), 0);
    EXPECT_EQ(list.GetStage(1)->mName, "StageForest");
    EXPECT_EQ(list.TotalLevels(), 6);
    fs::remove_all(dir);
}

// A list naming one stage file many times, in several spellings the file
// layer takes for the same file: every entry gets a stage of its own, equal
// in every field to the file read alone, and the file is read once (the
// bytes this process reads stay far below what a read per entry takes).
TEST(Stages, AFileNamedByManyEntriesIsReadOnce) {
    const fs::path dir = MakeTempDir();
    std::ifstream forest(kData + "stages/forest.txt");
    std::string text{std::istreambuf_iterator<char>(forest), std::istreambuf_iterator<char>()};
    text += "\n[Unused]\n";
    for (int i = 0; text.size() < 100000; ++i) text += "Key" + std::to_string(i) + "=1\n";
    std::ofstream(dir / "stage.txt") << text;
    const std::string spellings[] = {(dir / "stage.txt").string(), dir.string() + "//stage.txt",
                                     (dir / "STAGE.TXT").string()};
    constexpr int kEntries = 200;
    {
        std::ofstream list(dir / "stages.txt");
        list << "[Stages]\n";
        for (int i = 0; i < kEntries; ++i) list << "S" << 1000 + i << "=" << spellings[i % 3] << "\n";
    }
    Stage alone;
    ASSERT_TRUE(alone.Read((dir / "stage.txt").string()));
    ASSERT_EQ(alone.mName, "StageForest");

    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        std::string name;
        long long value = 0;
        while (io >> name >> value)
            if (name == "rchar:") return value;
        ADD_FAILURE() << "no /proc/self/io";
        return 0LL;
    };
    const long long before = bytesRead();
    StageList list;
    ASSERT_TRUE(list.Load((dir / "stages.txt").string())) << list.mLoadError;
    const long long read = bytesRead() - before;
    EXPECT_LT(read, 3 * static_cast<long long>(text.size())) << "a file of " << text.size() << " bytes";

    ASSERT_EQ(list.StageCount(), kEntries);
    std::set<const LevelEntry*> levels;
    for (int i = 0; i < kEntries; ++i) {
        const Stage& s = *list.GetStage(i);
        EXPECT_EQ(s.mName, alone.mName) << i;
        EXPECT_EQ(s.mBack, alone.mBack) << i;
        EXPECT_EQ(s.mPers, alone.mPers) << i;
        EXPECT_EQ(s.mPersAppear, alone.mPersAppear) << i;
        EXPECT_EQ(s.mScoresForJewel, alone.mScoresForJewel) << i;
        EXPECT_EQ(s.mClothes, alone.mClothes) << i;
        EXPECT_EQ(s.mJewels, alone.mJewels) << i;
        EXPECT_EQ(s.mDialogLevels, alone.mDialogLevels) << i;
        EXPECT_EQ(s.mDialogNames, alone.mDialogNames) << i;
        EXPECT_EQ(s.mDialogFiles, alone.mDialogFiles) << i;
        ASSERT_EQ(s.mGames.size(), alone.mGames.size()) << i;
        for (size_t g = 0; g < s.mGames.size(); ++g) {
            EXPECT_EQ(s.mGames[g].mLevel, alone.mGames[g].mLevel) << i;
            EXPECT_EQ(s.mGames[g].mMiniGame, alone.mGames[g].mMiniGame) << i;
        }
        for (int type = 0; type < 3; ++type) {
            ASSERT_EQ(s.GameCount(type), alone.GameCount(type)) << i;
            // Each stage's levels are its own.
            for (int l = 0; l < s.GameCount(type); ++l) {
                const LevelEntry& a = *s.GetLevel(l, type);
                const LevelEntry& b = *alone.GetLevel(l, type);
                EXPECT_TRUE(levels.insert(&a).second) << i;
                EXPECT_EQ(std::tie(a.mName, a.mLayout, a.mClothesCount, a.mBonusCount, a.mType, a.mTime),
                          std::tie(b.mName, b.mLayout, b.mClothesCount, b.mBonusCount, b.mType, b.mTime))
                    << i;
            }
        }
    }
    fs::remove_all(dir);
}

// Every count a stage list or a stage file gives, and a stage file's size,
// is held to its limit: a generated file just at the limit is read whole, one beyond it is refused
// before it grows, with a reason naming the file and the limit.
TEST(Stages, CountsAreHeldToTheirLimits) {
    const fs::path dir = MakeTempDir();
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    auto parts = [](int n, const char* part, const char* separator) {
        std::string out;
        for (int i = 0; i < n; ++i) out += (i ? separator : "") + std::string(part) + std::to_string(i + 1);
        return out;
    };
    const std::string small = write("small.txt", "[Main]\nName=S\n[Level1]\nLayout=a.lay\n");
    const std::string bigHead = "[Main]\nName=Big\n[Level1]\nLayout=";
    const struct {
        const char* what;  // in the reason
        int limit;
        // The stage list for a count: the list itself, or one stage file
        // whose count is the one checked.
        std::function<std::string(int)> list;
        // Whether the list at the limit was read whole; by default one of
        // the counts read is the limit.
        std::function<bool(const StageList&)> readWhole = nullptr;
    } cases[] = {
        {"stages", StageList::kMaxStages,
         [&](int n) {
             std::string text = "[Stages]\n";
             for (int i = 0; i < n; ++i) text += "S" + std::to_string(100000 + i) + "=" + small + "\n";
             return text;
         }},
        {"level sections", Stage::kMaxLevels,
         [&](int n) {
             std::string text = "[Main]\nName=Big\n";
             for (int i = 0; i < n; ++i) text += "[Level" + std::to_string(i) + "]\nLayout=a.lay\n";
             return "[Stages]\nS1=" + write("stage.txt", text) + "\n";
         }},
        {"\"Games\" parts", Stage::kMaxListParts,
         [&](int n) { return "[Stages]\nS1=" + write("stage.txt", "[Main]\nGames=" + parts(n, "1,", ";")) + "\n"; }},
        {"\"Levels\" parts", Stage::kMaxListParts,
         [&](int n) { return "[Stages]\nS1=" + write("stage.txt", "[Main]\nLevels=" + parts(n, "", ",")) + "\n"; }},
        {"\"Dialogs\" parts", Stage::kMaxListParts,
         [&](int n) { return "[Stages]\nS1=" + write("stage.txt", "[Main]\nDialogs=" + parts(n, "d", ",")) + "\n"; }},
        {"\"Jewels\" parts", Stage::kMaxListParts,
         [&](int n) { return "[Stages]\nS1=" + write("stage.txt", "[Main]\nJewels=" + parts(n, "j", ",")) + "\n"; }},
        {"\"Clothes\" parts", Stage::kMaxListParts,
         [&](int n) { return "[Stages]\nS1=" + write("stage.txt", "[Main]\nClothes=" + parts(n, "c", ",")) + "\n"; }},
        // A file of n bytes whose last line is the layout of its one level.
        {"bytes", int(Stage::kMaxFileBytes),
         [&](int n) {
             return "[Stages]\nS1=" + write("stage.txt", bigHead + std::string(n - bigHead.size() - 1, 'a') + "\n") +
                    "\n";
         },
         [&](const StageList& list) {
             const LevelEntry* level = list.LevelAt(0);
             return level != nullptr && bigHead.size() + level->mLayout.size() + 1 == size_t(Stage::kMaxFileBytes);
         }},
    };
    for (const auto& c : cases) {
        const std::string listPath = write("stages.txt", c.list(c.limit));
        StageList atLimit;
        EXPECT_TRUE(atLimit.Load(listPath)) << c.what << ": " << atLimit.mLoadError;
        EXPECT_EQ(atLimit.mLoadError, "") << c.what;
        const Stage* first = atLimit.GetStage(0);
        ASSERT_NE(first, nullptr) << c.what;
        const size_t counts[] = {size_t(atLimit.StageCount()), size_t(first->GameCount(0)), first->mGames.size(),
                                 first->mDialogLevels.size(),  first->mDialogFiles.size(), first->mJewels.size(),
                                 first->mClothes.size()};
        if (c.readWhole) EXPECT_TRUE(c.readWhole(atLimit)) << c.what;
        else EXPECT_NE(std::find(std::begin(counts), std::end(counts), size_t(c.limit)), std::end(counts)) << c.what;

        write("stages.txt", c.list(c.limit + 1));
        StageList beyond;
        EXPECT_FALSE(beyond.Load(listPath)) << c.what;
        EXPECT_EQ(beyond.StageCount(), 0) << c.what;
        const std::string expected =
            std::to_string(c.limit + 1) + " " + c.what + ", at most " + std::to_string(c.limit);
        EXPECT_NE(beyond.mLoadError.find(expected), std::string::npos) << c.what << ": " << beyond.mLoadError;
        EXPECT_NE(beyond.mLoadError.find("Stage list \"" + listPath + "\""), std::string::npos) << beyond.mLoadError;
        if (std::string(c.what) != "stages")
            EXPECT_NE(beyond.mLoadError.find("stage file \"" + (dir / "stage.txt").string() + "\""), std::string::npos)
                << beyond.mLoadError;
    }
    fs::remove_all(dir);
}

// Three stages of 4, 5 and 6 levels.
TEST(Stages, RunningLevelNumbers) {
    StageList list = Stages({4, 5, 6});
    EXPECT_EQ(list.TotalLevels(), 15);
    EXPECT_EQ(list.LevelNumber(2, 1), 10);
    EXPECT_EQ(list.LevelNumber(5, 3), 15);  // beyond the list: the total
    EXPECT_EQ(list.StageAndLevelOf(10), std::make_pair(2, 1));
    EXPECT_EQ(list.StageAndLevelOf(4), std::make_pair(1, 0));
    EXPECT_EQ(list.LevelAt(14)->mLayout, "2.5");
    const int outside[] = {15, 99, -1, INT32_MIN};
    for (int n : outside) {
        EXPECT_EQ(list.LevelAt(n), nullptr) << n;
        EXPECT_EQ(list.StageAndLevelOf(n), std::make_pair(0, 0)) << n;
    }
    list.mGameType = 1;  // no level lists of type 1
    EXPECT_EQ(list.TotalLevels(), 0);
    EXPECT_EQ(list.LevelAt(0), nullptr);
}

TEST(Music, GroupsInSectionAndKeyOrder) {
    MusicList music;
    music.Load(kData + "music.txt");
    EXPECT_EQ(music.mGroups, (std::vector<std::vector<std::string>>{
                                 {"music/x"}, {"music/calm1", "music/calm2"}, {"music/fast1"}}));
    MusicList none;
    none.Load(kData + "missing.txt");
    EXPECT_TRUE(none.mGroups.empty());
}

TEST(Persons, FoundByExactNameOnly) {
    PersonCatalogue persons;
    persons.Load(kData + "Pers.txt");
    ASSERT_EQ(persons.mPersons.size(), 2u);
    const Person* mira = persons.Find("Mira");
    ASSERT_NE(mira, nullptr);
    EXPECT_EQ(mira->mPortraitPath, "images/pers/Mira");
    EXPECT_EQ(mira->mMapImagePath, "images/map/Mira");
    EXPECT_EQ(mira->mX, 700);
    EXPECT_EQ(mira->mY, 320);
    EXPECT_EQ(mira->mMapX, 410);
    EXPECT_EQ(mira->mMapY, 233);
    EXPECT_EQ(persons.Find("Tobin")->mMapY, 0);
    EXPECT_EQ(persons.Find("mira"), nullptr);
    EXPECT_EQ(persons.Find("Nobody"), nullptr);
}

TEST(Clothes, CatalogueFields) {
    ClothesCatalogue c;
    ASSERT_TRUE(c.Load(kData + "clothes.txt"));
    ASSERT_EQ(c.Count(), 5);
    EXPECT_EQ(c.mCategoryMaps.size(), 3u);
    const ClothesItem* blue = c.FindByName("bluedress");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(blue->mCategory, 1);
    EXPECT_TRUE(blue->mReplace);
    EXPECT_EQ(blue->mJewelCost, 25);
    EXPECT_EQ(blue->mZOrder, 5);
    EXPECT_EQ(blue->mImageName, "bluedress");
    EXPECT_EQ(blue->mIndex, 0);  // sections in name order
    EXPECT_EQ(c.ItemByIndex(blue->mIndex), blue);
    const ClothesItem* hat = c.FindByName("hat");
    EXPECT_EQ(hat->mTakesOff, (std::vector<std::string>{"ribbon", "crown"}));
    EXPECT_EQ(hat->mJewelCost, 20);
    EXPECT_FALSE(hat->mReplace);
    // "60,2;80,2,1": two positions, missing numbers 0.
    ASSERT_EQ(hat->mDrawCount, 2);
    EXPECT_FLOAT_EQ(hat->mDrawPositions[1].mX, 80.f);
    EXPECT_EQ(hat->mDrawPositions[1].mValues[0], 1);
    EXPECT_EQ(hat->mDrawPositions[1].mValues[3], 0);
    EXPECT_EQ(c.FindByName("Hat"), nullptr);
    EXPECT_EQ(c.ItemByIndex(5), nullptr);
    // Not in the catalogue gives 0, the same as the first garment.
    ClothesItem stranger;
    EXPECT_EQ(c.IndexOf(&stranger), 0);
    EXPECT_EQ(c.IndexOf(c.ItemByIndex(0)), 0);
    EXPECT_EQ(c.IndexOf(c.ItemByIndex(3)), 3);

    ClothesCatalogue none;
    EXPECT_FALSE(none.Load(kData + "missing.txt"));
    EXPECT_EQ(none.FindByName("hat"), nullptr);
    EXPECT_EQ(none.IndexOf(&stranger), 0);
}

// A lower-case "main" names the categories and is a garment as well; a
// catalogue without categories keeps its garments in category 0.
TEST(Clothes, LowerCaseMainAndNoCategories) {
    IniFile_t lower = Parsed("[main]\nA=head\n[cap]\nCategory=head\n");
    ClothesCatalogue c;
    ASSERT_TRUE(c.Load(lower));
    EXPECT_EQ(c.Count(), 2);
    EXPECT_NE(c.FindByName("main"), nullptr);
    EXPECT_NE(c.FindByName("cap"), nullptr);

    IniFile_t flat = Parsed("[cap]\nCategory=head\n[scarf]\n");
    ClothesCatalogue d;
    ASSERT_TRUE(d.Load(flat));
    EXPECT_EQ(d.FindByName("scarf")->mCategory, 0);
    EXPECT_NE(d.FindByName("cap"), nullptr);
}

TEST(Clothes, PuttingOnAndTakingOff) {
    ClothesCatalogue c;
    ASSERT_TRUE(c.Load(kData + "clothes.txt"));
    ClothesItem* girl = c.FindByName("girl");
    ClothesItem* blue = c.FindByName("bluedress");
    ClothesItem* red = c.FindByName("reddress");
    ClothesItem* hat = c.FindByName("hat");
    ClothesItem* ribbon = c.FindByName("ribbon");
    DressedGirl figure;
    EXPECT_FALSE(figure.PutOn(nullptr));
    EXPECT_TRUE(figure.PutOn(hat));
    EXPECT_TRUE(figure.PutOn(blue));
    EXPECT_TRUE(figure.PutOn(girl));
    EXPECT_TRUE(figure.PutOn(ribbon));  // no replace flag: the hat stays
    EXPECT_EQ(figure.mWorn, (std::vector<ClothesItem*>{girl, blue, ribbon, hat}));
    EXPECT_FALSE(figure.PutOn(ribbon));  // twice: nothing changes
    EXPECT_EQ(figure.mWorn.size(), 4u);
    EXPECT_TRUE(figure.PutOn(red));  // replaces the other dress of its category
    EXPECT_EQ(figure.mWorn, (std::vector<ClothesItem*>{girl, red, ribbon, hat}));
    figure.TakeOff(hat, true);
    EXPECT_TRUE(figure.PutOn(hat));  // its takes-off list removes the ribbon
    EXPECT_EQ(figure.mWorn, (std::vector<ClothesItem*>{girl, red, hat}));
    figure.TakeOff(blue, false);  // not worn: nothing
    EXPECT_EQ(figure.mWorn.size(), 3u);
    figure.Clear();
    EXPECT_TRUE(figure.mWorn.empty());
}

// A garment with three draw positions is drawn three times, at the figure's
// position plus each offset; one without an image is worn but not drawn.
TEST(Clothes, EveryDrawPositionIsDrawn) {
    RecordingApp app;
    MemoryImage dot(&app), target(&app);
    const std::vector<uint32_t> redPixels(4, 0xFFFF0000u), black(40 * 40, 0xFF000000u);
    dot.SetBits(redPixels.data(), 2, 2, true);
    target.SetBits(black.data(), 40, 40, true);

    IniFile_t file = Parsed("[star]\nDrawInfo=0,0,0,0,0,0;10,5,0,0,0,0;20,30\n[plain]\nDrawInfo=1,1\n");
    ClothesCatalogue c;
    ASSERT_TRUE(c.Load(file));
    c.FindByName("star")->mImage = &dot;
    DressedGirl figure;
    figure.mX = 3;
    figure.mY = 2;
    figure.PutOn(c.FindByName("star"));
    figure.PutOn(c.FindByName("plain"));
    Graphics g(&target);
    figure.Draw(&g);
    const uint32_t* bits = target.GetBits();
    int red = 0;
    for (int i = 0; i < 40 * 40; i++) red += (bits[i] & 0xFFFFFF) == 0xFF0000;
    EXPECT_EQ(red, 12);
    for (auto [x, y] : {std::pair{3, 2}, {13, 7}, {23, 32}}) {
        EXPECT_EQ(bits[y * 40 + x] & 0xFFFFFF, 0xFF0000u) << x << "," << y;
        EXPECT_EQ(bits[(y + 1) * 40 + x + 1] & 0xFFFFFF, 0xFF0000u) << x << "," << y;
    }
}

// The figure's effects are updated with it and drawn over its garments.
TEST(Clothes, FigureEffectsDrawOverTheGarments) {
    struct Square : DrawObject {
        int updates = 0;
        bool Update() override { return ++updates, false; }
        void Draw(Graphics* g) override {
            g->SetColor(Color(0, 0, 255));
            g->FillRect(0, 0, 2, 2);
        }
    };
    RecordingApp app;
    MemoryImage dot(&app), target(&app);
    const std::vector<uint32_t> redPixels(4, 0xFFFF0000u), black(10 * 10, 0xFF000000u);
    dot.SetBits(redPixels.data(), 2, 2, true);
    target.SetBits(black.data(), 10, 10, true);
    IniFile_t file = Parsed("[star]\nDrawInfo=0,0\n");
    ClothesCatalogue c;
    ASSERT_TRUE(c.Load(file));
    c.FindByName("star")->mImage = &dot;
    DressedGirl figure;
    figure.PutOn(c.FindByName("star"));
    auto* square = new Square;
    figure.mEffects.Add(square, 0);
    figure.Update();
    figure.Update();
    EXPECT_EQ(square->updates, 2);  // no delay: updated with every update of the figure
    Graphics g(&target);
    figure.Draw(&g);
    EXPECT_EQ(target.GetBits()[0] & 0xFFFFFF, 0x0000FFu);
}

// Garment images come from the resource table when the name is a resource
// name, else from "images/clothes/"; one that cannot be read leaves none.
TEST(Clothes, ImagesFromResourcesOrFiles) {
    RecordingApp app;
    const fs::path dir = MakeTempDir();
    fs::create_directories(dir / "images" / "clothes");
    {
        ImageLib::Image png;
        png.mWidth = png.mHeight = 2;
        png.mBits = new uint32_t[4]{0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u};
        ASSERT_TRUE(ImageLib::WritePngFile((dir / "images" / "clothes" / "dot.png").string(), png));
    }
    const fs::path cwd = fs::current_path();
    fs::current_path(dir);
    IniFile_t file = Parsed("[a]\nImageRoom=dot\n[b]\nImageRoom=missing\n[c]\nImageRoom=IMAGE_WINGS\n");
    ClothesCatalogue c;
    ASSERT_TRUE(c.Load(file));
    c.LoadImages();
    fs::current_path(cwd);
    ASSERT_NE(c.FindByName("a")->mImage, nullptr);
    EXPECT_EQ(c.FindByName("a")->mImage->GetWidth(), 2);
    EXPECT_EQ(c.FindByName("b")->mImage, nullptr);
    EXPECT_EQ(c.FindByName("c")->mImage, ResourceImageById(ResourceIdByName("IMAGE_WINGS")));
    fs::remove_all(dir);
}
