// What the server keeps: players, games with their replays, and each board's best per player.
// Every call uses the calling thread's own connection and throws StorageUnavailable when the
// database cannot answer.
#pragma once

#include "database.h"
#include "fairplay.h"
#include "names.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Once, after migrating: the database every request uses from then on.
void use_database(std::unique_ptr<Database> database);

// False when the name (or one that differs only in case or width)
// is taken.
bool add_player(const PlayerName& name, const std::string& token_hash, long long now);

struct Player {
    long long id;
    std::string name;
};
// Called for each request that carries a token, by the token's hash.
std::optional<Player> player_with_token(const std::string& token_hash);

// A stored game, as GET /api/games/ID shows it.
struct GameRow {
    long long id;
    std::string name;
    long long player_id;
    long long seed;
    long long score;
    int chain, boosts, clears, frames;
    std::string daily;    // "" when the game counts for no daily challenge
    long long submitted;  // microseconds since 1970, UTC
    bool review;          // flagged by its fair-play signals: on its boards, under review
    bool hidden;          // taken off every board by the operator
    bool banned;          // its player is banned: on no board
};
// The game already made from a file with this content hash (looked for before re-enacting
// another).
std::optional<GameRow> game_with_hash(const std::string& replay_hash);
std::optional<GameRow> game_with_id(long long id);
// The replay file's bytes (the canonical file; whole as
// received for a game stored before canonical files).
std::optional<std::string> replay_of_game(long long id);
// The first game of a player other than `player_id` whose opening
// has this fingerprint.
std::optional<long long> game_with_opening(const std::string& opening, long long player_id);

// What a new game brings besides its row.
struct NewGame {
    std::string identity;   // the SHA-256 of its canonical file
    std::string canonical;  // that file (stored compressed)
    std::string opening;    // its opening's fingerprint, "" when it has none
    int rules_version;
    long long attempt_issued;  // the daily attempt it is played on (when game.daily is set)
};
// After re-enacting: stores the file, the game and its fair-play
// signals (when given) in one transaction and moves the player's best on "all" (and on the
// daily's board, when the game's attempt has no game yet: otherwise `game.daily` is cleared and
// `*attempt_taken` set) unless the player is banned. `game.id` is filled in, and `game.review`
// when the signals flag it. Returns false when another request stored the same game first
// (`game` then holds that one).
bool add_game(GameRow* game, const NewGame& added, bool* attempt_taken, const FairPlaySignals* signals = nullptr);
// The place `game` takes on `board` ("all" or a date), counting the other players' bests only.
long long rank_on_board(const std::string& board, const GameRow& game);

struct RankingEntry {
    long long rank;
    std::string name;
    long long score;
    long long game_id;
    int chain, boosts;
    long long submitted;
    bool review;
};
struct Ranking {
    std::vector<RankingEntry> entries;
    long long total;
};
// Best first, ties by earlier submission.
Ranking ranking_page(const std::string& board, long long limit, long long offset);

// A player's daily attempt: when it was given, and the game played on it (0 for none yet).
struct Attempt {
    long long issued;
    long long game_id;
};
// Notes the player's attempt of `date` at `now`. Returns
// true when this is the player's first of the day (the one that counts).
bool take_attempt(long long player_id, const std::string& date, long long now);
// The attempt of `date` the player took, if any.
std::optional<Attempt> attempt_of(long long player_id, const std::string& date);

// Adds `change` to the names claimed from `address` on `date` and
// returns the new count.
long long count_name_claim(const std::string& address, const std::string& date, int change);

bool player_banned(long long player_id);
// For a game stored before its signals were measured: stores them,
// and flags the game for review when they call for it.
void add_signals(long long game_id, const FairPlaySignals& signals);
// Up to `count` games without signals, oldest first.
std::vector<long long> games_unmeasured(int count);
// The signals stored with a game (none for games stored before they
// were measured).
std::optional<FairPlaySignals> signals_of_game(long long id);

// Runs `work` on the calling thread's connection inside one transaction: committed when it
// returns, rolled back when it throws (the exception goes on).
void in_transaction(const std::function<void(Connection&)>& work);
// Inside a transaction: the score of a player's best on `board`, if any.
std::optional<long long> best_score(Connection& used, const std::string& board, long long player_id);
// Inside the transaction that changes a player's best on `board` from a score of `before` to
// one of `after` (none: no best): keeps the board's counts by score, by band and its number of
// players right, which ranks and totals are read from.
void count_best_change(Connection& used, const std::string& board, std::optional<long long> before,
                       std::optional<long long> after);

// True when the database answers.
bool database_answers();
