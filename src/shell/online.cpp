// The online sender: asks for today's seed, claims the player's name, sends the outbox's games and shows the rank.
#include "shell/online.h"

#include "platform/i_net.h"
#include "platform/i_system.h"
#include "puzzle/game.h"
#include "save/history.h"
#include "save/online_files.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "screens/daily_entry.h"
#include "screens/language.h"
#include "screens/online_sends.h"
#include "screens/online_texts.h"
#include "screens/scene.h"
#include "shell/shell.h"
#include "shell/terminal_text.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using nlohmann::json;

// What the one request of the sends under way is for (today's seed is asked for beside them).
enum { JOB_NONE, JOB_CLAIM, JOB_SEND, JOB_TOTAL };
enum { SERVER_URL_MAX = NET_URL_MAX - 128, NAME_MAX_BYTES = 128, DATE_BYTES = 11, TICKET_MAX = 160 };
enum { PLAYERS_MAX = 1000000000 };  // no board holds more: a larger rank or size is nonsense

static char server_url[SERVER_URL_MAX];   // "" when the game keeps off the network
static char player_name[NAME_MAX_BYTES];
static char player_token[ONLINE_TOKEN_MAX];
static int job = JOB_NONE;
static int job_handle = -1;
static int daily_handle = -1;  // today's attempt asked for: a send under way never holds it up
static int daily_wanted;                      // a daily attempt is to be asked for (after a claim)
static char daily_ticket[TICKET_MAX];         // the ticket of the attempt under way, "" for none
static char ticket_game[OUTBOX_NAME_MAX];     // the outbox file the ticket goes with
static int sending_stopped;               // the outbox waits for the next start
static int outbox_waiting;                // the outbox may hold games (looked at only while 1)
static char sending_name[OUTBOX_NAME_MAX];  // the outbox file under way
static char passed_over[OUTBOX_NAME_MAX];   // the last outbox entry this run found no game: the next begins after it
static char current_game[OUTBOX_NAME_MAX];  // the outbox file of the game on the result screen
static int current_waiting;                 // 1 until the result screen's game is answered for
static char history_game[HISTORY_SENDS_MAX][OUTBOX_NAME_MAX];  // the outbox file of each history_sends line
static int sent_rank;
static char sent_daily[DATE_BYTES];  // the day's board the game counts for, "" for the all-time board
static unsigned char game_bytes[REPLAY_FILE_BYTES];  // the result screen's game, on its way to the outbox
// A result screen's game the outbox could not keep (a full disk) is sent from game_bytes, once,
// under this name, which no outbox file has.
static const char MEMORY_GAME[] = "memory";
static int memory_game_waiting;
static unsigned char answer_bytes[NET_ANSWER_MAX];

// A token travels in a header: only the characters the server's tokens are made of.
static bool token_is_plain(const char* token)
{
    if (!token[0])
        return false;
    for (const char* c = token; *c; c++)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_'))
            return false;
    return true;
}

// A ticket travels in a URL: digits, letters, '.' and '-' only.
static bool ticket_is_plain(const std::string& ticket)
{
    if (ticket.empty() || ticket.size() >= sizeof daily_ticket)
        return false;
    for (char c : ticket)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

static bool date_is_plain(const char* date)
{
    static const char shape[] = "dddd-dd-dd";
    for (int k = 0; k < DATE_BYTES - 1; k++)
        if (shape[k] == 'd' ? date[k] < '0' || date[k] > '9' : date[k] != shape[k])
            return false;
    return date[DATE_BYTES - 1] == '\0';
}

void online_start(const char* server, const char* name)
{
    size_t length = std::strlen(server);
    while (length > 0 && server[length - 1] == '/')
        length--;
    if (length >= sizeof server_url)
        length = 0;  // too long to be a server's address: as good as none
    std::snprintf(server_url, sizeof server_url, "%.*s", static_cast<int>(length), server);
    std::snprintf(player_name, sizeof player_name, "%s", name);
    online_server_set = server_url[0] != '\0';
    // A token claimed for another name than the one set now is not used: the new name is claimed
    // at the next send, so games go under the name the player chose.
    char token_name[ONLINE_TOKEN_NAME_MAX];
    if (read_online_token(player_token, sizeof player_token, token_name, sizeof token_name) != 0 ||
        !token_is_plain(player_token) || (token_name[0] && std::strcmp(token_name, player_name) != 0))
        player_token[0] = '\0';
    job = JOB_NONE;
    sending_stopped = 0;
    outbox_waiting = 1;
    passed_over[0] = '\0';
    memory_game_waiting = 0;
    current_game[0] = '\0';
    current_waiting = 0;
    for (char* name : history_game)
        name[0] = '\0';
    forget_history_sends();
    result_game_queued = 0;
    daily_wanted = 0;
    daily_ticket[0] = '\0';
    ticket_game[0] = '\0';
    daily_attempt_ended("");
    result_online_note[0] = '\0';
}

void online_set_name(const char* name)
{
    if (std::strcmp(name, player_name) != 0)
        player_token[0] = '\0';  // the token was another name's
    std::snprintf(player_name, sizeof player_name, "%s", name);
}

void online_stop(void)
{
    if (job != JOB_NONE)
        i_net_finish(job_handle);
    if (daily_handle >= 0)
        i_net_finish(daily_handle);
    daily_handle = -1;
    job = JOB_NONE;
    server_url[0] = '\0';
    online_server_set = 0;
    daily_attempt_ended(nullptr);  // an attempt under way is dropped with its request
}

int online_busy(void)
{
    return job != JOB_NONE || daily_handle >= 0 || (online_server_set && !sending_stopped && outbox_waiting);
}

static void start_job(int what, const char* method, const char* path, const char* const* headers, int header_count,
                      const unsigned char* body, int body_size)
{
    char url[NET_URL_MAX];
    std::snprintf(url, sizeof url, "%s%s", server_url, path);
    job_handle = i_net_start(method, url, headers, header_count, body, body_size);
    job = job_handle >= 0 ? what : JOB_NONE;
}

static void say_on_result_screen(const char* text)
{
    std::snprintf(result_online_note, sizeof result_online_note, "%s", text);
    current_waiting = 0;
}

// What the sender says of the game under way: on the result screen for the game just played, on
// its line of the history browser for a game sent from there. Returns 0 when neither shows it.
static int tell_screens(const char* text)
{
    int told = 0;
    if (current_game[0] && std::strcmp(sending_name, current_game) == 0) {
        say_on_result_screen(text);
        told = 1;
    }
    for (int k = 0; k < HISTORY_SENDS_MAX; k++) {
        if (history_game[k][0] && std::strcmp(sending_name, history_game[k]) == 0) {
            history_send_said(k, text);
            told = 1;
        }
    }
    return told;
}

// The same, or on stderr for a game an earlier run left in the outbox.
static void say(const char* text)
{
    char shown[ONLINE_NOTE_MAX * 4];
    escape_controls(text, shown, sizeof shown);  // the server's words may hold a terminal's escapes
    if (!tell_screens(text))
        std::fprintf(stderr, "vireel: a game waiting to be sent: %s\n", shown);
}

// Sending stops until the next start (or the next game the player sends): every game of this run
// still waiting is told why, not only the one under way.
static void stop_sending(const char* text)
{
    say(text);
    if (current_waiting)
        say_on_result_screen(text);
    for (int k = 0; k < HISTORY_SENDS_MAX; k++)
        if (history_game[k][0] && history_sends[k].state == HISTORY_SEND_UNDER_WAY)
            history_send_said(k, text);
    sending_stopped = 1;
}

static void keep_for_later(const char* why)
{
    char text[ONLINE_NOTE_MAX];
    std::snprintf(text, sizeof text, tr(TEXT_KEPT_FOR_LATER), tr(why));
    stop_sending(text);
}

static bool sending_from_memory(void) { return std::strcmp(sending_name, MEMORY_GAME) == 0; }

// A game answered for leaves the outbox (one sent from memory has no file there).
static int remove_sent_game(void) { return sending_from_memory() ? 0 : outbox_remove(sending_name); }

static json parse_answer(int count) { return json::parse(answer_bytes, answer_bytes + count, nullptr, false); }

// A server that is busy (or limits requests) says so with 429 or 503: asked again later, it answers.
static bool status_is_busy(int status) { return status == 429 || status == 503; }

static void say_on_title(const char* text) { daily_attempt_ended(text); }

// The day's attempt: its seed and its ticket, and whether it is the one that counts today.
static void daily_answered(int status, const json& answer)
{
    if (status_is_busy(status)) {
        say_on_title(tr(TEXT_DAILY_BUSY));
        return;
    }
    if (status == 401) {
        player_token[0] = '\0';
        say_on_title(tr(TEXT_TOKEN_REFUSED));
        return;
    }
    if (status != 201 || !answer.is_object() || !answer.contains("seed") || !answer["seed"].is_number_integer() ||
        !answer.contains("ticket") || !answer["ticket"].is_string() || !answer.contains("counts") ||
        !answer["counts"].is_boolean()) {
        say_on_title(tr(status ? TEXT_DAILY_BAD_ANSWER : TEXT_DAILY_NO_ANSWER));
        return;
    }
    long long seed = answer["seed"].get<long long>();
    std::string ticket = answer["ticket"].get<std::string>();
    if (seed < 0 || seed > 0x7FFFFFFF || !ticket_is_plain(ticket)) {
        say_on_title(tr(TEXT_DAILY_BAD_ANSWER));
        return;
    }
    std::snprintf(daily_ticket, sizeof daily_ticket, "%s", ticket.c_str());
    daily_seed_arrived(static_cast<int>(seed), answer["counts"].get<bool>());
}

static void claim_answered(int status, const json& answer);

// A claim made for a daily attempt that failed: the title says why, the attempt is not asked for.
static void daily_claim_answered(int status, const json& answer)
{
    claim_answered(status, answer);
    if (player_token[0])
        return;
    daily_wanted = 0;
    say_on_title(tr(status == 409 ? TEXT_NAME_TAKEN : status == 429 ? TEXT_NAMES_TODAY : TEXT_DAILY_NO_ANSWER));
}

static void claim_answered(int status, const json& answer)
{
    char text[ONLINE_NOTE_MAX];
    if (status == 201 && answer.is_object() && answer.contains("token") && answer["token"].is_string()) {
        std::snprintf(player_token, sizeof player_token, "%s", answer["token"].get<std::string>().c_str());
        if (!token_is_plain(player_token)) {
            player_token[0] = '\0';
            keep_for_later(TEXT_NO_ANSWER);
        } else if (write_online_token(player_token, player_name) != 0) {
            std::fprintf(stderr, "vireel: cannot keep the token of the name: it holds for this run only\n");
        }
    } else if (status == 409) {
        stop_sending(tr(TEXT_NAME_TAKEN));
    } else if (status == 429) {
        stop_sending(tr(TEXT_NAMES_TODAY));
    } else if (status == 422 || status == 400) {
        std::string why = answer.is_object() && answer.contains("error") && answer["error"].is_string()
                              ? answer["error"].get<std::string>() : std::to_string(status);
        std::snprintf(text, sizeof text, tr(TEXT_NAME_REFUSED), why.c_str());
        stop_sending(text);
    } else {
        keep_for_later(status == 0 ? TEXT_NO_ANSWER : TEXT_BUSY);
    }
}

// A rank or a board's size as the server sent it: a count of players, 0 when it is none.
static int player_count(const json& answer, const char* key)
{
    if (!answer.is_object() || !answer.contains(key) || !answer[key].is_number_integer())
        return 0;
    long long count = answer[key].get<long long>();
    return count >= 1 && count <= PLAYERS_MAX ? static_cast<int>(count) : 0;
}

// The rank on the day's board or the all-time one; on its own when the board's size is not known
// or cannot hold the rank; "sent" alone when the rank made no sense.
static void say_rank(int total)
{
    char text[ONLINE_NOTE_MAX];
    int daily = sent_daily[0] != '\0';
    if (sent_rank == 0)
        std::snprintf(text, sizeof text, "%s", tr(TEXT_SENT));
    else if (total >= sent_rank)
        std::snprintf(text, sizeof text, tr(daily ? TEXT_RANK_TODAY_OF_TOTAL : TEXT_RANK_ALL_TIME_OF_TOTAL), sent_rank, total);
    else
        std::snprintf(text, sizeof text, tr(daily ? TEXT_RANK_TODAY : TEXT_RANK_ALL_TIME), sent_rank);
    say(text);
}

static void ask_board_size(void)
{
    char path[64];
    if (sent_rank == 0) {
        say_rank(0);  // no board's size makes a senseless rank better
        return;
    }
    if (sent_daily[0])
        std::snprintf(path, sizeof path, "/api/rankings?board=daily&date=%s&limit=1", sent_daily);
    else
        std::snprintf(path, sizeof path, "/api/rankings?board=all&limit=1");
    start_job(JOB_TOTAL, "GET", path, nullptr, 0, nullptr, 0);
    if (job == JOB_NONE)
        say_rank(0);
}

static void game_answered(int status, const json& answer)
{
    char text[ONLINE_NOTE_MAX];
    if ((status == 200 || status == 201) && answer.is_object() && answer.contains("rank") &&
        answer["rank"].is_number_integer()) {
        if (remove_sent_game() != 0)
            sending_stopped = 1;  // sent again it would only be answered for again
        sent_rank = player_count(answer, "rank");
        sent_daily[0] = '\0';
        if (answer.contains("daily") && answer["daily"].is_string())
            std::snprintf(sent_daily, sizeof sent_daily, "%s", answer["daily"].get<std::string>().c_str());
        if (!date_is_plain(sent_daily))
            sent_daily[0] = '\0';  // null, or nothing a board could be asked for: the all-time board
        ask_board_size();
    } else if (status == 401) {
        player_token[0] = '\0';
        stop_sending(tr(TEXT_TOKEN_REFUSED));
    } else if (status == 403 || status == 413 || status == 422) {
        // A file the server will never take (or a name it bans): sending it again helps nobody.
        if (remove_sent_game() != 0)
            sending_stopped = 1;
        std::snprintf(text, sizeof text, tr(TEXT_REFUSED), status);
        say(text);
    } else {
        keep_for_later(status == 0 ? TEXT_NO_ANSWER : TEXT_BUSY);
        if (sending_from_memory())
            say(tr(TEXT_NOT_KEPT));  // nothing is left to send it from at the next start
    }
}

static void total_answered(int status, const json& answer)
{
    say_rank(status == 200 ? player_count(answer, "total") : 0);
}

// A request that has ended: its answer's bytes in answer_bytes and its status, the slot freed.
// Returns the count, or -1 while it is under way.
static int take_answer(int handle, int* status)
{
    int outcome = i_net_poll(handle, status);
    if (outcome == NET_PENDING)
        return -1;
    int count = outcome == NET_ANSWERED ? i_net_answer(handle, answer_bytes, sizeof answer_bytes) : 0;
    i_net_finish(handle);
    return count;
}

static void claim_name(void);

// Today's attempt needs the player's token: the name is claimed first (by the sends' request)
// when there is none yet.
static void ask_daily_attempt(void)
{
    if (!player_token[0]) {
        if (!player_name[0]) {
            daily_wanted = 0;
            say_on_title(tr(TEXT_NO_NAME));
        } else if (job == JOB_NONE) {
            claim_name();
        }
        return;
    }
    daily_wanted = 0;
    daily_ticket[0] = '\0';
    char url[NET_URL_MAX], authorization[NET_HEADER_MAX];
    std::snprintf(url, sizeof url, "%s/api/daily/attempts", server_url);
    std::snprintf(authorization, sizeof authorization, "Authorization: Bearer %s", player_token);
    const char* const headers[] = {authorization};
    daily_handle = i_net_start("POST", url, headers, 1, nullptr, 0);
    if (daily_handle < 0)
        say_on_title(tr(TEXT_DAILY_NO_ANSWER));
}

static void poll_daily(void)
{
    int status = 0;
    int count = take_answer(daily_handle, &status);
    if (count < 0)
        return;
    daily_handle = -1;
    daily_answered(status, parse_answer(count));
}

// The send's request under way, if it has ended: its answer handled.
static void poll_job(void)
{
    int status = 0;
    int count = take_answer(job_handle, &status);
    if (count < 0)
        return;
    int finished = job;
    job = JOB_NONE;
    json answer = parse_answer(count);
    switch (finished) {
    case JOB_CLAIM:
        if (daily_wanted)
            daily_claim_answered(status, answer);
        else
            claim_answered(status, answer);
        break;
    case JOB_SEND:
        game_answered(status, answer);
        break;
    case JOB_TOTAL:
        total_answered(status, answer);
        break;
    }
}

// A name is claimed only once its token has a place on the disk: a token lost loses the name.
static void claim_name(void)
{
    if (!player_name[0]) {
        stop_sending(tr(TEXT_NO_NAME));
        return;
    }
    if (reserve_online_token(player_name) != 0) {
        stop_sending(tr(TEXT_TOKEN_NOT_KEPT));
        return;
    }
    std::string body = json{{"name", player_name}}.dump(-1, ' ', false, json::error_handler_t::replace);
    static const char* const headers[] = {"Content-Type: application/json"};
    start_job(JOB_CLAIM, "POST", "/api/players", headers, 1, reinterpret_cast<const unsigned char*>(body.data()),
              static_cast<int>(body.size()));
}

// The game read from `fd` by the request's worker, never here (it was opened by the outbox's
// rules), or from game_bytes when `fd` is -1. A request that cannot start now (every slot busy)
// starts on a later pass.
static void send_game(int fd)
{
    char url[NET_URL_MAX + sizeof daily_ticket], authorization[NET_HEADER_MAX];
    if (daily_ticket[0] && std::strcmp(sending_name, ticket_game) == 0)
        std::snprintf(url, sizeof url, "%s/api/games?ticket=%s", server_url, daily_ticket);
    else
        std::snprintf(url, sizeof url, "%s/api/games", server_url);
    std::snprintf(authorization, sizeof authorization, "Authorization: Bearer %s", player_token);
    const char* const headers[] = {authorization, "Content-Type: application/octet-stream"};
    job_handle = fd >= 0 ? i_net_start_file("POST", url, headers, 2, fd)
                         : i_net_start("POST", url, headers, 2, game_bytes, REPLAY_FILE_BYTES);
    job = job_handle >= 0 ? JOB_SEND : JOB_NONE;
}

static void send_memory_game(void)
{
    if (!player_token[0]) {
        claim_name();
        return;
    }
    std::snprintf(sending_name, sizeof sending_name, "%s", MEMORY_GAME);
    send_game(-1);
    if (job == JOB_SEND)
        memory_game_waiting = 0;
}

// An outbox entry that is no game is passed over for the rest of the run, so it never holds up the
// games after it; whoever waits for it is told.
static void pass_over(void)
{
    char shown[OUTBOX_NAME_MAX * 4];
    escape_controls(sending_name, shown, sizeof shown);
    std::fprintf(stderr, "vireel: outbox/%s is passed over: it is not a game file the game can read\n", shown);
    tell_screens(tr(TEXT_NOT_KEPT));
    std::snprintf(passed_over, sizeof passed_over, "%s", sending_name);
}

// The oldest game waiting, opened; -1 when none is.
static int open_next_game(void)
{
    for (;;) {
        int fd = outbox_open_oldest(passed_over, sending_name, sizeof sending_name);
        if (fd != OUTBOX_NOT_A_GAME)
            return fd;
        pass_over();
    }
}

// The next send, when none is under way: the oldest waiting game (the name it goes under claimed first).
static void start_next_job(void)
{
    if (sending_stopped)
        return;
    if (memory_game_waiting) {
        send_memory_game();
        return;
    }
    if (!outbox_waiting)
        return;
    int fd = open_next_game();
    if (fd < 0) {
        outbox_waiting = 0;
        return;
    }
    if (player_token[0]) {
        send_game(fd);
        return;
    }
    close(fd);
    claim_name();
}

// A game to send goes to the outbox before anything is sent, so a crash or a lost network never
// loses it; sending starts again even if it stopped for an earlier game.
static void start_sending_again(const char* name)
{
    sending_stopped = 0;
    outbox_waiting = 1;
    if (std::strcmp(name, passed_over) < 0)
        passed_over[0] = '\0';  // a name before an entry passed over: the outbox is looked at from its start
}

// A new outbox file may take the name of one answered for earlier: what was said of that one is
// not said of this one.
static void forget_games_named(const char* name)
{
    if (std::strcmp(current_game, name) == 0)
        current_game[0] = '\0';
    for (char* game : history_game)
        if (std::strcmp(game, name) == 0)
            game[0] = '\0';
}

// The game on the result screen, from memory: a daily game as it arrives, any other on SEND_KEY.
static void queue_result_game(void)
{
    if (!server_url[0] || !game_fits_log())
        return;
    result_game_queued = 1;
    encode_replay(game_bytes);
    char name[OUTBOX_NAME_MAX];
    memory_game_waiting = 0;
    if (outbox_put(game_bytes, REPLAY_FILE_BYTES, name, sizeof name) != 0) {
        std::fprintf(stderr, "vireel: the game could not be kept for sending: it is sent from memory, once\n");
        std::snprintf(name, sizeof name, "%s", MEMORY_GAME);
        memory_game_waiting = 1;
    }
    forget_games_named(name);
    std::snprintf(current_game, sizeof current_game, "%s", name);
    if (daily_game_running)  // the day's attempt goes with its ticket (a game sent from memory too)
        std::snprintf(ticket_game, sizeof ticket_game, "%s", name);
    std::snprintf(result_online_note, sizeof result_online_note, "%s", tr(TEXT_SENDING));
    current_waiting = 1;
    start_sending_again(name);
}

// A game of the history, by its file: linked into the outbox, so its bytes are read only by the
// request's worker.
static void queue_history_game(int index)
{
    char folder[SAVE_PATH_MAX], path[SAVE_PATH_MAX];
    int length = history_folder_path(folder, sizeof folder) == 0
                     ? std::snprintf(path, sizeof path, "%s/%s", folder, history_sends[index].name) : -1;
    char name[OUTBOX_NAME_MAX];
    history_game[index][0] = '\0';
    if (length <= 0 || length >= static_cast<int>(sizeof path) || outbox_link(path, name, sizeof name) != 0) {
        history_send_said(index, tr(TEXT_NOT_KEPT));
        return;
    }
    forget_games_named(name);
    std::snprintf(history_game[index], sizeof history_game[index], "%s", name);
    start_sending_again(name);
}

// Each game that reaches its result starts with no note and not sent; a daily game is sent at once.
static void game_reached_result(void)
{
    current_game[0] = '\0';
    current_waiting = 0;
    result_online_note[0] = '\0';
    result_game_queued = 0;
    if (daily_game_running)
        queue_result_game();
}

void online_pass(void)
{
    if (game_result_raised())
        game_reached_result();
    if (!server_url[0])
        return;
    if (take_result_send_request())
        queue_result_game();
    for (int index = take_history_send_request(); index >= 0; index = take_history_send_request())
        queue_history_game(index);
    if (take_daily_request())
        daily_wanted = 1;
    if (daily_wanted && daily_handle < 0)
        ask_daily_attempt();
    if (daily_handle >= 0)
        poll_daily();
    if (job != JOB_NONE)
        poll_job();
    if (job == JOB_NONE)
        start_next_job();
}

const char* online_server(void) { return server_url; }

const char* online_player_name(void) { return player_name; }
