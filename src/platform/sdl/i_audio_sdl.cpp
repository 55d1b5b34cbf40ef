// Sound effects and music over SDL2_mixer: 22.05 kHz mono, sixteen channels, and a device that is
// open only while something can be heard (not muted, the window in use). The mix goes to a
// PulseAudio stream of the game's own where a server answers, else to SDL's audio driver.
#include "platform/i_audio.h"

#include "platform/asset_file.h"
#include "platform/sdl/pulse_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

// Every sound of the game is mono, the music at 22.05 kHz and the effects at 24 kHz: the device
// mixes them at the music's own rate, in mono, so the mixing thread never resamples the music and
// mixes a quarter of the samples 48 kHz stereo would take (the sound server widens the result as
// it does for any stream); the effects are converted once, when loaded, and take a quarter of
// the memory. Through SDL's driver, 1024 samples at 22.05 kHz is 46.4 ms: a sound is heard within
// a frame and a buffer; SDL's PulseAudio driver writes each buffer in four pieces, so its thread
// wakes about 90 times a second, and it asks the server to adjust its latency, which then runs
// its sink at 11.5 ms. On the game's own stream the mixer fills 512 samples (23.2 ms) at a time
// on SDL's silent dummy driver, whose thread wakes once a buffer and sends each to the stream
// itself, about as often as the server's sink wakes (pulse_output.h): the game's one audio
// thread wakes about 45 times a second, and nothing waits between the mixer and the server.
enum { OUTPUT_RATE = AUDIO_MIX_RATE, OUTPUT_CHANNELS = 1, OUTPUT_BUFFER_SAMPLES = 1024, VOICES = 16, BYTES_PER_FRAME = 2,
       STREAM_BUFFER_SAMPLES = 512 };
// The music comes back from where it stopped with a short fade, so a reopened device never clicks.
enum { RESUME_FADE_MS = 60, PATH_SIZE = 4096 };

// SDL2_mixer, and the fourteen libraries it brings (FluidSynth, JACK, GLib...), are loaded only
// when the sound device first opens: after the first frame, and never while the game stays
// muted. One row a function the game calls.
#define MIXER_CALLS(X) X(Init) X(Quit) X(OpenAudioDevice) X(CloseAudio) X(AllocateChannels) X(SetPostMix) X(LoadMUS_RW) X(FreeMusic) X(PlayChannel) X(GroupOldest) X(HaltChannel) X(Volume) X(MusicDuration) X(FadeInMusicPos) X(PlayingMusic) X(FadingMusic) X(FadeOutMusic) X(HaltMusic) X(GetMusicPosition) X(VolumeMusic)
static struct {
#define MIXER_POINTER(name) decltype(&Mix_##name) name;
    MIXER_CALLS(MIXER_POINTER)
#undef MIXER_POINTER
} mixer;
static int mixer_loaded;  // 1 once every row above is found
static const char MIXER_LIBRARY[] = "libSDL2_mixer-2.0.so.0";

static int load_mixer(void)
{
    if (mixer_loaded)
        return 0;
    void* library = dlopen(MIXER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vireel: no sound: %s\n", dlerror());
        return -1;
    }
#define MIXER_FIND(name) mixer.name = reinterpret_cast<decltype(&Mix_##name)>(dlsym(library, "Mix_" #name));
    MIXER_CALLS(MIXER_FIND)
#undef MIXER_FIND
#define MIXER_FOUND(name) &&mixer.name
    mixer_loaded = 1 MIXER_CALLS(MIXER_FOUND);
#undef MIXER_FOUND
    if (!mixer_loaded)
        std::fprintf(stderr, "vireel: no sound: %s lacks a function the game needs\n", MIXER_LIBRARY);
    return mixer_loaded ? 0 : -1;
}

static int audio_started;  // i_audio_start ran: the device may open
static int audio_open;     // the device is open
static int own_stream;     // the device mixes into the game's PulseAudio stream
static int open_failed;    // it could not be opened: silent for good, said once
static int muted;          // the player's M
static int held;           // the window is minimised or unfocused

// Effects, converted once to the device's format when loaded (no device needed for that).
static Mix_Chunk sounds[AUDIO_SOUND_SLOTS];  // abuf nullptr when missing
// Music needs the device's format to load, so only the path is kept until it first opens.
static char music_path[AUDIO_MUSIC_SLOTS][PATH_SIZE];
static Mix_Music* music[AUDIO_MUSIC_SLOTS];

// The piece the game asked for, kept while the device is closed, and where it was then.
static int wanted_music = AUDIO_NO_MUSIC;
static int resume_ms;
// The piece waiting for the fade-out of the one before it, and where it starts.
static int pending_music = AUDIO_NO_MUSIC;
static int pending_fade_ms;
static int pending_start_ms;
static int playing_music = AUDIO_NO_MUSIC;
static int music_volume_set = -1;  // the last loudness given to the mixer
static int music_volume_wanted = AUDIO_FULL_VOLUME;

// Kept by the mixing thread, read by the benchmark.
static std::atomic<long long> mix_cpu_ns;
static std::atomic<long long> mix_frames;
static long long mix_last_cpu_ns;  // mixing thread only
// Mixing thread only: when the device opened and what has been mixed since, to hold back a
// driver that never waits (ALSA's null device) to the pace of real time.
static long long open_clock_ns;
static long long frames_since_open;

static long long clock_ns(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Runs on the mixing thread after each buffer: the thread's CPU time since the buffer before is
// the cost of mixing this one; on the game's own stream the buffer goes to it, which keeps the
// thread's pace; otherwise a thread more than two buffers ahead of the clock sleeps.
static void after_mixing(void*, Uint8* samples, int bytes)
{
    long long now = clock_ns(CLOCK_THREAD_CPUTIME_ID);
    if (mix_last_cpu_ns != 0)
        mix_cpu_ns += now - mix_last_cpu_ns;
    mix_last_cpu_ns = now;
    mix_frames += bytes / BYTES_PER_FRAME;
    if (own_stream) {
        pulse_output_push(samples, bytes);
        return;
    }

    frames_since_open += bytes / BYTES_PER_FRAME;
    long long due_ns = frames_since_open * 1000000000LL / OUTPUT_RATE;
    long long ahead_ns = due_ns - (clock_ns(CLOCK_MONOTONIC) - open_clock_ns);
    long long allowed_ns = 2LL * OUTPUT_BUFFER_SAMPLES * 1000000000LL / OUTPUT_RATE;
    if (ahead_ns > allowed_ns) {
        timespec pause = {0, static_cast<long>((ahead_ns - allowed_ns) % 1000000000LL)};
        while (nanosleep(&pause, &pause) == EINTR) {
        }
    }
}

// ALSA writes its own complaints about missing cards straight to stderr, eight lines before
// ours; a handler of its own keeps it quiet. The library is left loaded, handler and all.
static void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

static void quiet_alsa(void)
{
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
    auto set_handler = alsa ? reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr;
    if (set_handler)
        set_handler(ignore_alsa_message);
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

static int load_music_slot(int id)
{
    if (music[id] || music_path[id][0] == '\0')
        return music[id] ? 0 : -1;
    SDL_RWops* stream = open_asset_stream(music_path[id]);
    music[id] = stream ? mixer.LoadMUS_RW(stream, 1) : nullptr;
    if (!music[id]) {
        std::fprintf(stderr, "vireel: music %s left silent: %s\n", music_path[id], stream ? Mix_GetError() : NOT_A_FILE);
        music_path[id][0] = '\0';  // said once
        return -1;
    }
    return 0;
}

static void start_music(int id, int fade_ms, int start_ms);

// The game's own stream when a PulseAudio server answers: SDL then mixes on its dummy driver,
// which plays nothing and waits a buffer's time between buffers. Else SDL's own choice of driver.
static void choose_output(void)
{
    own_stream = pulse_output_wanted() && pulse_output_open(OUTPUT_RATE) == 0;
    if (own_stream)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

static void close_output(void)
{
    if (own_stream)
        pulse_output_close();
    own_stream = 0;
}

static int open_device(void)
{
    if (load_mixer() != 0)
        return -1;
    choose_output();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "vireel: no sound: %s\n", SDL_GetError());
        close_output();
        return -1;
    }
    mixer.Init(MIX_INIT_OGG);
    // The format is fixed (SDL converts for a device that wants another), so effects converted
    // before the device opened fit it.
    int samples = own_stream ? STREAM_BUFFER_SAMPLES : OUTPUT_BUFFER_SAMPLES;
    if (mixer.OpenAudioDevice(OUTPUT_RATE, AUDIO_S16SYS, OUTPUT_CHANNELS, samples, nullptr, 0) != 0) {
        std::fprintf(stderr, "vireel: no sound: %s\n", Mix_GetError());
        mixer.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        close_output();
        return -1;
    }
    mixer.AllocateChannels(VOICES);
    open_clock_ns = clock_ns(CLOCK_MONOTONIC);
    frames_since_open = 0;
    mixer.SetPostMix(after_mixing, nullptr);
    audio_open = 1;
    for (int id = 0; id < AUDIO_MUSIC_SLOTS; id++)
        load_music_slot(id);
    music_volume_set = -1;
    i_set_music_volume(music_volume_wanted);
    if (wanted_music != AUDIO_NO_MUSIC)
        start_music(wanted_music, RESUME_FADE_MS, resume_ms);
    return 0;
}

// Everything stops and the device closes: no stream at all reaches the sound server. The music
// playing is remembered with its place, to go on from there when the device opens again.
static void close_device(void)
{
    if (!audio_open)
        return;
    if (wanted_music != AUDIO_NO_MUSIC && wanted_music == playing_music)
        resume_ms = i_music_position_ms();
    mixer.HaltChannel(-1);
    mixer.HaltMusic();
    mixer.CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    close_output();  // the mixing thread has stopped
    audio_open = 0;
    pending_music = playing_music = AUDIO_NO_MUSIC;
}

// The device is open exactly while a sound could be heard.
static void follow_device_state(void)
{
    bool wanted = audio_started && !open_failed && !muted && !held;
    if (wanted && !audio_open && open_device() != 0)
        open_failed = 1;
    else if (!wanted && audio_open)
        close_device();
}

int i_audio_start(void)
{
    quiet_alsa();
    audio_started = 1;
    follow_device_state();
    return open_failed ? -1 : 0;
}

// The WAV decoded and converted to the device's format here, once, with SDL's own converter.
int i_load_sound(int id, const char* path)
{
    if (!audio_started || open_failed || id < 0 || id >= AUDIO_SOUND_SLOTS)
        return -1;
    SDL_free(sounds[id].abuf);
    sounds[id] = Mix_Chunk{};
    SDL_AudioSpec wav_format;  // the file's own rate, channels and sample type
    Uint8* bytes = nullptr;
    Uint32 length = 0;
    SDL_AudioCVT convert;
    SDL_RWops* stream = open_asset_stream(path);
    if (!stream) {
        std::fprintf(stderr, "vireel: sound %s left silent: %s\n", path, NOT_A_FILE);
        return -1;
    }
    if (!SDL_LoadWAV_RW(stream, 1, &wav_format, &bytes, &length) ||
        SDL_BuildAudioCVT(&convert, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_S16SYS,
                          OUTPUT_CHANNELS, OUTPUT_RATE) < 0) {
        std::fprintf(stderr, "vireel: sound %s left silent: %s\n", path, SDL_GetError());
        SDL_FreeWAV(bytes);
        return -1;
    }
    convert.len = static_cast<int>(length);
    convert.buf = static_cast<Uint8*>(SDL_malloc(static_cast<size_t>(convert.len) * convert.len_mult));
    if (convert.buf)
        std::memcpy(convert.buf, bytes, length);
    SDL_FreeWAV(bytes);
    if (!convert.buf || SDL_ConvertAudio(&convert) != 0) {
        SDL_free(convert.buf);
        std::fprintf(stderr, "vireel: sound %s left silent: %s\n", path, SDL_GetError());
        return -1;
    }
    sounds[id].abuf = convert.buf;
    sounds[id].alen = static_cast<Uint32>(convert.len_cvt);
    sounds[id].volume = MIX_MAX_VOLUME;
    return 0;
}

int i_load_music(int id, const char* path)
{
    if (!audio_started || open_failed || id < 0 || id >= AUDIO_MUSIC_SLOTS)
        return -1;
    if (music[id])
        mixer.FreeMusic(music[id]);
    music[id] = nullptr;
    std::snprintf(music_path[id], sizeof music_path[id], "%s", path);
    if (audio_open && load_music_slot(id) == 0 && id == wanted_music && playing_music == AUDIO_NO_MUSIC &&
        pending_music == AUDIO_NO_MUSIC)
        start_music(id, RESUME_FADE_MS, resume_ms);
    if (!audio_open) {
        std::FILE* f = open_asset_file(path);  // a missing file is said at once all the same
        if (f)
            std::fclose(f);
        else
            std::fprintf(stderr, "vireel: music %s left silent: %s\n", path, NOT_A_FILE);
        return f ? 0 : -1;
    }
    return music[id] ? 0 : -1;
}

// The channel that has played longest gives way when all are busy.
void i_play_sound(int id, int volume)
{
    if (!audio_open || id < 0 || id >= AUDIO_SOUND_SLOTS || !sounds[id].abuf || volume <= 0)
        return;
    int channel = mixer.PlayChannel(-1, &sounds[id], 0);
    if (channel < 0) {
        int oldest = mixer.GroupOldest(-1);
        if (oldest >= 0) {
            mixer.HaltChannel(oldest);
            channel = mixer.PlayChannel(oldest, &sounds[id], 0);
        }
    }
    if (channel >= 0)
        mixer.Volume(channel, volume > AUDIO_FULL_VOLUME ? AUDIO_FULL_VOLUME : volume);
}

void i_stop_sounds(void)
{
    if (audio_open)
        mixer.HaltChannel(-1);
}

// A start past the end of the piece (a swap of layers near its end) goes round to its start:
// the music loops, so that is where it would be.
static int wrapped_start_ms(Mix_Music* piece, int start_ms)
{
    double length = mixer.MusicDuration(piece);
    int length_ms = length > 0 ? static_cast<int>(length * 1000) : 0;
    if (start_ms < 0 || length_ms <= 0)
        return 0;
    return start_ms % length_ms;
}

// A piece that cannot start where asked starts from the top; one that cannot start at all is
// reported (i_music_current) and left silent, so the game does not believe it plays.
static void start_music(int id, int fade_ms, int start_ms)
{
    playing_music = AUDIO_NO_MUSIC;
    if (id < 0 || id >= AUDIO_MUSIC_SLOTS || !music[id])
        return;
    int at = wrapped_start_ms(music[id], start_ms);
    if (mixer.FadeInMusicPos(music[id], -1, fade_ms, at / 1000.0) == 0 ||
        (at > 0 && mixer.FadeInMusicPos(music[id], -1, fade_ms, 0.0) == 0)) {
        playing_music = id;
        return;
    }
    std::fprintf(stderr, "vireel: music %s left silent: %s\n", music_path[id], Mix_GetError());
    mixer.FreeMusic(music[id]);
    music[id] = nullptr;
    music_path[id][0] = '\0';
    wanted_music = AUDIO_NO_MUSIC;
}

static void start_pending_music(void)
{
    int id = pending_music;
    pending_music = AUDIO_NO_MUSIC;
    start_music(id, pending_fade_ms, pending_start_ms);
}

// SDL_mixer waits inside Mix_FadeInMusic for a fade-out to end, so the new piece starts only
// once the old one has gone quiet (see i_audio_frame).
void i_play_music(int id, int fade_ms, int start_ms)
{
    // A piece asked for before the sound started (its file not yet given) starts when it is.
    bool in_range = id >= 0 && id < AUDIO_MUSIC_SLOTS;
    wanted_music = in_range && (!audio_started || music[id] || music_path[id][0]) ? id : AUDIO_NO_MUSIC;
    resume_ms = start_ms;
    if (!audio_open)
        return;
    pending_music = id;
    pending_fade_ms = fade_ms;
    pending_start_ms = start_ms;
    if (mixer.PlayingMusic() && mixer.FadingMusic() != MIX_FADING_OUT)
        mixer.FadeOutMusic(fade_ms);
    i_audio_frame();
}

int i_music_current(void) { return wanted_music; }

// Looks at the mixer (and so takes its lock) only while a piece waits for its turn.
void i_audio_frame(void)
{
    if (audio_open && pending_music != AUDIO_NO_MUSIC && !mixer.PlayingMusic())
        start_pending_music();
}

void i_audio_hold(int on)
{
    held = on != 0;
    follow_device_state();
}

void i_audio_mute(int on)
{
    muted = on != 0;
    follow_device_state();
}

int i_music_position_ms(void)
{
    if (!audio_open || playing_music == AUDIO_NO_MUSIC || !mixer.PlayingMusic())
        return 0;
    double seconds = mixer.GetMusicPosition(music[playing_music]);
    return seconds > 0 ? static_cast<int>(seconds * 1000) : 0;
}

// The mixer's lock is taken only when the loudness changes, not once a frame.
void i_set_music_volume(int volume)
{
    volume = volume < 0 ? 0 : (volume > AUDIO_FULL_VOLUME ? AUDIO_FULL_VOLUME : volume);
    music_volume_wanted = volume;
    if (audio_open && volume != music_volume_set) {
        mixer.VolumeMusic(volume);
        music_volume_set = volume;
    }
}

void i_audio_mix_cost(long long* cpu_ns, long long* frames)
{
    *cpu_ns = mix_cpu_ns;
    *frames = mix_frames;
}

int i_audio_device_open(void) { return audio_open; }

void i_audio_shutdown(void)
{
    if (audio_open) {
        mixer.HaltChannel(-1);
        mixer.HaltMusic();
    }
    wanted_music = pending_music = playing_music = AUDIO_NO_MUSIC;
    for (int id = 0; id < AUDIO_MUSIC_SLOTS; id++) {
        if (music[id])
            mixer.FreeMusic(music[id]);
        music[id] = nullptr;
        music_path[id][0] = '\0';
    }
    close_device();
    for (Mix_Chunk& chunk : sounds) {
        SDL_free(chunk.abuf);
        chunk = Mix_Chunk{};
    }
    if (mixer_loaded)
        mixer.Quit();
    audio_started = open_failed = 0;
    resume_ms = 0;
}
