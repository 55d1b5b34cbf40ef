// The race: the ghost recorded, the live game dealt on its seed, the panel in step, the winner.
#include "screens/race.h"

#include "platform/i_text.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "screens/ghost_panel.h"
#include "screens/language.h"
#include "screens/playback_screen.h"
#include "screens/daily_entry.h"
#include "screens/scene.h"
#include "screens/sounds.h"
#include "screens/takeover.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int race_running;
static int race_frame;  // the ghost's frame beside the live frame drawn last
char race_note[RACE_NOTE_MAX];
int daily_board_has_games;

static int daily_ghost_asked;  // DAILY_GHOST_* not yet taken by the ghost fetch

enum { HINT_X = 30, HINT_Y = 380, NOTE_COLOR = 0xFFFFFF };

static void ask_daily_ghost(int which)
{
    play_sound(SOUND_MENU_CONFIRM);
    daily_ghost_asked = which;
    std::snprintf(race_note, sizeof race_note, "%s", tr("ゴーストを取り寄せています…"));
}

void race_entry_frame(int menu_shown)
{
    if (!menu_shown || !online_server_set || scene != SCENE_TITLE)
        return;
    if (race_note[0])
        i_draw_text(HINT_X, HINT_Y, NOTE_COLOR, race_note);
    if (key_pressed(RACE_TOP_KEY))
        ask_daily_ghost(DAILY_GHOST_TOP);
    else if (key_pressed(RACE_MINE_KEY))
        ask_daily_ghost(DAILY_GHOST_MINE);
}

int take_daily_ghost_request(void)
{
    int asked = daily_ghost_asked;
    daily_ghost_asked = DAILY_GHOST_NONE;
    return asked;
}

void race_pass(void)
{
    if (scene == SCENE_TITLE)
        race_running = 0;
}

int race_loaded_replay(void)
{
    if (record_ghost(input_log, game_seed) != 0)
        return -1;
    scene = SCENE_PLAY;  // set before the game is dealt, as the menu does
    new_live_game(game_seed);
    race_note[0] = '\0';
    live_kind = HISTORY_RACE;
    race_running = 1;
    race_frame = 0;
    return 0;
}

int race_replay_file_from(const char* path, int from)
{
    if (from <= 0)
        return race_replay_file(path);
    if (read_replay_path(path, nullptr) < 0 || record_ghost(input_log, game_seed) != 0 ||
        open_replay_paused_at(path, from, 1) != 0) {
        std::fprintf(stderr, "vireel: %s: cannot race this replay\n", path);
        return -1;
    }
    take_over_theatre();
    race_running = 1;
    race_frame = transport_frame;
    return 0;
}

int race_replay_file(const char* path)
{
    if (read_replay_path(path, nullptr) < 0) {
        std::fprintf(stderr, "vireel: %s: cannot race this replay: %s\n", path, std::strerror(errno));
        return -1;
    }
    if (race_loaded_replay() != 0) {
        std::fprintf(stderr, "vireel: %s: cannot race this replay: it never ends\n", path);
        return -1;
    }
    return 0;
}

void race_before_frame(void)
{
    if (!race_running)
        return;
    race_frame++;
    prepare_ghost_picture(race_frame);
}

void race_after_frame(void)
{
    if (race_running)
        draw_ghost_panel(race_frame, score);
}

int race_result_line(char* out, int size)
{
    if (!race_running)
        return 0;
    int margin = score - ghost_final_score;
    if (margin > 0)
        std::snprintf(out, static_cast<size_t>(size), tr("レースで勝ち: %d 点差"), margin);
    else if (margin < 0)
        std::snprintf(out, static_cast<size_t>(size), tr("レースで負け: %d 点差"), -margin);
    else
        std::snprintf(out, static_cast<size_t>(size), "%s", tr("レースは引き分け"));
    return 1;
}
