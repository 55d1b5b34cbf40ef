// The operator's moderation: hiding a game, banning a player, ending a review. Each change puts
// the boards right at once (the player's best visible game takes each place) and is logged with
// its time, all in one transaction.
#pragma once

#include <string>
#include <vector>

// What one action did, as the log keeps it and the admin command prints it.
struct ModerationNote {
    long long at;          // microseconds since 1970, UTC
    std::string operator_name;
    std::string action;    // "hide", "unhide", "clear", "ban", "unban"
    std::string target;    // "game 12" or a player's name
    std::string detail;    // what changed on the boards, in plain words
};

// Each returns the note it logged, or throws std::runtime_error with what is wrong (no such
// game or name, nothing to change). `operator_name` is who does it.
ModerationNote set_game_hidden(long long game_id, bool hidden, const std::string& operator_name);
ModerationNote end_review(long long game_id, const std::string& operator_name);
ModerationNote set_player_banned(const std::string& name, bool banned, const std::string& operator_name);

// Re-enacts every game stored before the fair-play signals were measured and stores its signals,
// flagging for review what they call for. Logs how many it measured and flagged.
ModerationNote measure_stored_games(const std::string& operator_name);

// The latest `count` notes, newest first.
std::vector<ModerationNote> moderation_log(int count);

// A game under review, as `admin list-flagged` shows it.
struct FlaggedGame {
    long long id;
    std::string name;
    long long score;
    long long submitted;
    bool hidden, banned;
    std::string why;  // what its signals found ("" when flagged before they were stored)
};
// Every game under review, oldest first.
std::vector<FlaggedGame> flagged_games();

// What `admin stats` shows.
struct ModerationCounts {
    long long players, banned, games, hidden, under_review, measured;
    int fastest_unflagged;  // the most presses in 5 seconds of a game not flagged, -1 for none
    long long actions;
};
ModerationCounts moderation_counts();
