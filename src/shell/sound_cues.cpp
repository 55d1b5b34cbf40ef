// Rule events, scene changes and scenes mapped onto sounds and music; the M key and its note.
#include "shell/sound_cues.h"

#include "platform/i_audio.h"
#include "platform/i_text.h"
#include "puzzle/events.h"
#include "puzzle/game.h"
#include "save/score_file.h"
#include "screens/language.h"
#include "screens/sounds.h"
#include "shell/settings.h"
#include "shell/settings_screen.h"
#include "shell/shell.h"

// One row an event bit: the sound it starts (a clear picks its pitch from the chain instead).
struct EventSound {
    int event;
    int sound;
};
static const EventSound event_sounds[] = {
    {EVENT_COUNTDOWN, SOUND_COUNTDOWN},
    {EVENT_START, SOUND_START},
    {EVENT_MOVE, SOUND_CURSOR_MOVE},
    {EVENT_TURN_CW, SOUND_TURN_CW},
    {EVENT_TURN_CCW, SOUND_TURN_CCW},
    {EVENT_LANDED, SOUND_LANDING},
    {EVENT_BOOST_START, SOUND_BOOST_START},
    {EVENT_BOOST_END, SOUND_BOOST_END},
    {EVENT_CLOCK_TICK, SOUND_CLOCK_TICK},
    {EVENT_TIME_UP, SOUND_TIME_UP},
};

// A scene change fades one piece out and the next in; BOOST swaps in its layer at once, from
// the same place in the tune.
enum { SCENE_FADE_MS = 700, LAYER_FADE_MS = 150 };

// The note shown after M, over the frame's bottom left for two seconds.
enum { MUTE_NOTE_FRAMES = 120, MUTE_NOTE_X = 10, MUTE_NOTE_Y = 458, MUTE_NOTE_COLOR = 0xFFFFFF };

static int music_now = AUDIO_NO_MUSIC;      // the piece last asked of the platform
static int music_refused = AUDIO_NO_MUSIC;  // a piece that failed to start: asked again once another was wanted
static int mute_note_frames;            // frames the mute note still shows

void play_rule_event_sounds(void)
{
    if (rule_events & EVENT_CLEAR)
        play_clear_sound(event_chain);
    for (const EventSound& row : event_sounds)
        if (rule_events & row.event)
            play_sound(row.sound);
}

static bool in_game(int s) { return s == SCENE_PLAY || s == SCENE_REPLAY; }

static void play_scene_change_sound(int from, int to)
{
    if (in_game(from) && to == SCENE_PAUSE)
        play_sound(SOUND_PAUSE_IN);
    else if (from == SCENE_PAUSE && in_game(to))
        play_sound(SOUND_PAUSE_OUT);
}

// The game's piece waits for the end of the countdown; the pause keeps it, ducked.
static int music_for_scene(int s)
{
    if (in_game(s) || s == SCENE_PAUSE) {
        if (countdown > 0)
            return AUDIO_NO_MUSIC;
        return boost_active == 1 ? MUSIC_BOOST : MUSIC_PLAY;
    }
    if (s == SCENE_QUIT)
        return AUDIO_NO_MUSIC;
    return MUSIC_TITLE;
}

static bool is_game_piece(int id) { return id == MUSIC_PLAY || id == MUSIC_BOOST; }

// The platform says when a piece could not start; then it is not believed to play, and not
// asked for again every frame.
static void follow_scene_music(void)
{
    int wanted = music_for_scene(scene);
    bool refused = wanted != AUDIO_NO_MUSIC && wanted == music_refused;
    if (!refused)
        music_refused = AUDIO_NO_MUSIC;
    if (wanted != music_now && !refused) {
        if (is_game_piece(wanted) && is_game_piece(music_now))
            i_play_music(wanted, LAYER_FADE_MS, i_music_position_ms() + LAYER_FADE_MS);
        else
            i_play_music(wanted, SCENE_FADE_MS, 0);
        music_now = wanted;
    }
    i_set_music_volume(music_volume(scene == SCENE_PAUSE));
    i_audio_frame();
    if (music_now != AUDIO_NO_MUSIC && i_music_current() == AUDIO_NO_MUSIC) {
        music_refused = music_now;
        music_now = AUDIO_NO_MUSIC;
    }
}

static void draw_mute_note(void)
{
    if (mute_note_frames <= 0)
        return;
    mute_note_frames--;
    i_draw_text(MUTE_NOTE_X, MUTE_NOTE_Y, MUTE_NOTE_COLOR, audio_muted() ? tr("SOUND OFF (M)") : tr("SOUND ON (M)"));
}

void update_sound_after_scene(int scene_before)
{
    if (key_pressed(KEY_M) && !settings_typing && !settings_binding) {
        audio_set_muted(!audio_muted());
        game_settings.mute = audio_muted();  // the settings show it, and the end of the game keeps it
        mute_note_frames = MUTE_NOTE_FRAMES;
    }
    if (game_result_raised())
        play_sound(beats_hi_score(score) ? SOUND_HI_SCORE : SOUND_RESULT);
    else if (scene != scene_before)
        play_scene_change_sound(scene_before, scene);
    follow_scene_music();
    draw_mute_note();
}
