// Sound effects and music through WebAudio: the page's audio object plays what the game asks for, by slot.
#include "platform/i_audio.h"

#include <emscripten.h>

#include <cstdio>

static int audio_open;
static int music_volume = -1;  // last set, so an unchanged volume costs no call into the page

EM_JS(int, js_audio_start, (void), { return Module.vireelPage.audio.start(); });
EM_JS(void, js_load_sound, (int id, const char* path), { Module.vireelPage.audio.loadSound(id, UTF8ToString(path)); });
EM_JS(void, js_load_music, (int id, const char* path), { Module.vireelPage.audio.loadMusic(id, UTF8ToString(path)); });
EM_JS(void, js_play_sound, (int id, int volume), { Module.vireelPage.audio.playSound(id, volume); });
EM_JS(void, js_stop_sounds, (void), { Module.vireelPage.audio.stopSounds(); });
EM_JS(void, js_play_music, (int id, int fade_ms, int start_ms), { Module.vireelPage.audio.playMusic(id, fade_ms, start_ms); });
EM_JS(int, js_music_position_ms, (void), { return Module.vireelPage.audio.musicPositionMs(); });
EM_JS(void, js_set_music_volume, (int volume), { Module.vireelPage.audio.setMusicVolume(volume); });
EM_JS(void, js_audio_hold, (int on), { Module.vireelPage.audio.hold(on); });
EM_JS(void, js_audio_shutdown, (void), { Module.vireelPage.audio.shutdown(); });

int i_audio_start(void)
{
    if (js_audio_start() != 0) {
        std::fprintf(stderr, "vireel: no sound: this browser has no WebAudio\n");
        return -1;
    }
    audio_open = 1;
    return 0;
}

// Effects are fetched after the first frame, as music is: the title needs none of them, and
// an effect asked for before it has arrived is left silent. One that cannot be fetched is said
// once on the console.
int i_load_sound(int id, const char* path)
{
    if (!audio_open || id < 0 || id >= AUDIO_SOUND_SLOTS)
        return -1;
    js_load_sound(id, path);
    return 0;
}

// Music is fetched after the first frame: a piece asked for before it has arrived starts
// when it does. A piece that cannot be fetched is said once on the console.
int i_load_music(int id, const char* path)
{
    if (!audio_open || id < 0 || id >= AUDIO_MUSIC_SLOTS)
        return -1;
    js_load_music(id, path);
    return 0;
}

void i_play_sound(int id, int volume)
{
    if (audio_open && id >= 0 && id < AUDIO_SOUND_SLOTS && volume > 0)
        js_play_sound(id, volume > AUDIO_FULL_VOLUME ? AUDIO_FULL_VOLUME : volume);
}

void i_stop_sounds(void)
{
    if (audio_open)
        js_stop_sounds();
}

static int current_music = AUDIO_NO_MUSIC;  // the piece last asked for
static int muted;                           // 1 while the player has the sound off

void i_play_music(int id, int fade_ms, int start_ms)
{
    current_music = id >= 0 && id < AUDIO_MUSIC_SLOTS ? id : AUDIO_NO_MUSIC;
    if (audio_open)
        js_play_music(id >= 0 && id < AUDIO_MUSIC_SLOTS ? id : AUDIO_NO_MUSIC, fade_ms, start_ms);
}

int i_music_position_ms(void) { return audio_open ? js_music_position_ms() : 0; }

void i_set_music_volume(int volume)
{
    volume = volume < 0 ? 0 : (volume > AUDIO_FULL_VOLUME ? AUDIO_FULL_VOLUME : volume);
    if (!audio_open || volume == music_volume)
        return;
    music_volume = volume;
    js_set_music_volume(volume);
}

// The page schedules its fades on the audio clock: nothing waits for a pass.
void i_audio_frame(void) {}

void i_audio_hold(int on)
{
    if (audio_open)
        js_audio_hold(on || muted);
}

// Muted, the page's audio is held as for a tab in the background: nothing plays at all.
void i_audio_mute(int on)
{
    muted = on;
    if (audio_open)
        js_audio_hold(on);
}

int i_music_current(void) { return audio_open ? current_music : AUDIO_NO_MUSIC; }

// The browser mixes on its own thread, out of the game's sight.
void i_audio_mix_cost(long long* cpu_ns, long long* frames)
{
    *cpu_ns = 0;
    *frames = 0;
}

void i_audio_shutdown(void)
{
    if (!audio_open)
        return;
    js_audio_shutdown();
    audio_open = 0;
    music_volume = -1;
}
