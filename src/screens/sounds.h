// The sound table: every effect and piece of music, the file it comes from, how loud it plays;
// and the player's mute switch and volumes.
#pragma once

enum {
    SOUND_MENU_MOVE,
    SOUND_MENU_CONFIRM,
    SOUND_HELP_BLIP,
    SOUND_PAGE_TURN,
    SOUND_LOGO_LAND,
    SOUND_COUNTDOWN,
    SOUND_START,
    SOUND_CURSOR_MOVE,
    SOUND_TURN_CW,
    SOUND_TURN_CCW,
    SOUND_LANDING,
    SOUND_CLEAR_1,  // chain 1; each link after it one row further, up to SOUND_CLEAR_1 + CLEAR_PITCHES - 1
    SOUND_CLEAR_8 = SOUND_CLEAR_1 + 7,
    SOUND_BOOST_START,
    SOUND_BOOST_END,
    SOUND_CLOCK_TICK,
    SOUND_TIME_UP,
    SOUND_RESULT,
    SOUND_HI_SCORE,
    SOUND_REPLAY_SAVED,
    SOUND_PAUSE_IN,
    SOUND_PAUSE_OUT,
    SOUND_REFUSE,
    SOUND_TABLE_SIZE,
};
enum { CLEAR_PITCHES = SOUND_CLEAR_8 - SOUND_CLEAR_1 + 1 };

enum { MUSIC_TITLE, MUSIC_PLAY, MUSIC_BOOST, MUSIC_TABLE_SIZE };

enum { VOLUME_LEVELS = 10, DEFAULT_EFFECTS_LEVEL = 8, DEFAULT_MUSIC_LEVEL = 6 };

struct SoundRow {
    int id;
    const char* cue;   // what starts it
    const char* file;  // inside the asset folder (asset_path)
    int volume;        // 0..128 at full effects volume
};
extern const SoundRow sound_table[SOUND_TABLE_SIZE];
struct MusicRow {
    int id;
    const char* cue;
    const char* file;
};
extern const MusicRow music_table[MUSIC_TABLE_SIZE];

// Once, after the audio has started: loads every row. A file that cannot
// be read leaves its row silent.
void load_sounds(void);

// Called on the frame of an event by the screens and the shell: starts the row's sound at its
// volume scaled by the effects level; nothing while muted.
void play_sound(int id);
// For a clear: the pitch climbs with the chain (1, 2, ...), capped.
void play_clear_sound(int chain);

// At start-up from the command line and settings, and as the player changes it:
// on = 1 silences effects and music, 0 brings them back.
void audio_set_muted(int on);
int audio_muted(void);
// From the settings, at start-up and as they change: effects and music levels, each 0..10
// (clamped).
void audio_set_volumes(int effects, int music);
// Once a pass: the music's loudness (0..128) for the current levels, mute,
// and whether the game is paused (the music ducks).
int music_volume(int ducked);
