// The golden replays: a game kept as its seed, key log and score, and its re-enactment frame by
// frame with Z held as pressed, as the golden test and the golden-replay maker both run it.
#pragma once

#include "platform/i_video.h"
#include "puzzle/game.h"
#include "puzzle/trace.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstring>
#include <string>

enum { GOLDEN_FILE_BYTES = INPUT_LOG_FRAMES + 8, GOLDEN_FRAME_LIMIT = 200000 };

// The golden games kept in tests/golden/, each as NAME.replay and NAME.trace.
static const char* const GOLDEN_NAMES[] = {"boost_game", "wander_game"};

struct GoldenReplay {
    unsigned char log[INPUT_LOG_FRAMES];
    int seed;
    int score;
};

inline int read_le32(const unsigned char* p)
{
    return static_cast<int>(static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8 |
                            static_cast<unsigned>(p[2]) << 16 | static_cast<unsigned>(p[3]) << 24);
}

inline void write_le32(unsigned char* p, int value)
{
    unsigned v = static_cast<unsigned>(value);
    for (int k = 0; k < 4; k++)
        p[k] = static_cast<unsigned char>(v >> (8 * k));
}

// The 36008 bytes of a golden replay: the log, then seed and score as little-endian int32.
inline bool read_golden_replay(const std::string& path, GoldenReplay& replay)
{
    unsigned char bytes[GOLDEN_FILE_BYTES + 1];
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    size_t got = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    if (got != GOLDEN_FILE_BYTES)
        return false;
    std::memcpy(replay.log, bytes, INPUT_LOG_FRAMES);
    replay.seed = read_le32(bytes + INPUT_LOG_FRAMES);
    replay.score = read_le32(bytes + INPUT_LOG_FRAMES + 4);
    return true;
}

inline bool write_golden_replay(const std::string& path, const GoldenReplay& replay)
{
    unsigned char bytes[GOLDEN_FILE_BYTES];
    std::memcpy(bytes, replay.log, INPUT_LOG_FRAMES);
    write_le32(bytes + INPUT_LOG_FRAMES, replay.seed);
    write_le32(bytes + INPUT_LOG_FRAMES + 4, replay.score);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
    return std::fclose(f) == 0 && ok;
}

// Loads the replay as the replay selection would and plays it with drawing off, Z held as
// pressed on every frame, until Z is accepted after "TIME UP". `each_frame(frame)` runs after
// every frame (frame 1 is the first after the setup). Returns the number of frames.
template <typename EachFrame>
int reenact_golden_replay(const GoldenReplay& replay, EachFrame each_frame)
{
    std::memcpy(input_log, replay.log, INPUT_LOG_FRAMES);
    game_seed = replay.seed;
    score = replay.score;
    i_set_drawing(0);
    new_replay_game();
    scene = SCENE_REPLAY;
    for (int& k : key_hold)
        k = 0;
    int frame = 0;
    while (scene == SCENE_REPLAY && frame < GOLDEN_FRAME_LIMIT) {
        key_hold[KEY_Z] = 1;
        replay_game_frame();
        each_frame(++frame);
    }
    return frame;
}
