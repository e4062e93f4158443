// The game application's sound helpers over the running sound system.
#include <gtest/gtest.h>

#include "../sound/SoundSystemFixture.h"
#include "game/GameApp.h"

using namespace soundtest;

namespace {

struct GameSoundTest : SoundSystemFixture {
    void SetUp() override {
        SoundSystemFixture::SetUp();
        UseFixtureFolders();
        Start();
    }
};

TEST_F(GameSoundTest, PlaysWavesThroughTheBaseDescriptionOrByName) {
    Kavo::GameApp app;
    const int click = app.PlaySound("click", true);
    EXPECT_NE(click, 0);
    EXPECT_EQ(Find(click)->Group(), Sound::GroupInterf);
    EXPECT_NE(app.PlaySound("tone", false), 0);
    EXPECT_EQ(app.PlaySound("click", false), 0);  // no description of that name
    EXPECT_EQ(app.PlaySound("no wave", true), 0);
}

TEST_F(GameSoundTest, EffectsFadeOutAndMusicStops) {
    Kavo::GameApp app;
    const int effect = app.PlaySound("tone", false);
    const int click = app.PlaySound("click", true);
    ASSERT_TRUE(Sound::PlayBackgroundMusic("music/a", 0, 0));
    const int music = Sound::CurrentBackgroundId();
    app.FadeOutEffects();
    EXPECT_TRUE(Find(effect)->IsFading());
    EXPECT_FALSE(Find(click)->IsFading());  // interface sounds are not effects
    app.StopMusic();
    EXPECT_TRUE(Find(music)->IsFading());
    Ticks(15);
    EXPECT_FALSE(Sound::IsSoundPlaying(effect));
    EXPECT_TRUE(Sound::IsSoundPlaying(music));
    // The tick that ended the effect skipped the music's step: one more.
    Ticks(10);
    EXPECT_TRUE(Sound::IsSoundPlaying(music));
    Ticks(1);
    EXPECT_FALSE(Sound::IsSoundPlaying(music));
    EXPECT_EQ(Sound::GetBackgroundMusicName(), "music/a");
}

}  // namespace
