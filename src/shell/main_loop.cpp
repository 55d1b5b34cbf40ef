// Start-up, the frame loop with its key counters, scene switch, frame-rate text and pacing, and shutdown.
#include "shell/shell.h"

#include "platform/i_audio.h"
#include "platform/i_system.h"
#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "puzzle/random.h"
#include "save/file_io.h"
#include "save/instance_lock.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/help.h"
#include "screens/history_browser.h"
#include "screens/language.h"
#include "screens/pause.h"
#include "screens/race.h"
#include "screens/playback_screen.h"
#include "screens/replay_select.h"
#include "screens/result.h"
#include "screens/sounds.h"
#include "screens/takeover.h"
#include "screens/title.h"
#include "screens/assets.h"
#include "shell/ghost_fetch.h"
#include "shell/input.h"
#include "shell/online.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "shell/sound_cues.h"

float fps_value;      // last measured frame rate, shown bottom right
int fps_frame_count;  // passes since the last time stamp, 0..FPS_PERIOD
static int fps_stamp;  // clock at the last time stamp, ms

enum { FPS_PERIOD = FRAMES_PER_SECOND, FPS_TEXT_X = 570, FPS_TEXT_Y = 445 };
// The clock counts milliseconds in 31 bits and wraps after about 24.8 days.
enum { CLOCK_MASK = 0x7FFFFFFF, CLOCK_HALF = 0x40000000 };
// No frame waits longer than one frame (rounded up), whatever the clock did.
enum { MS_PER_SECOND = 1000, LONGEST_WAIT_MS = (MS_PER_SECOND + FRAMES_PER_SECOND - 1) / FRAMES_PER_SECOND };
// Frames a late loop runs without sleeping to get back on its schedule.
enum { CATCH_UP_FRAMES = 2 };
enum { FPS_COLOR_GAME = 0xFF0000, FPS_COLOR_MENU = 0xFFAA00 };

// What runs in a frame of each scene; values without a row (10 to 13, or anything unknown)
// run no screen.
namespace {
struct SceneRow {
    int scene;
    void (*screen)(void);
};
}  // namespace
static const SceneRow scene_table[] = {
    {SCENE_TITLE, title_screen},
    {SCENE_PLAY, live_game_frame},
    {SCENE_RESULT, result_screen},
    {SCENE_REPLAY, replay_scene_frame},
    {SCENE_REPLAY_SELECT, replay_select_screen},
    {SCENE_HELP, help_screen},
    {SCENE_PAUSE, pause_screen},
    {SCENE_HISTORY, history_browser_screen},
    {SCENE_SETTINGS, settings_screen},
    {SCENE_KEY_LIST, key_list_screen},
};

void update_key_hold(const unsigned char keys[KEY_COUNT])
{
    for (int code = 0; code < KEY_COUNT; code++)
        key_hold[code] = keys[code] == 1 ? key_hold[code] + 1 : 0;
}

void run_scene(void)
{
    for (const SceneRow& row : scene_table) {
        if (row.scene == scene) {
            row.screen();
            return;
        }
    }
}

// Milliseconds from `from` to `to` on the wrapping clock: the difference modulo 2^31, read as
// negative when `to` is the earlier of the two.
static int clock_difference(int to, int from)
{
    unsigned d = (static_cast<unsigned>(to) - static_cast<unsigned>(from)) & CLOCK_MASK;
    return d >= CLOCK_HALF ? static_cast<int>(d) - CLOCK_MASK - 1 : static_cast<int>(d);
}

// Takes a time stamp every FPS_PERIOD passes and turns the time they took into a rate.
static void measure_frame_rate(void)
{
    if (fps_frame_count == 0) {
        fps_stamp = i_clock_ms();
    } else if (fps_frame_count == FPS_PERIOD) {
        int now = i_clock_ms();
        fps_value = static_cast<float>(1000.0 / (clock_difference(now, fps_stamp) / static_cast<double>(FPS_PERIOD)));
        fps_stamp = now;
        fps_frame_count = 0;
    }
    fps_frame_count++;
}

void draw_frame_rate(void)
{
    bool in_game = scene == SCENE_PLAY || scene == SCENE_REPLAY || scene == SCENE_PAUSE;
    i_draw_font_textf(FPS_TEXT_X, FPS_TEXT_Y, in_game ? FPS_COLOR_GAME : FPS_COLOR_MENU, font_figures, 0, "%.1fFPS",
                      static_cast<double>(fps_value));
}

// Sleeps until this frame's slot on the schedule that started at the last time stamp, so a
// slow frame is caught up by the frames after it; never longer than a frame. More than
// CATCH_UP_FRAMES behind (the window was minimised, the machine stalled), the schedule starts
// again from now instead of running a burst of frames back to back.
static void pace_frame(void)
{
    int now = i_clock_ms();
    int wait = (fps_frame_count * MS_PER_SECOND) / FRAMES_PER_SECOND - clock_difference(now, fps_stamp);
    if (wait < -CATCH_UP_FRAMES * MS_PER_SECOND / FRAMES_PER_SECOND) {
        fps_stamp = now;
        fps_frame_count = 0;
        return;
    }
    if (wait > LONGEST_WAIT_MS)
        wait = LONGEST_WAIT_MS;
    if (wait > 0)
        i_sleep_ms(wait);
}

// A live game that reaches the result screen is kept in the history, whatever is chosen there;
// one given up from the pause (the only way from a live game's pause to the title) is kept too,
// marked as quit.
static void keep_finished_game(int scene_before)
{
    if (game_result_raised())
        keep_live_game(GAME_FINISHED);
    else if (scene_before == SCENE_PAUSE && scene == SCENE_TITLE && paused_playback == 0)
        keep_live_game(GAME_QUIT);
}

// What the title's first frames do not need is loaded after the first frame, one step a pass,
// so the window shows the title sooner and no frame waits for all of it at once.
static void start_sound(void)
{
    if (i_audio_start() == 0)
        load_sounds();
}
// The help lines are laid out by use_language at start-up, so they are not among these. A step
// that reads pictures waits for them where they come after the first frame (a browser's page):
// a help page opened before then shows its picture from the pass it is in.
namespace {
struct LaterLoad {
    void (*load)(void);
    int reads_pictures;
};
}  // namespace
static const LaterLoad later_loads[] = {
    {start_sound, 0},
    {load_play_images, 1},
    {load_help_assets, 1},
};
enum { LATER_LOAD_STEPS = sizeof later_loads / sizeof later_loads[0] };
static int later_loads_done;  // steps of later_loads run so far

static void load_later_step(void)
{
    if (later_loads_done < LATER_LOAD_STEPS && (!later_loads[later_loads_done].reads_pictures || i_pictures_ready()))
        later_loads[later_loads_done++].load();
}

// Loads the next step whatever has arrived.
static void load_next_step(void) { later_loads[later_loads_done++].load(); }

void finish_loading(void)
{
    while (later_loads_done < LATER_LOAD_STEPS)
        load_next_step();
}

int game_start(void)
{
    if (take_instance_lock() == LOCK_BUSY)
        return START_LOCKED;
    forget_save_warnings();
    if (i_start("Vireel") != 0) {
        release_instance_lock();
        return START_NO_PLATFORM;
    }
    fps_value = 0.0f;
    fps_stamp = 0;
    fps_frame_count = 0;
    seed_random(i_clock_ms());
    forget_later_images();
    load_title_assets();
    later_loads_done = 0;
    use_language(text_language);  // the fonts and the help pages of the language in use
    start_title();
    title_intro_skippable = read_save_data() > 0;  // seen whole once, it may be skipped
    check_replay_slots();
    scene = SCENE_TITLE;
    return START_OK;
}

int game_pass(void)
{
    if (i_process_messages() != 0 || i_clear_screen() != 0)
        return 1;
    follow_full_screen_switch();
    unsigned char keys[KEY_COUNT];
    read_game_keys(keys);
    update_key_hold(keys);
    if (scene == SCENE_QUIT)
        return 1;
    int scene_before = scene;
    lower_game_result();
    run_scene();
    update_sound_after_scene(scene_before);
    keep_finished_game(scene_before);
    live_kind_pass();
    race_pass();
    ghost_fetch_pass();
    online_pass();
    measure_frame_rate();
    if (game_settings.show_fps)
        draw_frame_rate();
    i_present();
    load_later_step();
    pace_frame();
    return 0;
}

void game_shutdown(void)
{
    online_stop();
    write_save_data();
    i_audio_shutdown();
    i_shutdown();
    release_instance_lock();
}
