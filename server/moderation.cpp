// Moderation over the store's connection: the change, the boards it touches and its note, in
// one transaction, so a board never shows a hidden game or a banned player.
#include "moderation.h"

#include "names.h"
#include "reenact.h"
#include "store.h"

#include <chrono>
#include <stdexcept>

namespace {

long long now_micros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long long number(const std::optional<std::string>& field) { return field ? std::stoll(*field) : 0; }

// The player's entry on `board` from the games still shown: the best, or none. Says what became
// of it.
std::string recompute_best(Connection& used, long long player_id, const std::string& board)
{
    std::optional<long long> before = best_score(used, board, player_id);
    Rows best = used.run(BEST_VISIBLE_GAME, {integer_param(player_id), text_param(board)});
    if (best.empty()) {
        used.run(BEST_DELETE, {text_param(board), integer_param(player_id)});
        count_best_change(used, board, before, std::nullopt);
        return board + ": off the board";
    }
    const Row& r = best[0];
    used.run(BEST_SET, {text_param(board), integer_param(player_id), integer_param(number(r[0])),
                        integer_param(number(r[1])), integer_param(number(r[2]))});
    count_best_change(used, board, before, number(r[1]));
    return board + ": game " + r[0].value_or("") + " (" + r[1].value_or("") + " points)";
}

std::string recompute_boards(Connection& used, long long player_id, const std::vector<std::string>& boards)
{
    std::string detail;
    for (const std::string& board : boards) {
        if (!detail.empty())
            detail += "; ";
        detail += recompute_best(used, player_id, board);
    }
    return detail;
}

ModerationNote log_note(Connection& used, const std::string& operator_name, const char* action,
                        const std::string& target, const std::string& detail)
{
    ModerationNote note{now_micros(), operator_name, action, target, detail};
    used.run(MODERATION_NOTE, {integer_param(note.at), text_param(note.operator_name), text_param(note.action),
                               text_param(note.target), text_param(note.detail)});
    return note;
}

GameRow existing_game(long long game_id)
{
    std::optional<GameRow> game = game_with_id(game_id);
    if (!game)
        throw std::runtime_error("no game " + std::to_string(game_id));
    return *game;
}

std::string game_target(const GameRow& game)
{
    return "game " + std::to_string(game.id) + " (" + game.name + ", " + std::to_string(game.score) + " points)";
}

}  // namespace

ModerationNote set_game_hidden(long long game_id, bool hidden, const std::string& operator_name)
{
    GameRow game = existing_game(game_id);
    if (game.hidden == hidden)
        throw std::runtime_error("game " + std::to_string(game_id) + " is " + (hidden ? "already hidden" : "not hidden"));
    std::vector<std::string> boards = {"all"};
    if (!game.daily.empty())
        boards.push_back(game.daily);
    ModerationNote note;
    in_transaction([&](Connection& used) {
        used.run(GAME_SET_HIDDEN, {integer_param(game_id), integer_param(hidden)});
        std::string detail = "best of " + game.name + " now " + recompute_boards(used, game.player_id, boards);
        note = log_note(used, operator_name, hidden ? "hide" : "unhide", game_target(game), detail);
    });
    return note;
}

ModerationNote end_review(long long game_id, const std::string& operator_name)
{
    GameRow game = existing_game(game_id);
    if (!game.review)
        throw std::runtime_error("game " + std::to_string(game_id) + " is not under review");
    ModerationNote note;
    in_transaction([&](Connection& used) {
        used.run(GAME_SET_REVIEW, {integer_param(game_id), integer_param(0)});
        note = log_note(used, operator_name, "clear", game_target(game), "review ended: the game stands");
    });
    return note;
}

ModerationNote set_player_banned(const std::string& name, bool banned, const std::string& operator_name)
{
    PlayerName checked;
    if (!check_player_name(name, &checked).empty())
        throw std::runtime_error("no player named " + name);
    ModerationNote note;
    in_transaction([&](Connection& used) {
        Rows players = used.run(PLAYER_BY_NAME_KEY, {text_param(checked.key)});
        if (players.empty())
            throw std::runtime_error("no player named " + name);
        long long player_id = number(players[0][0]);
        std::string stored_name = players[0][1].value_or("");
        if ((number(players[0][2]) != 0) == banned)
            throw std::runtime_error(stored_name + " is " + (banned ? "already banned" : "not banned"));
        used.run(PLAYER_SET_BANNED, {integer_param(player_id), integer_param(banned)});
        std::vector<std::string> boards;
        for (const Row& row : used.run(BOARDS_OF_PLAYER, {integer_param(player_id)}))
            boards.push_back(row[0].value_or(""));
        note = log_note(used, operator_name, banned ? "ban" : "unban", stored_name,
                        "best now " + recompute_boards(used, player_id, boards));
    });
    return note;
}

ModerationNote measure_stored_games(const std::string& operator_name)
{
    enum { GAMES_A_ROUND = 500 };
    int measured = 0, flagged = 0;
    for (std::vector<long long> ids; !(ids = games_unmeasured(GAMES_A_ROUND)).empty();) {
        for (long long id : ids) {
            std::optional<std::string> bytes = replay_of_game(id);
            if (!bytes)
                throw std::runtime_error("game " + std::to_string(id) + " has no replay");
            FairPlaySignals signals = reenact_replay(*bytes).signals;
            add_signals(id, signals);
            measured++;
            flagged += !signals.flagged.empty();
        }
    }
    ModerationNote note;
    in_transaction([&](Connection& used) {
        note = log_note(used, operator_name, "measure", std::to_string(measured) + " games",
                        std::to_string(flagged) + " flagged for review");
    });
    return note;
}

// The reads below run in a transaction too, so each sees one moment of the database.
std::vector<ModerationNote> moderation_log(int count)
{
    std::vector<ModerationNote> notes;
    in_transaction([&](Connection& used) {
        for (const Row& r : used.run(MODERATION_LOG, {integer_param(count)}))
            notes.push_back(ModerationNote{number(r[0]), r[1].value_or(""), r[2].value_or(""), r[3].value_or(""),
                                           r[4].value_or("")});
    });
    return notes;
}

std::vector<FlaggedGame> flagged_games()
{
    std::vector<FlaggedGame> games;
    in_transaction([&](Connection& used) {
        for (const Row& r : used.run(FLAGGED_GAMES, {}))
            games.push_back(FlaggedGame{number(r[0]), r[1].value_or(""), number(r[2]), number(r[3]), number(r[4]) != 0,
                                        number(r[5]) != 0, r[6].value_or("")});
    });
    return games;
}

ModerationCounts moderation_counts()
{
    ModerationCounts counts{};
    in_transaction([&](Connection& used) {
        Row r = used.run(MODERATION_COUNTS, {}).at(0);
        counts = ModerationCounts{number(r[0]), number(r[1]), number(r[2]), number(r[3]), number(r[4]),
                                  number(r[5]), r[6] ? static_cast<int>(number(r[6])) : -1, number(r[7])};
    });
    return counts;
}
