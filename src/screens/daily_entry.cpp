// The daily challenge's way in from the title, and the notes of the online ranking on the title and result screens.
#include "screens/daily_entry.h"

#include "platform/i_text.h"
#include "puzzle/game.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/online_texts.h"
#include "screens/scene.h"
#include "screens/sounds.h"

#include <cstdio>

int online_server_set;
char title_online_note[ONLINE_NOTE_MAX];
char result_online_note[ONLINE_NOTE_MAX];
int daily_game_running;

static int daily_asked;       // a daily game was asked for and not yet taken by the sender
static int daily_pending;     // asked for and not yet answered: Left again would waste the day's attempt
static int daily_seed_ready;  // the seed arrived and the game has not started yet
static int daily_seed;
static int daily_note_frames;  // frames the title still shows whether the attempt counts

enum { NOTE_COLOR = 0xFFFFFF, HINT_X = 30, HINT_Y = 400, NOTE_X = 30, NOTE_Y = 455 };
// Long enough to read "this one counts" (or "practice") before the game starts.
enum { ATTEMPT_NOTE_FRAMES = 90 };

void ask_daily_game(void)
{
    if (daily_pending || daily_seed_ready)
        return;
    std::snprintf(title_online_note, sizeof title_online_note, "%s",
                  tr(online_server_set ? TEXT_DAILY_FETCHING : TEXT_NO_SERVER));
    daily_asked = online_server_set;
    daily_pending = online_server_set;
}

int take_daily_request(void)
{
    int asked = daily_asked;
    daily_asked = 0;
    return asked;
}

void daily_seed_arrived(int seed, bool counts)
{
    daily_seed = seed;
    daily_seed_ready = 1;
    daily_pending = 0;
    daily_note_frames = ATTEMPT_NOTE_FRAMES;
    std::snprintf(title_online_note, sizeof title_online_note, "%s", tr(counts ? TEXT_DAILY_COUNTS : TEXT_DAILY_PRACTICE));
}

void daily_attempt_ended(const char* note)
{
    if (note)
        std::snprintf(title_online_note, sizeof title_online_note, "%s", note);
    daily_pending = 0;
    daily_asked = 0;
}

// The rest is a normal game: only the seed differs from the one the clock would give.
static void start_daily_game(void)
{
    daily_seed_ready = 0;
    title_online_note[0] = '\0';
    result_online_note[0] = '\0';
    play_sound(SOUND_MENU_CONFIRM);
    scene = SCENE_PLAY;  // set before the game is dealt, as the menu does
    new_live_game(daily_seed);
    daily_game_running = 1;
}

void daily_entry_frame(int menu_shown)
{
    daily_game_running = 0;  // back on the title: whatever game ran is over
    if (daily_seed_ready && daily_note_frames-- <= 0) {
        start_daily_game();
        return;
    }
    if (!menu_shown)
        return;
    i_draw_text(HINT_X, HINT_Y, NOTE_COLOR, tr(TEXT_DAILY_HINT));
    if (title_online_note[0])
        i_draw_text(NOTE_X, NOTE_Y, NOTE_COLOR, title_online_note);
    if (key_pressed(KEY_LEFT) && !daily_seed_ready)  // Right and Tab open the settings
        ask_daily_game();
}
