// Sound effects and music over SDL2_mixer: 48 kHz stereo, a short buffer, sixteen channels.
#include "platform/i_audio.h"

#include "platform/asset_file.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <ctime>

// A buffer of 1024 samples at 48 kHz is 21.3 ms: a sound is heard within a frame and a buffer,
// and the mixing thread wakes half as often as with 512, which halves its own cost.
enum { OUTPUT_RATE = 48000, OUTPUT_CHANNELS = 2, OUTPUT_BUFFER_SAMPLES = 1024, VOICES = 16, BYTES_PER_FRAME = 4 };

static int audio_open;                       // 1 once the device is open
static Mix_Chunk* sounds[AUDIO_SOUND_SLOTS];  // loaded effects, nullptr when missing
static Mix_Music* music[AUDIO_MUSIC_SLOTS];   // loaded pieces, nullptr when missing

// The piece waiting for the fade-out of the one before it, and where it starts.
static int pending_music = AUDIO_NO_MUSIC;
static int pending_fade_ms;
static int pending_start_ms;
static int playing_music = AUDIO_NO_MUSIC;

// Kept by the mixing thread, read by the benchmark.
static std::atomic<long long> mix_cpu_ns;
static std::atomic<long long> mix_frames;
static long long mix_last_cpu_ns;  // mixing thread only

static long long thread_cpu_ns(void)
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Runs on the mixing thread after each buffer: the thread's CPU time since the buffer before
// is the cost of mixing this one (the driver's waiting is sleep, not CPU).
static void count_mix_cost(void*, Uint8*, int bytes)
{
    long long now = thread_cpu_ns();
    if (mix_last_cpu_ns != 0)
        mix_cpu_ns += now - mix_last_cpu_ns;
    mix_last_cpu_ns = now;
    mix_frames += bytes / BYTES_PER_FRAME;
}

int i_audio_start(void)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "vireel: no sound: %s\n", SDL_GetError());
        return -1;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(OUTPUT_RATE, AUDIO_S16SYS, OUTPUT_CHANNELS, OUTPUT_BUFFER_SAMPLES) != 0) {
        std::fprintf(stderr, "vireel: no sound: %s\n", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    Mix_AllocateChannels(VOICES);
    Mix_SetPostMix(count_mix_cost, nullptr);
    audio_open = 1;
    return 0;
}

static const char NOT_A_FILE[] = "not a regular file that can be read";

// The sound file as SDL reads it, or nullptr when it is not a regular file: a pipe in its place
// must not hold the game at start.
static SDL_RWops* open_asset_stream(const char* path)
{
    std::FILE* file = open_asset_file(path);
    if (!file)
        return nullptr;
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream)
        std::fclose(file);
    return stream;
}

int i_load_sound(int id, const char* path)
{
    if (!audio_open || id < 0 || id >= AUDIO_SOUND_SLOTS)
        return -1;
    if (sounds[id])
        Mix_FreeChunk(sounds[id]);
    SDL_RWops* stream = open_asset_stream(path);
    sounds[id] = stream ? Mix_LoadWAV_RW(stream, 1) : nullptr;
    if (!sounds[id]) {
        std::fprintf(stderr, "vireel: sound %s left silent: %s\n", path, stream ? Mix_GetError() : NOT_A_FILE);
        return -1;
    }
    return 0;
}

int i_load_music(int id, const char* path)
{
    if (!audio_open || id < 0 || id >= AUDIO_MUSIC_SLOTS)
        return -1;
    if (music[id])
        Mix_FreeMusic(music[id]);
    SDL_RWops* stream = open_asset_stream(path);
    music[id] = stream ? Mix_LoadMUS_RW(stream, 1) : nullptr;
    if (!music[id]) {
        std::fprintf(stderr, "vireel: music %s left silent: %s\n", path, stream ? Mix_GetError() : NOT_A_FILE);
        return -1;
    }
    return 0;
}

// The channel that has played longest gives way when all are busy.
void i_play_sound(int id, int volume)
{
    if (!audio_open || id < 0 || id >= AUDIO_SOUND_SLOTS || !sounds[id] || volume <= 0)
        return;
    int channel = Mix_PlayChannel(-1, sounds[id], 0);
    if (channel < 0) {
        int oldest = Mix_GroupOldest(-1);
        if (oldest >= 0) {
            Mix_HaltChannel(oldest);
            channel = Mix_PlayChannel(oldest, sounds[id], 0);
        }
    }
    if (channel >= 0)
        Mix_Volume(channel, volume > AUDIO_FULL_VOLUME ? AUDIO_FULL_VOLUME : volume);
}

void i_stop_sounds(void)
{
    if (audio_open)
        Mix_HaltChannel(-1);
}

static void start_pending_music(void)
{
    int id = pending_music;
    pending_music = AUDIO_NO_MUSIC;
    playing_music = AUDIO_NO_MUSIC;
    if (id < 0 || id >= AUDIO_MUSIC_SLOTS || !music[id])
        return;
    if (Mix_FadeInMusicPos(music[id], -1, pending_fade_ms, pending_start_ms / 1000.0) == 0)
        playing_music = id;
}

// SDL_mixer waits inside Mix_FadeInMusic for a fade-out to end, so the new piece starts only
// once the old one has gone quiet (see i_audio_frame).
void i_play_music(int id, int fade_ms, int start_ms)
{
    if (!audio_open)
        return;
    pending_music = id;
    pending_fade_ms = fade_ms;
    pending_start_ms = start_ms;
    if (Mix_PlayingMusic() && Mix_FadingMusic() != MIX_FADING_OUT)
        Mix_FadeOutMusic(fade_ms);
    i_audio_frame();
}

void i_audio_frame(void)
{
    if (audio_open && pending_music != AUDIO_NO_MUSIC && !Mix_PlayingMusic())
        start_pending_music();
}

void i_audio_hold(int on)
{
    if (!audio_open)
        return;
    if (on) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

int i_music_position_ms(void)
{
    if (!audio_open || playing_music == AUDIO_NO_MUSIC || !Mix_PlayingMusic())
        return 0;
    double seconds = Mix_GetMusicPosition(music[playing_music]);
    return seconds > 0 ? static_cast<int>(seconds * 1000) : 0;
}

void i_set_music_volume(int volume)
{
    if (audio_open)
        Mix_VolumeMusic(volume < 0 ? 0 : (volume > AUDIO_FULL_VOLUME ? AUDIO_FULL_VOLUME : volume));
}

void i_audio_mix_cost(long long* cpu_ns, long long* frames)
{
    *cpu_ns = mix_cpu_ns;
    *frames = mix_frames;
}

void i_audio_shutdown(void)
{
    if (!audio_open)
        return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (Mix_Chunk*& chunk : sounds) {
        if (chunk)
            Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    for (Mix_Music*& piece : music) {
        if (piece)
            Mix_FreeMusic(piece);
        piece = nullptr;
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audio_open = 0;
    pending_music = playing_music = AUDIO_NO_MUSIC;
}
