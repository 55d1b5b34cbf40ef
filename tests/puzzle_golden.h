// The golden replays: games kept as replay files, and their re-enactment frame by frame with Z
// held, as the golden test and the rules benchmark run it.
#pragma once

#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "puzzle/trace.h"
#include "save/file_io.h"
#include "save/replay_file.h"

#include <cstring>
#include <string>

// The golden games kept in tests/golden/, each as NAME.replay and NAME.trace.
static const char* const GOLDEN_NAMES[] = {"boost_game", "wander_game"};

// A replay file's bytes, kept so that it can be re-enacted again and again (playback consumes the log).
struct GoldenReplay {
    unsigned char bytes[REPLAY_FILE_BYTES];
    int size;
};

inline bool read_golden_replay(const std::string& path, GoldenReplay& replay)
{
    replay.size = read_whole_file(path.c_str(), replay.bytes, REPLAY_FILE_BYTES);
    return replay.size == REPLAY_FILE_BYTES;
}

inline int stored_score(const GoldenReplay& replay) { return get_le32(replay.bytes + REPLAY_SCORE_OFFSET); }

template <typename EachFrame>
void call_each_frame(int frame, void* each_frame)
{
    (*static_cast<EachFrame*>(each_frame))(frame);
}

// Loads the replay as the replay selection would and plays it to the frame on which Z is
// accepted after "TIME UP". `each_frame(frame)` runs after every frame (frame 1 is the first
// after the setup). Returns the number of frames.
template <typename EachFrame>
int reenact_golden_replay(const GoldenReplay& replay, EachFrame each_frame)
{
    decode_replay(replay.bytes, replay.size);
    start_playback(input_log, game_seed);
    return play_to_end(PLAYBACK_FRAME_CAP, call_each_frame<EachFrame>, &each_frame);
}
