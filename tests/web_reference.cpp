// The browser tests' reference: the game on the headless platform, driven by the same key scripts as the page, writing what it shows.
//
// usage: web_reference DATA_DIR OUT_DIR < SCRIPT
// The game starts as the page starts it (the clock at 0, DATA_DIR as its save folder), then
// reads the script, one step a line:
//   pass N        runs N passes
//   open FILE FRAME OVERLAY
//                 opens a replay as a link or a dropped file does (paused at FRAME when FRAME > 0,
//                 the overlay hidden when OVERLAY is 0)
//   down CODE     holds the key with that KeyboardEvent.code ("KeyZ", "ArrowUp", "Escape")
//   up CODE       lets it go
//   press CODE N  holds the key for one pass, then lets it go for N passes (the page sends
//                 these as script events, many at a time, where down and up go through
//                 Chromium's own input)
//   shot NAME     writes the frame shown as OUT_DIR/NAME.rgb (640 x 480 x R, G, B)
//   record NAME N runs N passes, writing one hash of each frame shown to OUT_DIR/NAME.hashes
//   sounds NAME   writes "slot volume" of each effect started so far to OUT_DIR/NAME.sounds
//   touch 1|0     the touch screen's buttons in use or not (the hints name the buttons while in use)
//   log NAME      from now on writes one hash of each frame shown to OUT_DIR/NAME.hashes, pass by
//                 pass, whatever the steps; `log end` stops
//   time N        runs N passes, each painting its frame as the page's does, and writes
//                 "pass_ms X" (the mean) to standard output: bench/web_bench.js's native pass
// The page (tests/web/browser_test.js) runs the same script; both must show the same frames.
#include "platform/i_video.h"
#include "platform/null/i_null.h"
#include "platform/web/web_keys.h"
#include "screens/playback_screen.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

enum { SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT };

// The frame as the canvas holds it, bytes R, G, B, A read as one little-endian word each,
// hashed word by word (FNV-1a); the page hashes its canvas the same way.
static unsigned frame_hash(void)
{
    const unsigned* pixels = i_screen_pixels();
    unsigned hash = 2166136261u;
    for (int i = 0; i < SCREEN_PIXELS; i++) {
        unsigned p = pixels[i];
        unsigned word = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
        hash = (hash ^ word) * 16777619u;
    }
    return hash;
}

static int write_shot(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return -1;
    const unsigned* pixels = i_screen_pixels();
    for (int i = 0; i < SCREEN_PIXELS; i++) {
        unsigned char rgb[3] = {static_cast<unsigned char>(pixels[i] >> 16), static_cast<unsigned char>(pixels[i] >> 8),
                                static_cast<unsigned char>(pixels[i])};
        std::fwrite(rgb, 1, 3, file);
    }
    return std::fclose(file);
}

static int set_key(const char* code, int down)
{
    int k = web_key_code(code);
    if (k < 0) {
        std::fprintf(stderr, "web_reference: no key %s\n", code);
        return -1;
    }
    null_set_key(k, down);
    return 0;
}

static int record(const std::string& path, int passes)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return -1;
    for (int k = 0; k < passes; k++) {
        game_pass();
        std::fprintf(file, "%08x\n", frame_hash());
    }
    return std::fclose(file);
}

static std::FILE* frame_log;  // every pass's frame hash goes here while a `log` runs

static void pass(void)
{
    game_pass();
    if (frame_log)
        std::fprintf(frame_log, "%08x\n", frame_hash());
}

static int start_log(const std::string& out, const char* name)
{
    if (frame_log && std::fclose(frame_log) != 0)
        return -1;
    frame_log = std::strcmp(name, "end") == 0 ? nullptr : std::fopen((out + "/" + name + ".hashes").c_str(), "w");
    return frame_log || std::strcmp(name, "end") == 0 ? 0 : -1;
}

static int write_sounds(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return -1;
    for (int k = 0; k < null_sound_count(); k++)
        std::fprintf(file, "%d %d\n", null_sound(k).id, null_sound(k).volume);
    return std::fclose(file);
}

static double now_ms(void)
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int time_passes(int passes)
{
    double start = now_ms();
    for (int k = 0; k < passes; k++) {
        game_pass();
        i_screen_pixels();  // painted, as the page's present paints it
    }
    std::printf("pass_ms %.6f\n", passes > 0 ? (now_ms() - start) / passes : 0.0);
    return 0;
}

static int run_step(const char* line, const std::string& out)
{
    char word[16], arg[256];
    int count = 0, overlay = 1;
    if (std::sscanf(line, "%15s %255s %d %d", word, arg, &count, &overlay) < 2)
        return line[0] == '\n' || line[0] == '#' || line[0] == '\0' ? 0 : -1;
    if (std::strcmp(word, "pass") == 0) {
        for (int k = std::atoi(arg); k > 0; k--)
            pass();
        return 0;
    }
    if (std::strcmp(word, "down") == 0 || std::strcmp(word, "up") == 0)
        return set_key(arg, word[0] == 'd');
    if (std::strcmp(word, "press") == 0) {
        if (set_key(arg, 1) != 0)
            return -1;
        pass();
        set_key(arg, 0);
        for (int k = 0; k < count; k++)
            pass();
        return 0;
    }
    if (std::strcmp(word, "shot") == 0)
        return write_shot(out + "/" + arg + ".rgb");
    if (std::strcmp(word, "sounds") == 0)
        return write_sounds(out + "/" + arg + ".sounds");
    if (std::strcmp(word, "open") == 0) {
        finish_loading();
        return open_replay_paused_at(arg, count, overlay);
    }
    if (std::strcmp(word, "record") == 0)
        return record(out + "/" + arg + ".hashes", count);
    if (std::strcmp(word, "log") == 0)
        return start_log(out, arg);
    if (std::strcmp(word, "touch") == 0) {
        null_set_touch_in_use(std::atoi(arg));
        return 0;
    }
    if (std::strcmp(word, "time") == 0)
        return time_passes(std::atoi(arg));
    return -1;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_reference DATA_DIR OUT_DIR < SCRIPT\n");
        return 2;
    }
    const char* game_arguments[] = {"vireel", "--data-dir", argv[1]};
    null_set_clock(0);
    if (game_open(3, game_arguments) >= 0)
        return 1;
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        if (run_step(line, argv[2]) != 0) {
            std::fprintf(stderr, "web_reference: cannot do: %s", line);
            return 1;
        }
    }
    if (frame_log)
        std::fclose(frame_log);
    return game_close();
}
