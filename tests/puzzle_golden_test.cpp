// The golden replays re-enacted frame by frame against their recorded traces: any change to the
// generator, the rules or the order of a frame shows up as the first line that differs.
#include "puzzle_golden.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

static std::string golden_path(const std::string& name) { return std::string(VIREEL_SOURCE_DIR) + "/tests/golden/" + name; }

static std::vector<std::string> read_lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(Golden, EveryReplayFollowsItsTraceToTheFrameZLeaves)
{
    for (const char* name : GOLDEN_NAMES) {
        static GoldenReplay replay;
        ASSERT_TRUE(read_golden_replay(golden_path(std::string(name) + ".replay"), replay)) << name;
        std::vector<std::string> expected = read_lines(golden_path(std::string(name) + ".trace"));
        ASSERT_GT(expected.size(), 3900u) << name;

        char line[TRACE_LINE_MAX];
        size_t mismatches = 0;
        int frames = reenact_golden_replay(replay, [&](int frame) {
            format_trace_line(line, sizeof line, frame);
            size_t i = static_cast<size_t>(frame - 1);
            if (i < expected.size() && expected[i] != line && mismatches++ == 0)
                ADD_FAILURE() << name << ": first difference on frame " << frame << "\n  expected " << expected[i]
                              << "\n  got      " << line;
        });
        EXPECT_EQ(mismatches, 0u) << name;
        EXPECT_EQ(static_cast<size_t>(frames), expected.size()) << name << ": Z accepted on another frame";
        EXPECT_EQ(scene, SCENE_REPLAY_SELECT) << name;
        EXPECT_EQ(score, replay.score) << name << ": the playback earns what the live game earned";
    }
}
