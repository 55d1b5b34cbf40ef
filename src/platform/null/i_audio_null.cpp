// The headless audio: nothing is heard; every sound started is logged with the frame it started on.
#include "platform/asset_file.h"
#include "platform/i_audio.h"
#include "platform/null/i_null.h"

#include <cstdio>

enum { SOUND_LOG_SIZE = 4096 };

static NullSound sound_log[SOUND_LOG_SIZE];
static int sound_log_count;
static int loaded_sound[AUDIO_SOUND_SLOTS];
static int loaded_music[AUDIO_MUSIC_SLOTS];
static int current_music = AUDIO_NO_MUSIC;
static int music_volume = AUDIO_FULL_VOLUME;
static int audio_open;

// The headless audio always opens; a missing file is still missing.
int i_audio_start(void)
{
    audio_open = 1;
    return 0;
}

static int file_exists(const char* path)
{
    std::FILE* f = open_asset_file(path);
    if (!f)
        return 0;
    std::fclose(f);
    return 1;
}

int i_load_sound(int id, const char* path)
{
    if (!audio_open || id < 0 || id >= AUDIO_SOUND_SLOTS)
        return -1;
    loaded_sound[id] = file_exists(path);
    return loaded_sound[id] ? 0 : -1;
}

int i_load_music(int id, const char* path)
{
    if (!audio_open || id < 0 || id >= AUDIO_MUSIC_SLOTS)
        return -1;
    loaded_music[id] = file_exists(path);
    return loaded_music[id] ? 0 : -1;
}

// Logged whether or not the file was found: tests read what the game asked for.
void i_play_sound(int id, int volume)
{
    if (!audio_open || id < 0 || id >= AUDIO_SOUND_SLOTS || volume <= 0)
        return;
    if (sound_log_count == SOUND_LOG_SIZE)
        return;
    sound_log[sound_log_count++] = NullSound{null_presented_frames(), id, volume};
}

void i_stop_sounds(void) {}

// Asked before the audio started, the piece is still the one wanted.
void i_play_music(int id, int, int) { current_music = id; }

int i_music_position_ms(void) { return 0; }

void i_set_music_volume(int volume)
{
    if (audio_open)
        music_volume = volume;
}

void i_audio_frame(void) {}

void i_audio_hold(int) {}

void i_audio_mute(int) {}

int i_music_current(void) { return audio_open ? current_music : AUDIO_NO_MUSIC; }

int i_audio_device_open(void) { return 0; }

void i_audio_mix_cost(long long* cpu_ns, long long* frames)
{
    *cpu_ns = 0;
    *frames = 0;
}

void i_audio_shutdown(void)
{
    audio_open = 0;
    current_music = AUDIO_NO_MUSIC;
}

int null_sound_count(void) { return sound_log_count; }

NullSound null_sound(int k) { return k >= 0 && k < sound_log_count ? sound_log[k] : NullSound{-1, -1, 0}; }

void null_reset_sound_log(void) { sound_log_count = 0; }

int null_music(void) { return current_music; }

int null_music_volume(void) { return music_volume; }
