// The replay theatre: transport keys over the playback, seeking by re-enacting from the set-up, the overlay.
#include "screens/playback_screen.h"

#include "platform/i_video.h"
#include "puzzle/frame.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "save/replay_file.h"
#include "screens/pause.h"
#include "screens/play_field.h"
#include "screens/playback_overlay.h"
#include "screens/scene.h"
#include "screens/takeover.h"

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
static int theatre_keys_frames;  // frames the theatre's keys still show (from the opening, or H)

// How long the theatre's keys show when a replay opens, or H is pressed.
enum { THEATRE_KEYS_SHOWN_FRAMES = 4 * FRAMES_PER_SECOND };

static unsigned frozen_frame[SCREEN_WIDTH * SCREEN_HEIGHT];  // the frame shown while paused
static int way_back = SCENE_REPLAY_SELECT;                  // the scene the playback was opened from

// Back to the set-up of the replay as it was loaded.
static void restart_from_setup(void)
{
    restart_playback();
    transport_frame = 0;
}

void open_playback(void)
{
    way_back = SCENE_REPLAY_SELECT;
    forget_theatre_file();
    start_playback(input_log, game_seed);
    transport_length = play_to_end(PLAYBACK_FRAME_CAP, nullptr, nullptr);
    if (transport_length < 0)
        transport_length = PLAYBACK_FRAME_CAP;  // it plays on past the bar's end
    restart_from_setup();
    transport_paused = 0;
    transport_speed = 1;
    transport_keys_lit = 0;
    theatre_keys_frames = THEATRE_KEYS_SHOWN_FRAMES;
    scene = SCENE_REPLAY;
}

void play_playback_frame(int escape, int z, bool drawn)
{
    int outcome = playback_step(escape, z, drawn ? draw_game_layer : nullptr);
    note_frame_outcome(outcome);
    transport_keys_lit = playback_keys;
    transport_frame++;
    if (outcome == FRAME_ENDS)
        scene = playback_way_back();
    else if (outcome == FRAME_PAUSES)
        enter_pause(1);
}

// `count` frames with the pass's Escape (or one kept from a frame that could not pause) and Z,
// only the last one drawn; stops where the playback
// leaves its scene.
static void play_frames(int count)
{
    for (int k = 0; k < count && scene == SCENE_REPLAY; k++)
        play_playback_frame(escape_for_frame(), key_pressed(KEY_Z), k + 1 == count);
}

int playback_way_back(void) { return way_back; }

void open_playback_from(int scene_to_return_to)
{
    open_playback();
    way_back = scene_to_return_to;
}

void seek_playback(int frame)
{
    if (frame < 1)
        frame = 1;
    restart_from_setup();
    while (transport_frame < frame - 1) {
        playback_step(0, 0, nullptr);
        transport_frame++;
    }
    playback_step(0, 0, draw_game_layer);
    transport_keys_lit = playback_keys;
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
    if (key_pressed(TAKE_OVER_KEY)) {
        take_over_theatre();
        return;
    }
    if (key_pressed(KEY_TAB))
        overlay_hidden = !overlay_hidden;
    if (key_pressed(KEY_H))
        theatre_keys_frames = theatre_keys_frames > 0 ? 0 : THEATRE_KEYS_SHOWN_FRAMES;
    run_transport();
    if (scene != SCENE_REPLAY || overlay_hidden)
        return;
    draw_playback_overlay(transport_frame, transport_length, transport_speed, transport_paused, transport_keys_lit);
    draw_progress_mark(theatre_mark, transport_length);
    if (theatre_keys_frames > 0) {
        theatre_keys_frames--;
        draw_theatre_keys();
    }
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
    open_playback_from(SCENE_TITLE);
    note_theatre_file(path);
    return 0;
}

int open_replay_paused_at(const char* path, int frame, int overlay)
{
    if (open_replay_at_start(path) != 0)
        return -1;
    overlay_hidden = overlay ? 0 : 1;
    if (frame > 0) {
        seek_playback(frame < transport_length ? frame : transport_length);
        freeze_frame();
        transport_paused = 1;
    }
    return 0;
}
