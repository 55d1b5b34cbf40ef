// The replay theatre: transport keys over the playback, seeking by re-enacting from the set-up, the overlay.
#include "screens/playback_screen.h"

#include "platform/i_video.h"
#include "puzzle/controls.h"
#include "puzzle/figures.h"
#include "puzzle/frame.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "save/replay_file.h"
#include "screens/pause.h"
#include "screens/play_field.h"
#include "screens/playback_overlay.h"
#include "screens/scene.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int transport_frame;
int transport_length;
int transport_paused;
int transport_speed;
int transport_keys_lit;
int overlay_hidden;

// No recorded game gets anywhere near this (the log holds 36000 steps); a replay still running
// here is given this length and plays on as long as it goes.
enum { LENGTH_CAP = 360000 };

static unsigned char loaded_log[INPUT_LOG_FRAMES];  // the log as loaded, before playback consumed it
static unsigned frozen_frame[SCREEN_WIDTH * SCREEN_HEIGHT];  // the frame shown while paused
static int returns_to_title;                                // 1 for a replay opened from the command line

// Back to the set-up with the log as it was loaded.
static void restart_from_setup(void)
{
    std::memcpy(input_log, loaded_log, sizeof input_log);
    start_playback();
    transport_frame = 0;
}

void open_playback(void)
{
    std::memcpy(loaded_log, input_log, sizeof loaded_log);
    restart_from_setup();
    transport_length = 0;
    while (transport_length < LENGTH_CAP && !playback_frame_to_end(nullptr))
        transport_length++;
    transport_length++;  // the frame that accepted Z
    restart_from_setup();
    transport_paused = 0;
    transport_speed = 1;
    transport_keys_lit = 0;
    returns_to_title = 0;
    scene = SCENE_REPLAY;
}

// One playback frame with this pass's Escape and Z, drawn or rules only; the playback pauses or
// ends as it always has. Notes the keys the log performed in it.
static void play_one_frame(bool drawn)
{
    LogWatch watch;
    watch_log(&watch);
    FrameInput input = {0, escape_for_frame(), key_pressed(KEY_Z)};
    int outcome = playback_frame(input, drawn ? draw_game_layer : nullptr);
    note_frame_outcome(outcome);
    transport_keys_lit = log_keys_performed(&watch);
    transport_frame++;
    if (outcome == FRAME_ENDS)
        scene = playback_way_back();
    else if (outcome == FRAME_PAUSES)
        scene = SCENE_PAUSE;
}

// `count` frames with the pass's keys, only the last one drawn; stops where the playback leaves
// its scene.
static void play_frames(int count)
{
    for (int k = 0; k < count && scene == SCENE_REPLAY; k++)
        play_one_frame(k + 1 == count);
}

int playback_way_back(void) { return returns_to_title ? SCENE_TITLE : SCENE_REPLAY_SELECT; }

void seek_playback(int frame)
{
    if (frame < 1)
        frame = 1;
    restart_from_setup();
    static const FrameInput NO_KEYS = {0, 0, 0};
    while (transport_frame < frame - 1) {
        playback_frame(NO_KEYS, nullptr);
        transport_frame++;
    }
    LogWatch watch;
    watch_log(&watch);
    playback_frame(NO_KEYS, draw_game_layer);
    transport_keys_lit = log_keys_performed(&watch);
    transport_frame++;
}

static void freeze_frame(void)
{
    if (!i_drawing())
        return;
    const unsigned* pixels = i_screen_pixels();
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; i++)
        frozen_frame[i] = pixels[i] | 0xFF000000u;
}

// Every game frame leaves blending off, so the copy goes back exactly.
static void show_frozen_frame(void) { i_blit_argb(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, frozen_frame, SCREEN_WIDTH); }

// The pass that pauses draws the current frame once more (the back buffer was cleared since it
// was shown) and keeps a copy, so playing never pays for one.
static void pause_here(void)
{
    if (transport_frame >= 1)
        seek_playback(transport_frame);
    freeze_frame();
}

static bool shift_held(void) { return key_hold[KEY_LEFT_SHIFT] > 0 || key_hold[KEY_RIGHT_SHIFT] > 0; }

// While paused: `,` and `.` step one frame back or forward, else the frame stands.
static void run_paused(void)
{
    if (key_pressed(KEY_COMMA) && transport_frame > 1) {
        seek_playback(transport_frame - 1);
        freeze_frame();
    } else if (key_pressed(KEY_PERIOD)) {
        play_frames(1);
        freeze_frame();
    } else {
        show_frozen_frame();
    }
}

// What the transport keys of this pass ask for, and the frames played for it.
static void run_transport(void)
{
    transport_speed = 0;
    if (key_pressed(KEY_SPACE)) {
        transport_paused = !transport_paused;
        if (transport_paused) {
            pause_here();
            return;
        }
    }
    if (key_pressed(KEY_LEFT)) {
        seek_playback(shift_held() ? 1 : transport_frame - SEEK_BACK_FRAMES);
        if (transport_paused)
            freeze_frame();
        return;
    }
    if (transport_paused) {
        run_paused();
        return;
    }
    transport_speed = key_hold[KEY_RIGHT] > 0 ? (shift_held() ? FASTER_FORWARD : FAST_FORWARD) : 1;
    play_frames(transport_speed);
}

void playback_screen(void)
{
    if (key_pressed(KEY_TAB))
        overlay_hidden = !overlay_hidden;
    run_transport();
    if (scene == SCENE_REPLAY && !overlay_hidden)
        draw_playback_overlay(transport_frame, transport_length, transport_speed, transport_paused,
                              transport_keys_lit);
}

int open_replay_at_start(const char* path)
{
    struct stat info;
    const char* why = nullptr;
    if (stat(path, &info) != 0)
        why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        why = "not a regular file";
    else if (info.st_size == 0)
        why = "empty";
    else if (read_replay_path(path, nullptr) < 0)
        why = std::strerror(errno);
    if (why) {
        std::fprintf(stderr, "vireel: %s: cannot play this replay: %s\n", path, why);
        return -1;
    }
    if (info.st_size != REPLAY_FILE_BYTES)
        std::fprintf(stderr, "vireel: %s: warning: %lld bytes, not %d; played as far as it goes\n", path,
                     static_cast<long long>(info.st_size), REPLAY_FILE_BYTES);
    open_playback();
    returns_to_title = 1;
    return 0;
}
