// The daily challenge's way in from the title, and the notes of the online ranking on the title and result screens.
#include "screens/daily_entry.h"

#include "platform/i_system.h"
#include "platform/i_text.h"
#include "platform/i_video.h"
#include "platform/utf8.h"
#include "puzzle/game.h"
#include "screens/assets.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"
#include "screens/online_texts.h"
#include "screens/race.h"
#include "screens/scene.h"
#include "screens/sounds.h"

#include <cstdio>
#include <cstring>

int online_server_set;
char title_online_note[ONLINE_NOTE_MAX];
char result_online_note[ONLINE_NOTE_MAX];
int daily_game_running;

static int daily_asked;       // a daily game was asked for and not yet taken by the sender
static int daily_wanted;      // a daily game was asked for and the player has not left the title since
static int daily_pending;     // asked for and not yet answered: Left again would waste the day's attempt
static int daily_seed_ready;  // the seed arrived and the game has not started yet
static int daily_seed;
static int daily_note_frames;  // frames the title still shows whether the attempt counts

// The way in above the title's pieces, and its note on a plate of its own above that.
enum { NOTE_COLOR = 0xFFFFFF, HINT_X = 30, HINT_Y = 282 };
static const LookBox note_plate = {LOOK_MARGIN, 226, 368, 50};
static const LookBox note_box = {LOOK_MARGIN + 8, 230, 352, 44};
enum { NOTE_PITCH = 20 };
enum { NOTE_RIGHT_MARGIN = 8 };  // a one-line note ends this far short of the frame's right edge
static const char NOTE_CUT[] = "…";
// Long enough to read "this one counts" (or "practice") before the game starts.
enum { ATTEMPT_NOTE_FRAMES = 90 };

void ask_daily_game(void)
{
    if (daily_pending || daily_seed_ready)
        return;
    std::snprintf(title_online_note, sizeof title_online_note, "%s",
                  tr(online_server_set ? TEXT_DAILY_FETCHING : i_in_browser() ? TEXT_NO_SERVER_PAGE : TEXT_NO_SERVER));
    daily_asked = online_server_set;
    daily_wanted = online_server_set;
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
    daily_pending = 0;
    if (!daily_wanted)  // the player left the title before it came: nothing starts
        return;
    daily_seed_ready = 1;
    daily_note_frames = ATTEMPT_NOTE_FRAMES;
    std::snprintf(title_online_note, sizeof title_online_note, "%s", tr(counts ? TEXT_DAILY_COUNTS : TEXT_DAILY_PRACTICE));
}

void forget_daily_game(void)
{
    if (!daily_wanted && !daily_seed_ready)
        return;
    daily_wanted = 0;
    daily_seed_ready = 0;
    title_online_note[0] = '\0';
}

void daily_attempt_ended(const char* note)
{
    if (note)
        std::snprintf(title_online_note, sizeof title_online_note, "%s", note);
    daily_pending = 0;
    daily_asked = 0;
    daily_wanted = 0;
}

// The rest is a normal game: only the seed differs from the one the clock would give.
static void start_daily_game(void)
{
    daily_seed_ready = 0;
    daily_wanted = 0;
    title_online_note[0] = '\0';
    result_online_note[0] = '\0';
    play_sound(SOUND_MENU_CONFIRM);
    scene = SCENE_PLAY;  // set before the game is dealt, as the menu does
    new_live_game(daily_seed);
    daily_game_running = 1;
}

static void draw_note_text(int x, int y, int color, int font, int edge_color, const char* text)
{
    if (font < 0)
        i_draw_text(x, y, color, text);
    else
        i_draw_font_text(x, y, color, font, edge_color, text);
}

// The longest start of `text` that fits `room` pixels with NOTE_CUT after it, cut between characters.
static void cut_to_width(const char* text, int font, int room, char* out, int size)
{
    int length = static_cast<int>(std::strlen(text));
    for (;;) {
        std::snprintf(out, static_cast<size_t>(size), "%.*s%s", length, text, NOTE_CUT);
        if (length == 0 || i_text_width(font, out) <= room)
            return;
        length = utf8_previous_char(text, length);  // never inside a character
    }
}

void draw_online_note(int x, int y, int color, int font, int edge_color, const char* text)
{
    int room = static_cast<int>(SCREEN_WIDTH) - NOTE_RIGHT_MARGIN - x;
    if (i_text_width(font, text) <= room) {
        draw_note_text(x, y, color, font, edge_color, text);
        return;
    }
    char cut[ONLINE_NOTE_MAX + sizeof NOTE_CUT];
    cut_to_width(text, font, room, cut, sizeof cut);
    draw_note_text(x, y, color, font, edge_color, cut);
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
    // Without a server Left can only say so: the way in shows once there is one.
    if (online_server_set) {
        char hint[HINT_TEXT_MAX];
        hint_text(tr(daily_board_has_games ? TEXT_DAILY_RACE_HINT : TEXT_DAILY_HINT), hint, sizeof hint);
        i_draw_text(HINT_X, HINT_Y, NOTE_COLOR, hint);
    }
    if (title_online_note[0]) {
        look_plate(note_plate);
        look_lines_in(note_box, NOTE_COLOR, font_text, NOTE_PITCH, title_online_note);
    }
    if (key_pressed(KEY_LEFT) && !daily_seed_ready)  // Right and Tab open the settings
        ask_daily_game();
}
