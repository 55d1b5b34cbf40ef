// Fetching a ghost's replay by URL without holding up a frame, and starting its race on the title.
#include "shell/ghost_fetch.h"

#include "platform/i_net.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "screens/language.h"
#include "screens/race.h"
#include "screens/scene.h"
#include "shell/online.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

using nlohmann::json;

enum { HTTP_OK = 200, BOARD_ENTRIES = 100 };
static const char board_empty[] = TR_MARK("今日のランキングにはまだゲームがありません");
static const char not_on_board[] = TR_MARK("今日のランキングにあなたのゲームはありません");

static int fetch_handle = -1;
static int fetching_board;  // DAILY_GHOST_* while the day's board is asked for, else a replay is
static char fetch_url[NET_URL_MAX];
static unsigned char fetched[NET_ANSWER_MAX];
static int fetched_size;  // > 0 once a replay arrived, until its race starts

// A look at today's board of its own, so that R and B pressed meanwhile are not held up by it.
enum { PEEK_ANSWER_MAX = 8192 };  // a board of one entry; a longer answer is no such board
static int peek_handle = -1;
static unsigned char peeked[PEEK_ANSWER_MAX];
static int title_was_shown;  // the title showed in the pass before

int ghost_fetch_waiting(void) { return fetch_handle >= 0 || fetched_size > 0 || peek_handle >= 0; }

int is_ghost_url(const char* value)
{
    return std::strncmp(value, "http://", 7) == 0 || std::strncmp(value, "https://", 8) == 0;
}

int fetch_ghost(const char* url)
{
    if (fetch_handle >= 0)
        i_net_finish(fetch_handle);
    fetched_size = 0;
    fetching_board = DAILY_GHOST_NONE;
    std::snprintf(fetch_url, sizeof fetch_url, "%s", url);
    fetch_handle = i_net_start("GET", url, nullptr, 0, nullptr, 0);
    if (fetch_handle < 0) {
        std::fprintf(stderr, "vireel: %s: cannot race this replay: the request could not start\n", url);
        return -1;
    }
    return 0;
}

static void say_on_title(const char* text) { std::snprintf(race_note, sizeof race_note, "%s", text); }

// The id of the board's game asked for: its first entry, or the one under the player's name; 0
// when there is none (an empty board, the player not on it, an answer that is no board).
static long long board_game_id(const json& board, int which)
{
    if (!board.is_object() || !board.contains("entries") || !board["entries"].is_array())
        return 0;
    for (const json& entry : board["entries"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer())
            continue;
        bool mine = entry.contains("name") && entry["name"].is_string() &&
                    entry["name"].get<std::string>() == online_player_name();
        if (which == DAILY_GHOST_TOP || mine)
            return entry["id"].get<long long>();
    }
    return 0;
}

// The day's board answered: its game's replay is asked for next.
static void board_answered(int which, const unsigned char* bytes, int count)
{
    json board = json::parse(bytes, bytes + count, nullptr, false);
    long long id = board_game_id(board, which);
    if (id <= 0) {
        say_on_title(tr(which == DAILY_GHOST_TOP ? board_empty : not_on_board));
        return;
    }
    char url[NET_URL_MAX];
    std::snprintf(url, sizeof url, "%s/api/games/%lld/replay", online_server(), id);
    if (fetch_ghost(url) != 0)
        say_on_title(tr("ゴーストを取り寄せられませんでした"));
}

// The answer: the day's board, or a replay file's bytes (a short one plays as far as it goes).
static void take_answer(int outcome, int status)
{
    int count = outcome == NET_ANSWERED ? i_net_answer(fetch_handle, fetched, sizeof fetched) : 0;
    i_net_finish(fetch_handle);
    fetch_handle = -1;
    int board = fetching_board;
    fetching_board = DAILY_GHOST_NONE;
    if (outcome != NET_ANSWERED || status != HTTP_OK || count <= 0) {
        std::fprintf(stderr, "vireel: %s: cannot race this replay: %s %d\n", fetch_url,
                     outcome == NET_ANSWERED ? "HTTP" : "no answer", status);
        say_on_title(tr("ゴーストを取り寄せられませんでした"));
    } else if (board) {
        board_answered(board, fetched, count);
    } else {
        fetched_size = count < REPLAY_FILE_BYTES ? count : REPLAY_FILE_BYTES;
    }
}

// Today's board, asked for the game to race; nothing while another fetch is under way.
static void ask_for_board(int which)
{
    if (fetch_handle >= 0 || !online_server()[0])
        return;
    char url[NET_URL_MAX];
    std::snprintf(url, sizeof url, "%s/api/rankings?board=daily&limit=%d", online_server(), BOARD_ENTRIES);
    if (fetch_ghost(url) != 0) {
        say_on_title(tr("ゴーストを取り寄せられませんでした"));
        return;
    }
    fetching_board = which;
}

// The first entry of today's board, asked for each time the title shows: whether it holds a
// game (the way in offers the races once it does).
static void peek_at_board(void)
{
    if (peek_handle >= 0 || !online_server()[0])
        return;
    char url[NET_URL_MAX];
    std::snprintf(url, sizeof url, "%s/api/rankings?board=daily&limit=1", online_server());
    peek_handle = i_net_start("GET", url, nullptr, 0, nullptr, 0);
}

// An answer that is no board, or none at all, leaves what was known.
static void poll_peek(void)
{
    int status = 0;
    int outcome = i_net_poll(peek_handle, &status);
    if (outcome == NET_PENDING)
        return;
    int count = outcome == NET_ANSWERED && status == HTTP_OK ? i_net_answer(peek_handle, peeked, sizeof peeked) : 0;
    i_net_finish(peek_handle);
    peek_handle = -1;
    json board = json::parse(peeked, peeked + (count > 0 ? count : 0), nullptr, false);
    if (board.is_object() && board.contains("total") && board["total"].is_number_integer())
        daily_board_has_games = board["total"].get<long long>() > 0;
}

void ghost_fetch_pass(void)
{
    if (scene == SCENE_TITLE && !title_was_shown)
        peek_at_board();
    title_was_shown = scene == SCENE_TITLE;
    if (peek_handle >= 0)
        poll_peek();
    if (int which = take_daily_ghost_request())
        ask_for_board(which);
    if (fetch_handle >= 0) {
        int status = 0;
        int outcome = i_net_poll(fetch_handle, &status);
        if (outcome != NET_PENDING)
            take_answer(outcome, status);
    }
    if (fetched_size <= 0 || scene != SCENE_TITLE)
        return;
    decode_replay(fetched, fetched_size);
    fetched_size = 0;
    if (race_loaded_replay() != 0)
        std::fprintf(stderr, "vireel: %s: cannot race this replay: it never ends\n", fetch_url);
}
