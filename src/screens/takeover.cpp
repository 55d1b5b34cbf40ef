// The take-over: the theatre's state handed to a live game, and the practice it becomes.
#include "screens/takeover.h"

#include "puzzle/playback.h"
#include "screens/language.h"
#include "screens/playback_screen.h"
#include "screens/scene.h"

#include <cstdio>
#include <cstring>

int live_kind = HISTORY_PLAIN;
int practice_taken_at;
static char practice_origin[ORIGIN_DATE_MAX];  // a practice: "2026-12-20", the replay's date, "" unknown
char theatre_origin[ORIGIN_DATE_MAX];
int theatre_mark;

enum { SECONDS_PER_MINUTE = 60, DATE_LENGTH = 10 };

void forget_theatre_file(void)
{
    theatre_origin[0] = '\0';
    theatre_mark = 0;
}

void note_theatre_file(const char* path)
{
    forget_theatre_file();
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    if (history_name_score(name) < 0)
        return;  // a slot's file or one of the player's own: its date is not known
    std::snprintf(theatre_origin, sizeof theatre_origin, "%.*s", DATE_LENGTH, name);
    int taken_at = 0;
    if (history_name_kind(name, &taken_at) == HISTORY_PRACTICE)
        theatre_mark = taken_at;
}

void take_over_theatre(void)
{
    if (transport_frame < 1)
        play_playback_frame(0, 0, true);  // the set-up shows nothing yet: the first frame is the one taken
    else
        seek_playback(transport_frame);  // the frame shown, drawn once more as the live game would
    transport_speed = 0;  // the frame shown was heard already
    transport_paused = 0;
    take_over_playback();
    live_kind = HISTORY_PRACTICE;
    practice_taken_at = transport_frame;
    std::snprintf(practice_origin, sizeof practice_origin, "%s", theatre_origin);
    scene = SCENE_PLAY;
}

void live_kind_pass(void)
{
    if (scene == SCENE_TITLE)
        live_kind = HISTORY_PLAIN;
}

int live_game_may_be_best(void) { return live_kind != HISTORY_PRACTICE; }

int live_game_may_be_sent(void) { return live_kind == HISTORY_PLAIN; }

void practice_line(char* out, int size)
{
    int seconds = practice_taken_at / FRAMES_PER_SECOND;
    int minutes = seconds / SECONDS_PER_MINUTE;
    seconds %= SECONDS_PER_MINUTE;
    if (practice_origin[0])
        std::snprintf(out, static_cast<size_t>(size), tr("練習: %d:%02d から (%s のゲーム)"), minutes, seconds,
                      practice_origin);
    else
        std::snprintf(out, static_cast<size_t>(size), tr("練習: リプレイの %d:%02d から"), minutes, seconds);
}

int keep_live_game(int how) { return save_marked_game_to_history(how, live_kind, practice_taken_at); }
