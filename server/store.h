// What the server keeps: players, games with their replays, and each board's best per player.
// Every call uses the calling thread's own connection and throws StorageUnavailable when the
// database cannot answer.
#pragma once

#include "database.h"
#include "names.h"

#include <optional>
#include <string>
#include <vector>

// Called once by main after migrating: the database every request uses from then on.
void use_database(std::unique_ptr<Database> database);

// Called by POST /api/players: false when the name (or one that differs only in case or width)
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
};
// Called by POST /api/games before re-enacting: the game already made from a file with this
// content hash.
std::optional<GameRow> game_with_hash(const std::string& replay_hash);
// Called by GET /api/games/ID.
std::optional<GameRow> game_with_id(long long id);
// Called by GET /api/games/ID/replay: the replay file's bytes (the canonical file; whole as
// received for a game stored before canonical files).
std::optional<std::string> replay_of_game(long long id);
// Called by POST /api/games: the first game of a player other than `player_id` whose opening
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
// Called by POST /api/games after re-enacting: stores the file and the game in one transaction
// and moves the player's best on "all" (and on the daily's board, when the game's attempt has
// no game yet: otherwise `game.daily` is cleared and `*attempt_taken` set). `game.id` is filled
// in. Returns false when another request stored the same game first (`game` then holds that one).
bool add_game(GameRow* game, const NewGame& added, bool* attempt_taken);
// The place `game` takes on `board` ("all" or a date), counting the other players' bests only.
long long rank_on_board(const std::string& board, const GameRow& game);

struct RankingEntry {
    long long rank;
    std::string name;
    long long score;
    long long game_id;
    int chain, boosts;
    long long submitted;
};
struct Ranking {
    std::vector<RankingEntry> entries;
    long long total;
};
// Called by GET /api/rankings and the pages: best first, ties by earlier submission.
Ranking ranking_page(const std::string& board, long long limit, long long offset);

// A player's daily attempt: when it was given, and the game played on it (0 for none yet).
struct Attempt {
    long long issued;
    long long game_id;
};
// Called by POST /api/daily/attempts: notes the player's attempt of `date` at `now`. Returns
// true when this is the player's first of the day (the one that counts).
bool take_attempt(long long player_id, const std::string& date, long long now);
// The attempt of `date` the player took, if any.
std::optional<Attempt> attempt_of(long long player_id, const std::string& date);

// Called by POST /api/players: adds `change` to the names claimed from `address` on `date` and
// returns the new count.
long long count_name_claim(const std::string& address, const std::string& date, int change);

// Called by GET /healthz: true when the database answers.
bool database_answers();
