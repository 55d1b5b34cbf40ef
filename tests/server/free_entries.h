// The log entries of a game where Z and X pressed together (a turn and its undoing) make another
// game of the same score: for the server's tests and load script, which need many different games.
#pragma once

#include "reenact.h"

#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "save/replay_file.h"

#include <string>
#include <vector>

// Up to `most` such entries of `file`, after the countdown and before its `before_presses`-th press.
inline std::vector<int> free_entries(const std::string& file, int before_presses, int most)
{
    std::string canonical = reenact_replay(file).canonical;
    std::vector<int> found;
    for (int i = COUNTDOWN_FRAMES, presses = 0;
         i < INPUT_LOG_FRAMES && presses < before_presses && static_cast<int>(found.size()) < most; i++) {
        presses += canonical[static_cast<size_t>(i)] != 0;
        if (file[static_cast<size_t>(i)] != 0)
            continue;
        std::string other = file;
        other[static_cast<size_t>(i)] = static_cast<char>(LOG_Z | LOG_X);
        Reenactment played = reenact_replay(other);
        if (played.refused.empty() && played.canonical[static_cast<size_t>(i)] != 0)
            found.push_back(i);
    }
    return found;
}
