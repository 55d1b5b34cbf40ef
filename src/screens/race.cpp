// The race: the ghost recorded, the live game dealt on its seed, the panel in step, the winner.
#include "screens/race.h"

#include "puzzle/game.h"
#include "save/replay_file.h"
#include "screens/ghost_panel.h"
#include "screens/language.h"
#include "screens/playback_screen.h"
#include "screens/scene.h"
#include "screens/takeover.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int race_running;
int race_frame;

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
        std::snprintf(out, static_cast<size_t>(size), tr("レースに勝ちました: %d 点差"), margin);
    else if (margin < 0)
        std::snprintf(out, static_cast<size_t>(size), tr("レースに負けました: %d 点差"), -margin);
    else
        std::snprintf(out, static_cast<size_t>(size), "%s", tr("レースは引き分けです"));
    return 1;
}
