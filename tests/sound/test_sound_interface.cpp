// The sound functions over the fixture descriptions and waves: group
// volumes, plays by name, group stops and the background track's bookkeeping.
#include <gtest/gtest.h>

#include "SoundSystemFixture.h"

using namespace Sound;
using namespace soundtest;

namespace {

struct InterfaceTest : SoundSystemFixture {
    void SetUp() override {
        SoundSystemFixture::SetUp();
        UseFixtureFolders();
    }
};

int gFinished = 0;
int gLastArg = -1;
int CountFinish(int, int arg) {
    gFinished++;
    gLastArg = arg;
    return 0;
}

TEST_F(InterfaceTest, GroupVolumesAreStoredForDialogEffectAndMusicOnly) {
    Start(0, 0);
    SetGroupVolume(2, 50);
    SetGroupVolume(4, 70);
    SetGroupVolume(6, 90);
    EXPECT_EQ(GetGroupVolume(2), 0);
    EXPECT_EQ(GetGroupVolume(4), 0);
    SetGroupVolume(0, 30);
    SetGroupVolume(1, 40);
    SetGroupVolume(3, 60);
    EXPECT_EQ(GetGroupVolume(0), 30);
    EXPECT_EQ(GetGroupVolume(1), 40);
    EXPECT_EQ(GetGroupVolume(3), 60);
    EXPECT_EQ(GetGroupVolume(5), 0);
}

TEST_F(InterfaceTest, WorldVolumeAppliesToPlayingSoundsButIsNotStored) {
    Start();
    const int world = PlaySound("oggtone");  // group World, decoded whole at start
    ASSERT_NE(world, 0);
    EXPECT_EQ(BufferVolume(world), 0);
    SetGroupVolume(2, 50);
    EXPECT_EQ(BufferVolume(world), -602);
    const int next = PlaySound("oggtone");
    EXPECT_EQ(BufferVolume(next), 0);  // the Effect volume again
}

TEST_F(InterfaceTest, EverythingIsSilentBeforeVolumesAreSet) {
    Start(0, 0);
    const int id = PlaySound("tone");
    ASSERT_NE(id, 0);
    EXPECT_EQ(BufferVolume(id), -9000);
    SetGroupVolume(1, 100);
    EXPECT_EQ(BufferVolume(PlaySound("tone")), 0);
}

TEST_F(InterfaceTest, PlayByNameIgnoresCaseAndUnknownNamesGiveZero) {
    Start();
    EXPECT_EQ(PlaySound("no such sound"), 0);
    EXPECT_EQ(PlaySound(nullptr), 0);
    const int id = PlaySound("TONE");
    EXPECT_NE(id, 0);
    EXPECT_TRUE(IsSoundPlaying(id));
    EXPECT_FALSE(IsSoundPlaying(id + 1000));
    EXPECT_EQ(PlaySound("speech"), 0);   // a Dialog sound never loads its wave
    EXPECT_EQ(PlaySound("nogroup"), 0);  // dropped at load
    // The base description plays any wave; a missing one gives 0.
    EXPECT_NE(PlaySoundWave("base", "click"), 0);
    EXPECT_EQ(PlaySoundWave("base", "nothing"), 0);
    EXPECT_EQ(PlaySoundWave("nothing", "click"), 0);
}

TEST_F(InterfaceTest, StopGroupFiveSparesWorldButMarksItForDeletion) {
    Start();
    const int effect = PlaySound("tone");
    const int world = PlaySound("oggtone");
    StopGroup(5, 0);
    EXPECT_FALSE(IsSoundPlaying(effect));
    EXPECT_TRUE(IsSoundPlaying(world));
    EXPECT_TRUE(Find(world)->DeleteWhenStopped());
    // Stopped sounds leave with the next rebuild; the world sound once it ends.
    Render(22050);
    EXPECT_EQ(Find(effect), nullptr);
    EXPECT_EQ(Find(world), nullptr);
}

TEST_F(InterfaceTest, StopSoundWithFadeStopsAfterTheFade) {
    Start();
    const int id = PlaySound("tone");
    StopSound(id, 100, true);
    Ticks(4);
    EXPECT_TRUE(IsSoundPlaying(id));
    Ticks(1);
    EXPECT_FALSE(IsSoundPlaying(id));
    Render(10);
    EXPECT_EQ(Find(id), nullptr);
    StopSound(12345, 0, true);  // no such id: nothing
}

TEST_F(InterfaceTest, BackgroundTracksReplaceEachOther) {
    Start();
    ASSERT_TRUE(PlayBackgroundMusic("music/a", 0, 1000));
    const int a = CurrentBackgroundId();
    EXPECT_EQ(GetBackgroundMusicName(), "music/a");
    ASSERT_TRUE(PlayBackgroundMusic("music/b", 2000, 1000));
    const int b = CurrentBackgroundId();
    EXPECT_EQ(PreviousBackgroundId(), a);
    EXPECT_TRUE(Find(a)->IsFading());
    EXPECT_TRUE(IsSoundPlaying(a));
    // A third start before A has faded: A stops at once, B fades, C plays.
    ASSERT_TRUE(PlayBackgroundMusic("music/a", 0, 1000));
    EXPECT_FALSE(IsSoundPlaying(a));
    EXPECT_EQ(PreviousBackgroundId(), b);
    EXPECT_TRUE(Find(b)->IsFading());
    EXPECT_TRUE(IsSoundPlaying(CurrentBackgroundId()));
    EXPECT_TRUE(Find(CurrentBackgroundId())->IsStreaming());
}

TEST_F(InterfaceTest, MissingTrackEmptiesTheNameWhileTheOldOneFades) {
    Start();
    ASSERT_TRUE(PlayBackgroundMusic("music/a", 0, 1000));
    const int a = CurrentBackgroundId();
    EXPECT_FALSE(PlayBackgroundMusic("music/none", 0, 1000));
    EXPECT_EQ(GetBackgroundMusicName(), "");
    EXPECT_EQ(CurrentBackgroundId(), 0);
    EXPECT_TRUE(Find(a)->IsFading());
}

TEST_F(InterfaceTest, StopBackgroundMusicKeepsTheNameAndCallsNoCallback) {
    Start();
    gFinished = 0;
    ASSERT_TRUE(PlayMusicNotify("background2", "music/b", CountFinish, 4));
    StopBackgroundMusic(500);
    EXPECT_EQ(GetBackgroundMusicName(), "music/b");
    EXPECT_EQ(CurrentBackgroundId(), 0);
    Ticks(25);
    Render(100);
    EXPECT_EQ(gFinished, 0);
}

TEST_F(InterfaceTest, ReplacedTrackCallsItsFinishCallback) {
    Start();
    gFinished = 0;
    ASSERT_TRUE(PlayMusicNotify("background2", "music/b", CountFinish, 9));
    ASSERT_TRUE(PlayBackgroundMusic("music/a", 0, 0));
    EXPECT_EQ(gFinished, 1);
    EXPECT_EQ(gLastArg, 9);
}

// Chains the next track from the end of the last one, three tracks in all.
int gChained = 0;
std::vector<int> gChainIds;
int ChainNext(int id, int arg) {
    gChainIds.push_back(id);
    gChained++;
    if (arg < 3) PlayMusicNotify("background2", arg % 2 ? "music/a" : "music/b", ChainNext, arg + 1);
    return 0;
}

TEST_F(InterfaceTest, TracksChainFromTheFinishCallback) {
    Start();
    gChained = 0;
    gChainIds.clear();
    ASSERT_TRUE(PlayMusicNotify("background2", "music/b", ChainNext, 1));
    for (int i = 0; i < 4 && gChained < 3; ++i) Render(44100);
    EXPECT_EQ(gChained, 3);
    ASSERT_EQ(gChainIds.size(), 3u);
    EXPECT_LT(gChainIds[0], gChainIds[1]);
    EXPECT_LT(gChainIds[1], gChainIds[2]);
    // The last track stays current; having no delete flag, it stays in the
    // engine, silent, while the two it replaced are gone.
    EXPECT_EQ(CurrentBackgroundId(), gChainIds[2]);
    Render(10);
    EXPECT_EQ(Engine()->SoundCount(), 1u);
}

// The name a caller holds is its own: the worker's finish callback that
// chains the next track does not change it under the caller.
TEST_F(InterfaceTest, TheNameReadStaysWhenTheWorkerChainsATrack) {
    Start();
    gChained = 0;
    gChainIds.clear();
    ASSERT_TRUE(PlayMusicNotify("background2", "music/b", ChainNext, 1));
    const auto held = GetBackgroundMusicName();
    for (int i = 0; i < 100 && gChained == 0; ++i) Render(2205);
    ASSERT_EQ(gChained, 1);
    EXPECT_EQ(GetBackgroundMusicName(), "music/a");
    EXPECT_EQ(std::string(held), "music/b");
}

TEST_F(InterfaceTest, LongWaveNameIsKeptWhole) {
    Start();
    const std::string longName(400, 'x');
    EXPECT_FALSE(PlayBackgroundMusic(longName.c_str(), 0, 0));
    EXPECT_EQ(GetBackgroundMusicName(), "");
}

TEST_F(InterfaceTest, ShutdownStopsTheTracksAndKeepsVolumes) {
    Start(40, 60);
    gFinished = 0;
    ASSERT_TRUE(PlayMusicNotify("background2", "music/b", CountFinish, 0));
    SoundShutdown();
    EXPECT_EQ(gFinished, 1);
    EXPECT_EQ(CurrentBackgroundId(), 0);
    EXPECT_EQ(GetGroupVolume(1), 40);
    EXPECT_EQ(GetGroupVolume(3), 60);
    EXPECT_EQ(PlaySound("tone"), 0);
    // And it starts again.
    Start();
    EXPECT_NE(PlaySound("tone"), 0);
}

}  // namespace
