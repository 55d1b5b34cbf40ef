// The real audio code over SDL2_mixer, on SDL's dummy driver (it mixes in real time into
// nothing): the device open only while a sound can be heard, and music that starts where asked.
#include "platform/i_audio.h"
#include "platform/install_dirs.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string sound_dir = std::string(VIREEL_SOURCE_DIR) + "/" + ASSET_FOLDER_NAME + "/sound/";
enum { PLAY = 1, BOOST = 2, BROKEN = 3 };

class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override
    {
        i_audio_shutdown();
        i_audio_mute(0);
        i_audio_hold(0);
    }
};

// Runs the loop's audio call for up to two seconds until the music plays past `ms`.
bool music_plays_past(int ms)
{
    for (int i = 0; i < 200; i++) {
        i_audio_frame();
        if (i_music_position_ms() > ms)
            return true;
        SDL_Delay(10);
    }
    return false;
}

TEST_F(SdlAudio, TheDeviceIsOpenOnlyWhileSoundCanBeHeard)
{
    ASSERT_EQ(i_audio_start(), 0);
    EXPECT_EQ(i_audio_device_open(), 1);
    struct Step {
        int muted, held, open;
    };
    const Step steps[] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Step& s : steps) {
        i_audio_mute(s.muted);
        i_audio_hold(s.held);
        EXPECT_EQ(i_audio_device_open(), s.open) << "muted " << s.muted << ", held " << s.held;
    }
    i_audio_shutdown();

    // Started muted: no device until unmuted; effects load all the same.
    i_audio_mute(1);
    ASSERT_EQ(i_audio_start(), 0);
    EXPECT_EQ(i_audio_device_open(), 0);
    EXPECT_EQ(i_load_sound(0, (sound_dir + "turn_cw.wav").c_str()), 0);
    i_audio_mute(0);
    EXPECT_EQ(i_audio_device_open(), 1);
}

TEST_F(SdlAudio, MusicGoesOnFromWhereItWasAfterTheDeviceReopens)
{
    ASSERT_EQ(i_audio_start(), 0);
    ASSERT_EQ(i_load_music(PLAY, (sound_dir + "music_play.ogg").c_str()), 0);
    i_play_music(PLAY, 0, 5000);
    ASSERT_TRUE(music_plays_past(5000));
    i_audio_hold(1);
    i_audio_hold(0);
    EXPECT_EQ(i_music_current(), PLAY);
    EXPECT_TRUE(music_plays_past(5000)) << "the music started again from the top";
}

// A swap of layers asked for past the end of the piece goes round to its start and plays.
TEST_F(SdlAudio, ALayerSwapPastThePiecesEndWrapsAndPlays)
{
    ASSERT_EQ(i_audio_start(), 0);
    ASSERT_EQ(i_load_music(PLAY, (sound_dir + "music_play.ogg").c_str()), 0);
    ASSERT_EQ(i_load_music(BOOST, (sound_dir + "music_boost.ogg").c_str()), 0);
    i_play_music(PLAY, 0, 0);
    ASSERT_TRUE(music_plays_past(0));
    const int hour_ms = 3600 * 1000;
    i_play_music(BOOST, 150, hour_ms + 150);
    EXPECT_TRUE(music_plays_past(0)) << "silent after the swap";
    EXPECT_EQ(i_music_current(), BOOST);
    EXPECT_LT(i_music_position_ms(), hour_ms);
}

// A piece that cannot be played is reported, so the game does not believe it plays.
TEST_F(SdlAudio, APieceThatCannotPlayIsReported)
{
    std::string broken = testing::TempDir() + "broken_music.ogg";
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("OggS not really", f);
    std::fclose(f);
    ASSERT_EQ(i_audio_start(), 0);
    EXPECT_EQ(i_load_music(BROKEN, broken.c_str()), -1);
    i_play_music(BROKEN, 0, 0);
    i_audio_frame();
    EXPECT_EQ(i_music_current(), AUDIO_NO_MUSIC);
    EXPECT_EQ(i_music_position_ms(), 0);
    std::remove(broken.c_str());
}

}  // namespace
