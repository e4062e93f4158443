// The text data of the built content: every reference between the files
// resolves, the game's own readers take every file, and a damaged copy is
// reported naming the file that holds the fault.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ContentTestUtil.h"
#include "game/ClothesCatalogue.h"
#include "game/HelpPageBook.h"
#include "game/PageBook.h"
#include "game/StageList.h"
#include "game/TermTable.h"
#include "game/TipWidget.h"
#include "resources/IniFile.h"
#include "tools/ContentCheck.h"
#include "ui/UiLoader.h"
#include "ui/UiStyleRegistry.h"
#include "widgets/Dialog.h"

namespace {

using namespace contenttest;

std::string Describe(const std::vector<contentcheck::Problem>& problems) {
    std::string s;
    for (const auto& p : problems) s += p.file + ": " + p.what + "\n";
    return s;
}

TEST(ContentText, EveryReferenceResolves) {
    contentcheck::Checker checker(PakDir(), BuildDir());
    auto problems = checker.Run();
    EXPECT_TRUE(problems.empty()) << Describe(problems);
    // The format terms the screens pass numbers to.
    const auto& terms = checker.Terms();
    ASSERT_TRUE(terms.count("BestTime") && terms.count("LevelIndex") && terms.count("BestScore"));
    EXPECT_EQ(contentcheck::Conversions(terms.at("BestTime")), (std::map<char, int>{{'d', 2}}));
    EXPECT_EQ(contentcheck::Conversions(terms.at("LevelIndex")), (std::map<char, int>{{'d', 2}}));
    EXPECT_EQ(contentcheck::Conversions(terms.at("BestScore")), (std::map<char, int>{{'s', 1}}));
}

// The game's readers over the staged files: the term table answers every key
// the stages name, and both stage lists hold four stages of six levels.
class GameReaders : public TempDirTest {};

TEST_F(GameReaders, StagesAndTermsLoad) {
    fs::current_path(PakDir());
    Kavo::TermTable& terms = *Kavo::TermTable::Instance();
    ASSERT_TRUE(terms.Load("termins.txt"));
    // The screens format these with numbers; a wrong placeholder leaves the text unchanged.
    EXPECT_EQ(Kavo::FormatTerm(terms.GetText("BestTime"), {3, 7}), "Best time: 3:07");
    EXPECT_EQ(Kavo::FormatTerm(terms.GetText("LevelIndex"), {2, 5}), "Stage 2, level 5");
    EXPECT_EQ(Kavo::FormatTerm(terms.GetText("BestScore"), {std::string("1200")}), "Best level total: 1200");
    EXPECT_EQ(terms.GetText("GameName"), "Quillory");
    // Every numbered tip with a key shows a text, not its key.
    for (int tip = 0; tip < Kavo::TipWidget::kNoTip; ++tip) {
        const std::string key = Kavo::TipName(tip);
        if (key.empty()) continue;
        EXPECT_NE(terms.GetText(key), key) << "tip " << tip;
        EXPECT_FALSE(terms.GetText(key).empty()) << "tip " << tip;
    }
    for (const char* list : {"stages/stages.txt", "stages/stagessimple.txt"}) {
        Kavo::StageList stages;
        stages.Load(list);
        ASSERT_EQ(stages.StageCount(), 4) << list;
        EXPECT_EQ(stages.TotalLevels(), 24) << list;
        for (const auto& stage : stages.mStages) {
            EXPECT_NE(terms.GetText(stage->mName), stage->mName) << list << ": " << stage->mName;
            for (int i = 0; i < stage->GameCount(0); ++i) {
                const Kavo::LevelEntry* level = stage->GetLevel(i, 0);
                EXPECT_NE(terms.GetText(level->mName), level->mName) << list << ": " << level->mName;
                EXPECT_TRUE(fs::exists(PakDir() / "Layouts" / level->mLayout)) << level->mLayout;
            }
        }
    }
    Kavo::TermTable::Release();
}

// Every story page a stage shows before a level types its whole text and then
// holds it whole two seconds (200 ticks) before the show time ends, and a
// click during the typing, which jumps to the show time, still leaves the
// text two seconds: show time >= 5 ticks a letter + 200, hold time >= 200.
// The book is read by the game's own reader, its texts from the term table.
TEST_F(GameReaders, EveryStoryPageTypesItsTextThenHoldsItTwoSeconds) {
    fs::current_path(PakDir());
    Kavo::TermTable& terms = *Kavo::TermTable::Instance();
    ASSERT_TRUE(terms.Load("termins.txt"));
    const Kavo::PageBook::TipMaker tipMaker = Kavo::PageBook::sTipMaker;
    Kavo::PageBook::sTipMaker = nullptr;  // the texts only, no tip windows
    int items = 0;
    for (const char* list : {"stages/stages.txt", "stages/stagessimple.txt"}) {
        Kavo::StageList stages;
        stages.Load(list);
        for (const auto& stage : stages.mStages) {
            for (const std::string& file : stage->mDialogFiles) {
                ASSERT_TRUE(fs::exists(file)) << list << ": " << file;
                Kavo::PageBook book;
                book.Load(file, nullptr);
                EXPECT_GE(book.PageCount(), 1) << file;
                for (const auto& page : book.mPages) {
                    for (const Kavo::PageItem& item : page->mItems) {
                        const int letters = static_cast<int>(item.mText.size());
                        EXPECT_NE(item.mText, item.mKey) << file;
                        EXPECT_GE(item.mShowTime, 5 * letters + 200) << file << ": " << item.mKey << ", " << letters
                                                                     << " letters";
                        EXPECT_GE(item.mHoldTime, 200) << file << ": " << item.mKey;
                        ++items;
                    }
                }
            }
        }
    }
    Kavo::PageBook::sTipMaker = tipMaker;
    EXPECT_GT(items, 0);
    Kavo::TermTable::Release();
}

// The garments of the adventure come at a pace a first session reaches: the
// board wins the first garment of a stage whose cost equals the garment
// jewels gathered while its bar fills towards the first one not yet won, so a
// stage lists them in rising cost (else one is won while the bar shows
// another), each stage's first garment costs more than the jewels a stage can
// leave over (less than its last cost), and the first costs at most two
// levels' garment jewels.
TEST_F(GameReaders, GarmentsComeInRisingCostAndTheFirstWithinTwoLevels) {
    fs::current_path(PakDir());
    Kavo::ClothesCatalogue clothes;
    ASSERT_TRUE(clothes.Load("data/clothes.txt"));
    Kavo::StageList stages;
    stages.Load("stages/stages.txt");
    ASSERT_EQ(stages.StageCount(), 4);
    int leftOver = 0;
    for (const auto& stage : stages.mStages) {
        ASSERT_FALSE(stage->mClothes.empty()) << stage->mName;
        int last = 0;
        for (const std::string& name : stage->mClothes) {
            const Kavo::ClothesItem* item = clothes.FindByName(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_GE(item->mJewelCost, last) << stage->mName << ": " << name;
            if (&name == &stage->mClothes.front()) EXPECT_GT(item->mJewelCost, leftOver) << stage->mName;
            last = item->mJewelCost;
        }
        leftOver = last - 1;
    }
    Kavo::Stage& first = *stages.mStages.front();
    const int perLevel = first.GetLevel(0, 0)->mBonusCount;
    EXPECT_LE(clothes.FindByName(first.mClothes.front())->mJewelCost, 2 * perLevel);
}

// The board opens help page 15 + board kind, or 18 for a board with bonus
// tiles, as page p - 15 of the help book: the pages it opens for the swap
// and one-pair kinds carry the kind's own name as their title, and the
// fourth is about the bonus tiles.
TEST_F(GameReaders, TheHelpPageABoardOpensIsAboutItsKind) {
    fs::current_path(PakDir());
    Kavo::TermTable& terms = *Kavo::TermTable::Instance();
    ASSERT_TRUE(terms.Load("termins.txt"));
    Kavo::HelpPageBook book;
    book.Load("data/help.txt");
    ASSERT_GE(book.PageCount(), 4);
    auto title = [&](int page) {
        const auto& texts = book.mPages[size_t(page)]->mTexts;
        return texts.empty() ? std::string() : terms.GetText(texts[0].mKey);
    };
    EXPECT_EQ(title(1), terms.GetText("GameSwapColl"));
    EXPECT_EQ(title(2), terms.GetText("GameOneColl"));
    EXPECT_NE(title(3).find("onus"), std::string::npos) << title(3);
    Kavo::TermTable::Release();
}

// The style registry takes every style of ui/interf.txt, and every UI
// description loads with the game's loader, each control found by its name.
TEST_F(GameReaders, StylesAndUiFilesLoad) {
    fs::current_path(PakDir());
    IniFile_t styles;
    styles.Load("ui/interf.txt", true);
    ASSERT_FALSE(styles.sections.empty());
    Kavo::UiStyleRegistry registry;
    registry.Load("ui/interf.txt");
    for (auto& [name, sec] : styles.sections) EXPECT_NE(registry.Find(name), nullptr) << name;
    for (const auto& entry : fs::recursive_directory_iterator(PakDir() / "ui")) {
        const std::string rel = fs::relative(entry.path(), PakDir()).generic_string();
        if (!entry.is_regular_file() || rel == "ui/interf.txt") continue;
        IniFile_t ini;
        ini.Load(rel, true);
        Kavo::Dialog owner(nullptr, nullptr, 1, false, "", "", "", 0);
        Kavo::UiLoader loader(rel, &owner);
        for (auto& [name, sec] : ini.sections) {
            std::string type;
            sec.GetString("Type", "", type);
            if (type == "Image" || type == "Point" || type.empty()) continue;
            EXPECT_NE(loader.GetWidget(name.c_str()), nullptr) << rel << " [" << name << "]";
        }
        // Controls kept out of the owner (AddToWidget=0) belong to the panel
        // that reads the file, which frees them; here that is the test.
        for (auto& [name, sec] : ini.sections) {
            if (sec.GetInt("AddToWidget", 1) == 1) continue;
            Kavo::Widget* w = loader.GetWidget(name.c_str());
            if (w == nullptr || owner.HasWidget(w)) continue;
            loader.mWidgets.erase(name);
            delete w;
        }
    }
}

// A copy of the content with one fault: the check names the file at fault.
class DamagedCopy : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fs::copy(PakDir(), mDir / "pak", fs::copy_options::recursive);
        fs::create_directories(mDir / "loose");
        for (const char* sub : {"sounddescr", "sounds"})
            fs::copy(BuildDir() / sub, mDir / "loose" / sub, fs::copy_options::recursive);
        fs::copy(BuildDir() / "vhw.dat", mDir / "loose" / "vhw.dat");
    }
    void Replace(const fs::path& file, const std::string& from, const std::string& to) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " has no " << from;
        text.replace(at, from.size(), to);
        in.close();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    std::vector<contentcheck::Problem> Check() {
        return contentcheck::Checker(mDir / "pak", mDir / "loose").Run();
    }
};

TEST_F(DamagedCopy, EachFaultIsReportedAgainstItsFile) {
    struct Case {
        const char* file;  // relative to the copy
        const char* from;
        const char* to;
        const char* reported;  // the file the problem names
        const char* words;     // part of the message
    } cases[] = {
        {"pak/properties/resources.xml", "images/board/over.png", "images/board/gone.png",
         "properties/resources.xml", "images/board/gone.png"},
        {"pak/properties/resources.xml", "id=\"IMAGE_WINGS\"", "id=\"IMAGE_WING\"", "properties/resources.xml",
         "IMAGE_WINGS is missing"},
        {"pak/termins.txt", "BestTime=Best time: %d:%02d", "BestTime=Best time: %d", "termins.txt",
         "BestTime"},
        {"pak/termins.txt", "LevelIndex=", "LevelIndexX=", "termins.txt", "LevelIndex"},
        {"pak/ui/interf.txt", "Image=IMAGE_BUTTON_BOARD", "Image=IMAGE_BUTTON_BORD", "ui/interf.txt",
         "IMAGE_BUTTON_BORD"},
        {"pak/ui/interf.txt", "Font=FONT_NUMBERS", "Font=FONT_NUMBER", "ui/interf.txt", "FONT_NUMBER"},
        {"pak/stages/lake.txt", "Layout=river.txt", "Layout=rivers.txt", "stages/lake.txt", "Layouts/rivers.txt"},
        {"pak/stages/lake.txt", "Pers=Oren", "Pers=oren", "stages/lake.txt", "person oren"},
        {"pak/stages/garden.txt", "Name=LvlFlower", "Name=LvlFlowers", "stages/garden.txt", "LvlFlowers"},
        {"pak/data/backs.txt", "Image=lake.png", "Image=lakes.png", "data/backs.txt", "images/backs/lakes.png"},
        {"pak/data/clothes.txt", "DeleteItems=Vest,Purse", "DeleteItems=Vest,Bag", "data/clothes.txt", "Bag"},
        {"pak/tilesets/ivory.txt", "sprite=tilesets/ivory/f07.png", "sprite=tilesets/ivory/f7.png",
         "tilesets/ivory.txt", "f7.png"},
        {"pak/tilesets/jade.txt", "[Face28]\ngroup=1", "[Face28]\ngroup=0", "tilesets/jade.txt", "group 0"},
        {"pak/Layouts/swapfield.txt", "0=0;", "0=1;", "Layouts/swapfield.txt", ""},
        {"loose/sounddescr/Background", "Group=Music", "Group=Musik", "sounddescr/Background", "Group"},
        {"loose/sounds/music/music.txt", "board2,", "board9,", "sounds/music/music.txt", "sounds/music/board9.ogg"},
        {"loose/sounds/music/music.txt", "board2,", "music/board2,", "sounds/music/music.txt", "not a bare name"},
        {"loose/vhw.dat", "Quillory Software Triangles", "Other Card", "vhw.dat", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.from + " -> " + c.to);
        fs::remove_all(mDir / "pak");
        fs::remove_all(mDir / "loose");
        SetUp();
        Replace(mDir / c.file, c.from, c.to);
        auto problems = Check();
        bool found = false;
        for (const auto& p : problems)
            if (p.file == c.reported && p.what.find(c.words) != std::string::npos) found = true;
        EXPECT_TRUE(found) << Describe(problems);
    }
}

TEST_F(DamagedCopy, MissingFacePicturesAndFacesOfAnotherSize) {
    fs::remove(mDir / "pak/tilesets/jade/f48.png");
    fs::copy_file(mDir / "pak/images/cursors/pointer.png", mDir / "pak/tilesets/jade/f12.png",
                  fs::copy_options::overwrite_existing);
    std::string all = Describe(Check());
    EXPECT_NE(all.find("tilesets/jade.txt: [Face48]: no face picture tilesets/jade/f48.png"), std::string::npos) << all;
    EXPECT_NE(all.find("tilesets/jade.txt: [Face12]: tilesets/jade/f12.png is 48x48, the first face 58x69"),
              std::string::npos)
        << all;
}

}  // namespace
