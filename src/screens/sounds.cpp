// The sound table, the mute switch and the volume levels.
#include "screens/sounds.h"

#include "platform/i_audio.h"
#include "screens/assets.h"

// Owned here: the player's choices.
static int muted;
static int effects_level = DEFAULT_EFFECTS_LEVEL;
static int music_level = DEFAULT_MUSIC_LEVEL;

enum { DUCK_DIVISOR = 4 };  // the music under the pause plays at a quarter of its loudness

// One row a sound, in id order.
const SoundRow sound_table[SOUND_TABLE_SIZE] = {
    {SOUND_MENU_MOVE, "a menu's selection moves", "sound/menu_move.wav", 80},
    {SOUND_MENU_CONFIRM, "a menu item is chosen", "sound/menu_confirm.wav", 96},
    {SOUND_HELP_BLIP, "the help text types out (every fourth character)", "sound/help_blip.wav", 40},
    {SOUND_PAGE_TURN, "a help page is turned", "sound/page_turn.wav", 88},
    {SOUND_LOGO_LAND, "the title's name lands at the end of the intro", "sound/logo_land.wav", 112},
    {SOUND_COUNTDOWN, "the countdown shows 3, 2 and 1", "sound/countdown.wav", 96},
    {SOUND_START, "the countdown ends and play starts", "sound/start.wav", 104},
    {SOUND_CURSOR_MOVE, "the cursor moves", "sound/cursor_move.wav", 36},
    {SOUND_TURN_CW, "four pieces turn clockwise", "sound/turn_cw.wav", 80},
    {SOUND_TURN_CCW, "four pieces turn counter-clockwise", "sound/turn_ccw.wav", 80},
    {SOUND_LANDING, "falling pieces land", "sound/landing.wav", 72},
    {SOUND_CLEAR_1, "a clear at chain 1", "sound/clear1.wav", 100},
    {SOUND_CLEAR_1 + 1, "a clear at chain 2", "sound/clear2.wav", 102},
    {SOUND_CLEAR_1 + 2, "a clear at chain 3", "sound/clear3.wav", 104},
    {SOUND_CLEAR_1 + 3, "a clear at chain 4", "sound/clear4.wav", 106},
    {SOUND_CLEAR_1 + 4, "a clear at chain 5", "sound/clear5.wav", 108},
    {SOUND_CLEAR_1 + 5, "a clear at chain 6", "sound/clear6.wav", 110},
    {SOUND_CLEAR_1 + 6, "a clear at chain 7", "sound/clear7.wav", 112},
    {SOUND_CLEAR_8, "a clear at chain 8 or more", "sound/clear8.wav", 114},
    {SOUND_BOOST_START, "the gauge is full and BOOST starts", "sound/boost_start.wav", 116},
    {SOUND_BOOST_END, "BOOST runs out", "sound/boost_end.wav", 104},
    {SOUND_CLOCK_TICK, "each of the last ten seconds of the clock", "sound/clock_tick.wav", 96},
    {SOUND_TIME_UP, "TIME UP", "sound/time_up.wav", 116},
    {SOUND_RESULT, "the result shows the points", "sound/result.wav", 100},
    {SOUND_HI_SCORE, "the result shows HI SCORE!!", "sound/hi_score.wav", 116},
    {SOUND_REPLAY_SAVED, "a replay is saved", "sound/replay_saved.wav", 100},
    {SOUND_PAUSE_IN, "the game pauses", "sound/pause_in.wav", 96},
    {SOUND_PAUSE_OUT, "the game resumes", "sound/pause_out.wav", 96},
    {SOUND_REFUSE, "a choice that cannot be made (an empty slot, a key already taken)", "sound/refuse.wav", 88},
};

// One row a piece, in id order; each loops.
const MusicRow music_table[MUSIC_TABLE_SIZE] = {
    {MUSIC_TITLE, "title, menus, help, result", "sound/music_title.ogg"},
    {MUSIC_PLAY, "a game or a playback after its countdown", "sound/music_play.ogg"},
    {MUSIC_BOOST, "the same, during BOOST (the play piece with a second layer)", "sound/music_boost.ogg"},
};

void load_sounds(void)
{
    for (const SoundRow& row : sound_table)
        i_load_sound(row.id, asset_path(row.file));
    for (const MusicRow& row : music_table)
        i_load_music(row.id, asset_path(row.file));
}

void play_sound(int id)
{
    if (muted || id < 0 || id >= SOUND_TABLE_SIZE)
        return;
    i_play_sound(id, sound_table[id].volume * effects_level / VOLUME_LEVELS);
}

void play_clear_sound(int chain)
{
    if (chain < 1)
        chain = 1;
    if (chain > CLEAR_PITCHES)
        chain = CLEAR_PITCHES;
    play_sound(SOUND_CLEAR_1 + chain - 1);
}

void audio_set_muted(int on)
{
    muted = on != 0;
    if (muted)
        i_stop_sounds();
    i_audio_mute(muted);
}

int audio_muted(void) { return muted; }

static int clamp_level(int level) { return level < 0 ? 0 : (level > VOLUME_LEVELS ? VOLUME_LEVELS : level); }

void audio_set_volumes(int effects, int music)
{
    effects_level = clamp_level(effects);
    music_level = clamp_level(music);
}

int music_volume(int ducked)
{
    if (muted)
        return 0;
    int volume = AUDIO_FULL_VOLUME * music_level / VOLUME_LEVELS;
    return ducked ? volume / DUCK_DIVISOR : volume;
}
