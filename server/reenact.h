// Re-enacting a replay received by the server: the score it computes itself, never the file's.
#pragma once

#include "fairplay.h"

#include <string>

// The rules this server re-enacts with, stored with every game: raised with any change of the
// rules that could score an old log differently, so no old game is ever re-scored unseen.
enum { RULES_VERSION = 1 };

// What re-enacting one replay file found.
struct Reenactment {
    std::string refused;  // why the file is no replay of a finished game, "" when it is one
    int seed;             // the seed the file holds
    int stored_score;     // the score the file claims
    int score;            // the score its re-enactment reaches
    int largest_chain;
    int boosts;
    int clears;
    int frames;
    double seconds;       // time the re-enactment took (not counting its wait for its turn)
    std::string canonical;  // the canonical file of the game (identity.h), "" when refused
    FairPlaySignals signals;  // how its presses were timed
};

// For a body of exactly a replay file's size: plays it to its end
// with the game's rules. The rules keep one game in globals, so re-enactments take turns.
// `refused` says why a file is refused: one that never ends, or a score not its own.
Reenactment reenact_replay(const std::string& bytes);
