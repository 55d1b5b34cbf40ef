// vireel-replay: loading any file safely, verify against recorded games, trace, render, and the built program.
#include "child_process.h"
#include "test_support.h"

#include "platform/png.h"
#include "puzzle/controls.h"
#include "puzzle/figures.h"
#include "puzzle/game.h"
#include "puzzle/playback.h"
#include "replay/replay_commands.h"
#include "replay/replay_render.h"
#include "replay/replay_run.h"
#include "save/file_io.h"
#include "save/replay_file.h"
#include "screens/playback_overlay.h"
#include "screens/playback_screen.h"
#include "screens/replay_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::vector<unsigned char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put32(std::vector<unsigned char>& bytes, size_t at, int value)
{
    for (int i = 0; i < 4; i++)
        bytes[at + i] = static_cast<unsigned char>(static_cast<unsigned>(value) >> (8 * i));
}

// A replay file image: the log, then the seed and the score.
std::vector<unsigned char> replay_image(const std::vector<unsigned char>& log, int seed, int stored)
{
    std::vector<unsigned char> bytes(REPLAY_FILE_BYTES, 0);
    std::copy(log.begin(), log.begin() + static_cast<long>(std::min<size_t>(log.size(), INPUT_LOG_FRAMES)),
              bytes.begin());
    put32(bytes, INPUT_LOG_FRAMES, seed);
    put32(bytes, INPUT_LOG_FRAMES + 4, stored);
    return bytes;
}

// A command's two output streams, captured in memory.
struct Captured {
    char* out_text = nullptr;
    size_t out_size = 0;
    char* err_text = nullptr;
    size_t err_size = 0;
    FILE* out = open_memstream(&out_text, &out_size);
    FILE* err = open_memstream(&err_text, &err_size);

    void close(void)
    {
        if (out)
            std::fclose(out);
        if (err)
            std::fclose(err);
        out = err = nullptr;
    }
    std::string stdout_text(void)
    {
        close();
        return std::string(out_text, out_size);
    }
    std::string stderr_text(void)
    {
        close();
        return std::string(err_text, err_size);
    }
    ~Captured()
    {
        close();
        std::free(out_text);
        std::free(err_text);
    }
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The integer after "key": in a trace line.
int trace_field(const std::string& line, const char* key)
{
    std::string tag = std::string("\"") + key + "\":";
    size_t at = line.find(tag);
    EXPECT_NE(at, std::string::npos) << key;
    return at == std::string::npos ? 0 : std::stoi(line.substr(at + tag.size()));
}

// A scripted player: keys on one frame in six, so no two presses fall into one falling step and
// the playback repeats the game exactly.
struct Player {
    unsigned state;
    unsigned next(void)
    {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
    void press_keys(int frame)
    {
        std::memset(key_hold, 0, sizeof key_hold);
        if (frame % 6 != 0)
            return;
        static const int keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X};
        unsigned pick = next();
        for (int k = 0; k < 6; k++)
            if (pick & (1u << k) && next() % 3 == 0)
                key_hold[keys[k]] = 1;
        if (next() % 2 == 0)
            key_hold[KEY_Z] = 1;
    }
};

// Plays a live game with the rules alone, from the clock value `seed`, until the player's Z leaves
// "TIME UP", and saves it in slot 1 ("replay1.dat" in the working folder). Returns its score.
int record_live_game(int seed, unsigned player_seed)
{
    i_set_drawing(0);
    null_set_clock(seed);
    new_live_game(i_clock_ms());
    scene = SCENE_PLAY;
    Player player{player_seed};
    for (int frame = 0; scene == SCENE_PLAY && frame < 100000; frame++) {
        player.press_keys(frame);
        live_game_frame();
    }
    EXPECT_EQ(scene, SCENE_RESULT);
    write_replay_file(1);
    return score;
}

class ReplayTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        enter_scratch_dir(true);
        replay_frame_cap = PLAYBACK_FRAME_CAP;
    }
    void TearDown() override
    {
        replay_frame_cap = PLAYBACK_FRAME_CAP;
        i_set_drawing(1);
    }
};

TEST_F(ReplayTool, LoadsAnyFileAsFarAsItGoesAndNothingLeaksFromTheFileBefore)
{
    std::vector<unsigned char> log(INPUT_LOG_FRAMES, 0x10);
    std::vector<unsigned char> whole = replay_image(log, 777, 4321);
    std::vector<unsigned char> longer = whole;
    longer.resize(REPLAY_FILE_BYTES + 5000, 0xEE);
    write_bytes("whole.dat", whole);
    write_bytes("longer.dat", longer);
    write_bytes("empty.dat", {});
    write_bytes("short.dat", std::vector<unsigned char>(whole.begin(), whole.begin() + 100));
    write_bytes("no_score.dat", std::vector<unsigned char>(whole.begin(), whole.begin() + INPUT_LOG_FRAMES + 4));
    write_bytes("half_seed.dat", std::vector<unsigned char>(whole.begin(), whole.begin() + INPUT_LOG_FRAMES + 2));
    fs::create_directory("folder.dat");

    struct Case {
        const char* path;
        int loads;
        long long size;
        int has_seed, has_score, seed, stored, log_entries_set;
    };
    const Case cases[] = {
        {"whole.dat", 0, REPLAY_FILE_BYTES, 1, 1, 777, 4321, INPUT_LOG_FRAMES},
        {"longer.dat", 0, REPLAY_FILE_BYTES + 5000, 1, 1, 777, 4321, INPUT_LOG_FRAMES},
        {"empty.dat", 0, 0, 0, 0, 0, 0, 0},
        {"short.dat", 0, 100, 0, 0, 0, 0, 100},
        {"no_score.dat", 0, INPUT_LOG_FRAMES + 4, 1, 0, 777, 0, INPUT_LOG_FRAMES},
        {"half_seed.dat", 0, INPUT_LOG_FRAMES + 2, 0, 0, 0, 0, INPUT_LOG_FRAMES},
        {"missing.dat", -1, 0, 0, 0, 0, 0, 0},
        {"folder.dat", -1, 0, 0, 0, 0, 0, 0},
        {"/dev/zero", -1, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Every case starts after a whole file, so anything it does not hold must come back zero.
        ReplayFile file;
        const char* why = nullptr;
        ASSERT_EQ(load_replay("whole.dat", &file, &why), 0);
        ASSERT_EQ(load_replay(c.path, &file, &why), c.loads) << c.path;
        if (c.loads != 0) {
            EXPECT_NE(why, nullptr) << c.path;
            continue;
        }
        EXPECT_EQ(file.size, c.size) << c.path;
        EXPECT_EQ(file.has_seed, c.has_seed) << c.path;
        EXPECT_EQ(file.has_score, c.has_score) << c.path;
        EXPECT_EQ(game_seed, c.seed) << c.path;
        EXPECT_EQ(file.stored_score, c.stored) << c.path;
        int last = 0;
        EXPECT_EQ(log_entries_with_presses(&last), c.log_entries_set) << c.path;
    }
}

// The file is judged by the descriptor the tool reads from, not by a look at the name before:
// a pipe put in a replay's place at any moment is refused at once instead of waiting for a writer.
TEST_F(ReplayTool, APipeIsRefusedOnTheOpenedFileAndNeverWaitedOn)
{
    ASSERT_EQ(mkfifo("late.dat", 0644), 0);
    int status = run_in_child(
        [] {
            long long size = 0;
            if (read_replay_path("late.dat", &size) != FILE_NOT_REGULAR)
                return 1;
            ReplayFile file;
            const char* why = nullptr;
            return load_replay("late.dat", &file, &why) == -1 && std::strcmp(why, "not a regular file") == 0 ? 0 : 2;
        },
        5);
    EXPECT_EQ(status, 0) << (status == CHILD_TIMED_OUT ? "waited on the pipe" : "not refused");
}

TEST_F(ReplayTool, VerifyReplaysARecordedGameToTheSameScoreAndCatchesATamperedOne)
{
    int final_score = record_live_game(13579, 2468);
    EXPECT_GT(final_score, 0) << "the scripted game should clear something";
    std::vector<unsigned char> bytes = file_bytes("replay1.dat");
    write_bytes("good.dat", bytes);
    put32(bytes, INPUT_LOG_FRAMES + 4, final_score + 1);
    write_bytes("bad_score.dat", bytes);
    bytes = file_bytes("replay1.dat");
    put32(bytes, INPUT_LOG_FRAMES, 13580);  // another seed deals another game
    write_bytes("bad_seed.dat", bytes);

    struct Case {
        std::vector<const char*> paths;
        int status;
        const char* summary;
    };
    const Case cases[] = {
        {{"good.dat"}, REPLAY_EXIT_OK, "verified 1 files: 1 match, 0 mismatch, 0 unreadable, 0 never end"},
        {{"good.dat", "bad_score.dat", "good.dat"}, REPLAY_EXIT_FAILED,
         "verified 3 files: 2 match, 1 mismatch, 0 unreadable, 0 never end"},
        {{"bad_seed.dat"}, REPLAY_EXIT_FAILED, "verified 1 files: 0 match, 1 mismatch, 0 unreadable, 0 never end"},
        {{"bad_score.dat", "missing.dat", "good.dat"}, REPLAY_EXIT_USAGE,
         "verified 3 files: 1 match, 1 mismatch, 1 unreadable, 0 never end"},
    };
    for (const Case& c : cases) {
        Captured io;
        EXPECT_EQ(replay_verify(c.paths.data(), static_cast<int>(c.paths.size()), io.out, io.err), c.status);
        std::vector<std::string> lines = lines_of(io.stdout_text());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.summary);
    }

    Captured io;
    const char* good[] = {"good.dat"};
    replay_verify(good, 1, io.out, io.err);
    std::string expected = "good.dat: replayed " + std::to_string(final_score) + ", stored " +
                           std::to_string(final_score) + ", match";
    EXPECT_EQ(lines_of(io.stdout_text())[0].rfind(expected, 0), 0u);
    EXPECT_EQ(io.stderr_text(), "");
}

TEST_F(ReplayTool, TraceRunsFromTheFirstCountdownFrameToTheFirstFrameThatAcceptsZ)
{
    record_live_game(4242, 99);
    Captured io;
    ASSERT_EQ(replay_trace("replay1.dat", io.out, io.err), REPLAY_EXIT_OK);
    std::vector<std::string> lines = lines_of(io.stdout_text());
    ASSERT_GT(lines.size(), 3900u);
    for (size_t i = 0; i < lines.size(); i++) {
        ASSERT_EQ(lines[i].front(), '{') << i;
        ASSERT_EQ(lines[i].back(), '}') << i;
        ASSERT_EQ(trace_field(lines[i], "frame"), static_cast<int>(i + 1));
    }
    EXPECT_EQ(trace_field(lines[0], "countdown"), COUNTDOWN_FRAMES - 1);
    // Z is held on every frame, so the playback ends on the very first frame that accepts it:
    // time up with the wait over, which the frame before had not reached yet.
    const std::string& last = lines.back();
    const std::string& before = lines[lines.size() - 2];
    EXPECT_EQ(trace_field(last, "play_frame") - trace_field(last, "time_limit"), 121);
    EXPECT_EQ(trace_field(before, "play_frame") - trace_field(before, "time_limit"), 120);
    EXPECT_EQ(trace_field(last, "combo"), 0);
    EXPECT_EQ(io.stderr_text(), "");
}

TEST_F(ReplayTool, ShortFileWarnsOnlyOnTheErrorStream)
{
    write_bytes("short.dat", std::vector<unsigned char>(10, 0x10));
    Captured io;
    ASSERT_EQ(replay_trace("short.dat", io.out, io.err), REPLAY_EXIT_OK);
    for (const std::string& line : lines_of(io.stdout_text()))
        ASSERT_EQ(line.rfind("{\"frame\":", 0), 0u) << line;
    EXPECT_NE(io.stderr_text().find("short.dat is 10 bytes, not 36008"), std::string::npos);
}

TEST_F(ReplayTool, GarbageLogsAndTheFuzzCorpusStayInsideTheBoardAndTheLogAndEnd)
{
    // Bits 6 and 7 survive a decode as Up and Right for a second decode of the same entry; none
    // of it may push the cursor off the board, and every playback must still reach its end.
    std::vector<unsigned char> all_ones(INPUT_LOG_FRAMES, 0xFF), high_bits(INPUT_LOG_FRAMES, 0xC0);
    std::vector<unsigned char> noise(INPUT_LOG_FRAMES);
    unsigned state = 7;
    for (unsigned char& b : noise) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(state >> 24);
    }
    std::vector<std::string> paths;
    const std::vector<unsigned char>* logs[] = {&all_ones, &high_bits, &noise};
    for (const std::vector<unsigned char>* log : logs) {
        paths.push_back("garbage" + std::to_string(paths.size()) + ".dat");
        write_bytes(paths.back(), replay_image(*log, -1, 0));
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VIREEL_SOURCE_DIR) / "tests/fuzz/corpus"))
        paths.push_back(entry.path().string());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ReplayFile file;
        const char* why = nullptr;
        ASSERT_EQ(load_replay(path.c_str(), &file, &why), 0);
        int frame = 0, previous = play_frame;
        while (frame < PLAYBACK_FRAME_CAP && playback_step(0, 1, nullptr) != FRAME_ENDS) {
            frame++;
            ASSERT_EQ(broken_game_invariant(), nullptr) << "frame " << frame;
            ASSERT_GE(play_frame, previous) << "frame " << frame;
            previous = play_frame;
        }
        EXPECT_LT(frame, PLAYBACK_FRAME_CAP);
    }
}

TEST_F(ReplayTool, APlaybackThatOutlastsTheCapIsAnErrorNotAHang)
{
    write_bytes("quiet.dat", replay_image({}, 5, 0));
    replay_frame_cap = 500;
    const char* paths[] = {"quiet.dat"};
    Captured verify_io;
    EXPECT_EQ(replay_verify(paths, 1, verify_io.out, verify_io.err), REPLAY_EXIT_FAILED);
    EXPECT_EQ(lines_of(verify_io.stdout_text()).back(),
              "verified 1 files: 0 match, 0 mismatch, 0 unreadable, 1 never end");
    EXPECT_NE(verify_io.stderr_text().find("still playing after 500 frames"), std::string::npos);
    Captured trace_io;
    EXPECT_EQ(replay_trace("quiet.dat", trace_io.out, trace_io.err), REPLAY_EXIT_FAILED);
    EXPECT_EQ(lines_of(trace_io.stdout_text()).size(), 500u);
}

TEST_F(ReplayTool, InfoCountsTheEntriesWithPressesAndWarnsAboutTheSize)
{
    std::vector<unsigned char> log(INPUT_LOG_FRAMES, 0);
    log[5] = LOG_Z;
    log[77] = 0x40;  // a stray high bit is no press
    log[300] = 0x21;
    std::vector<unsigned char> bytes = replay_image(log, -123, 999);
    bytes.push_back(0);
    write_bytes("odd.dat", bytes);
    Captured io;
    ASSERT_EQ(replay_info("odd.dat", io.out, io.err), REPLAY_EXIT_OK);
    EXPECT_EQ(io.stdout_text(), "file: odd.dat\nsize: 36009 bytes\nseed: -123\nstored score: 999\n"
                                "entries with presses: 2\nlast entry with presses: 300\n");
    EXPECT_NE(io.stderr_text().find("odd.dat is 36009 bytes, not 36008"), std::string::npos);
}

// Frames of the playback of "replay1.dat", from its first frame up to the one that accepts Z.
int playback_length(void)
{
    ReplayFile file;
    const char* why = nullptr;
    EXPECT_EQ(load_replay("replay1.dat", &file, &why), 0);
    int drawing = i_drawing();
    i_set_drawing(0);
    int frames = play_to_end(PLAYBACK_FRAME_CAP, nullptr, nullptr);
    i_set_drawing(drawing);
    return frames;
}

std::vector<unsigned> png_rgb(const char* path)
{
    int w = 0, h = 0;
    unsigned* argb = nullptr;
    EXPECT_EQ(read_png_argb(path, &w, &h, &argb), 0) << path;
    std::vector<unsigned> rgb;
    if (!argb)
        return rgb;
    EXPECT_EQ(w, SCREEN_WIDTH);
    EXPECT_EQ(h, SCREEN_HEIGHT);
    for (int i = 0; i < w * h; i++)
        rgb.push_back(argb[i] & 0xFFFFFFu);
    std::free(argb);
    return rgb;
}

std::vector<unsigned> screen_rgb(void)
{
    const unsigned* pixels = i_screen_pixels();
    std::vector<unsigned> rgb(pixels, pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
    for (unsigned& p : rgb)
        p &= 0xFFFFFFu;
    return rgb;
}

// The game with its pictures and fonts, and a game recorded in slot 1.
class ReplayRender : public ::testing::Test {
protected:
    std::string folder;
    int total = 0;
    void SetUp() override
    {
        folder = enter_scratch_dir(true);
        null_set_clock(1000);
        null_release_all_keys();
        ASSERT_EQ(game_start(), 0);
        record_live_game(8642, 31);
        total = playback_length();
        i_set_drawing(1);
    }
    void TearDown() override { i_shutdown(); }
};

TEST_F(ReplayRender, PngFramesAreTheFramesTheGameShowsWhileReplaying)
{
    // The game's own loop plays slot 1 from the replay selection; the viewer presses Z on the
    // last frame. Long enough on the selection for the frame-rate text to show its steady value.
    scene = SCENE_REPLAY_SELECT;
    replay_choice = 1;
    overlay_hidden = 1;  // the game's frame as it is without the playback overlay
    run_passes(70);
    hold_keys({KEY_Z});
    run_passes(1);
    ASSERT_EQ(scene, SCENE_REPLAY);
    const int middle = 1000;
    std::vector<unsigned> shown_middle, shown_last;
    null_release_all_keys();
    for (int frame = 1; frame <= total; frame++) {
        if (frame == total)
            hold_keys({KEY_Z});
        i_set_drawing(frame == middle || frame == total);  // drawing changes nothing but pixels
        ASSERT_EQ(game_pass(), 0);
        if (frame == middle)
            shown_middle = screen_rgb();
    }
    ASSERT_EQ(scene, SCENE_REPLAY_SELECT);
    shown_last = screen_rgb();

    Captured io;
    ASSERT_EQ(replay_render("replay1.dat", "middle.png", middle, io.err), REPLAY_EXIT_OK);
    ASSERT_EQ(replay_render("replay1.dat", "last.png", 0, io.err), REPLAY_EXIT_OK);
    EXPECT_TRUE(png_rgb("middle.png") == shown_middle);
    EXPECT_TRUE(png_rgb("last.png") == shown_last);
    EXPECT_EQ(io.stderr_text(), "");
}

TEST_F(ReplayRender, FramesOutsideThePlaybackAndUnknownEndingsAreUsageErrors)
{
    struct Case {
        const char* out;
        int frame;
    };
    const Case cases[] = {{"x.png", total + 1}, {"x.png", -1}, {"x.gif", 0}, {"x.mp4", 5}, {"png", 0}};
    for (const Case& c : cases) {
        Captured io;
        EXPECT_EQ(replay_render("replay1.dat", c.out, c.frame, io.err), REPLAY_EXIT_USAGE) << c.out << c.frame;
        EXPECT_FALSE(fs::exists(c.out));
    }
}

// The input display of --keys lights on a frame where the log performed keys and on no other;
// clip options that do not fit the output or the playback are usage errors.
TEST_F(ReplayRender, KeysLightWhereTheLogActsAndClipsMustFitThePlayback)
{
    ReplayFile file;
    const char* why = nullptr;
    ASSERT_EQ(load_replay("replay1.dat", &file, &why), 0);
    int pressed_frame = 0, quiet_frame = 0;
    for (int frame = 1; frame <= total && (pressed_frame == 0 || quiet_frame == 0); frame++) {
        playback_step(0, 1, nullptr);
        int keys = playback_keys;
        if (keys != 0 && pressed_frame == 0)
            pressed_frame = frame;
        else if (keys == 0 && frame > 200 && quiet_frame == 0)
            quiet_frame = frame;
    }
    ASSERT_GT(pressed_frame, 0);
    auto lit_pixels = [](const char* png) {
        std::vector<unsigned> rgb = png_rgb(png);
        int lit = 0;
        for (int y = INPUT_DISPLAY_Y; y < INPUT_DISPLAY_Y + 20 && !rgb.empty(); y++)
            for (int x = INPUT_DISPLAY_X; x < INPUT_DISPLAY_X + 132; x++)
                lit += rgb[y * SCREEN_WIDTH + x] == 0xFFD000u;
        return lit;
    };
    Captured io;
    RenderOptions keys = {pressed_frame, 0, 0, 1, 1};
    ASSERT_EQ(replay_render_with("replay1.dat", "pressed.png", keys, io.err), REPLAY_EXIT_OK);
    keys.frame = quiet_frame;
    ASSERT_EQ(replay_render_with("replay1.dat", "quiet.png", keys, io.err), REPLAY_EXIT_OK);
    EXPECT_GT(lit_pixels("pressed.png"), 0);
    EXPECT_EQ(lit_pixels("quiet.png"), 0);

    const RenderOptions misfits[] = {
        {0, 0, 0, 2, 0},            // a speed for one picture
        {0, 10, 0, 1, 0},           // a clip for one picture
        {0, 50, 20, 1, 0},          // the end before the start
        {0, 0, total + 1, 1, 0},    // past the playback
        {0, total + 1, 0, 1, 0},
        {0, 0, 0, 0, 0},            // no speed
    };
    const char* outs[] = {"x.png", "x.png", "x.mp4", "x.mp4", "x.mp4", "x.mp4"};
    for (size_t i = 0; i < std::size(misfits); i++)
        EXPECT_EQ(replay_render_with("replay1.dat", outs[i], misfits[i], io.err), REPLAY_EXIT_USAGE) << i;
}

// Puts a stand-in "ffmpeg" script first in PATH for the life of the object.
struct FakeEncoder {
    std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    explicit FakeEncoder(const char* script)
    {
        fs::create_directories("bin");
        fs::remove("bin/ffmpeg");
        if (script) {
            std::ofstream("bin/ffmpeg") << "#!/bin/sh\n" << script << "\n";
            fs::permissions("bin/ffmpeg", fs::perms::owner_all);
        }
        setenv("PATH", (fs::current_path() / "bin").c_str(), 1);
    }
    ~FakeEncoder() { setenv("PATH", saved_path.c_str(), 1); }
};

TEST_F(ReplayRender, VideoFramesGoToTheEncoderRawWithTheNameAsOneArgument)
{
    FakeEncoder encoder("printf '%s\\n' \"$@\" > args.txt; /bin/dd bs=1M of=/dev/null 2> dd.txt");
    // A name that a shell or the encoder's option parser would take for something else.
    const char* out = "-y; touch hacked.mp4";
    Captured io;
    const int frames = 120;  // a clip: every frame of a whole game would be 4 GB through the pipe
    RenderOptions clip = {0, total - frames + 1, 0, 1, 0};
    ASSERT_EQ(replay_render_with("replay1.dat", out, clip, io.err), REPLAY_EXIT_OK);
    std::vector<std::string> args = lines_of(file_text("args.txt"));
    ASSERT_FALSE(args.empty());
    std::string target = "file:.vireel-render-";  // a temporary name beside it
    EXPECT_EQ(args.back().compare(0, target.size(), target), 0) << args.back();
    EXPECT_FALSE(fs::exists("hacked.mp4"));
    EXPECT_TRUE(fs::exists(out));
    long long frame_bytes = SCREEN_WIDTH * SCREEN_HEIGHT * 4;
    std::string copied = std::to_string(frames * frame_bytes) + " bytes";
    EXPECT_NE(file_text("dd.txt").find(copied), std::string::npos) << file_text("dd.txt");
    std::string progress = io.stderr_text();
    EXPECT_NE(progress.find("100% " + std::to_string(frames) + "/" + std::to_string(frames) + " frames"),
              std::string::npos);
}

TEST_F(ReplayRender, AClipAtFourTimesTheSpeedSendsEveryFourthFrameOfIt)
{
    FakeEncoder encoder("/bin/dd bs=1M of=/dev/null 2> dd.txt");
    Captured io;
    RenderOptions clip = {0, 100, 199, 4, 1};
    ASSERT_EQ(replay_render_with("replay1.dat", "clip.mp4", clip, io.err), REPLAY_EXIT_OK);
    long long frame_bytes = SCREEN_WIDTH * SCREEN_HEIGHT * 4;
    EXPECT_NE(file_text("dd.txt").find(std::to_string(25 * frame_bytes) + " bytes"), std::string::npos)
        << file_text("dd.txt");
    EXPECT_NE(io.stderr_text().find("100% 25/25 frames"), std::string::npos);
}

TEST_F(ReplayRender, AMissingOrFailingEncoderIsReportedAndTheToolLivesOn)
{
    struct Case {
        const char* script;  // nullptr: no encoder installed
        const char* report;
    };
    const Case cases[] = {
        {nullptr, "ffmpeg is not installed"},
        {"exit 3", "ffmpeg stopped reading after"},
        {"/usr/bin/head -c 5000000 > /dev/null; exit 0", "ffmpeg stopped reading after"},
        {"/bin/dd bs=1M of=/dev/null 2>/dev/null; exit 4", "ffmpeg failed (exit status 4)"},
    };
    RenderOptions clip = {0, 1, 200, 1, 0};  // 200 frames: more than the stand-ins take
    for (const Case& c : cases) {
        FakeEncoder encoder(c.script);
        Captured io;
        EXPECT_EQ(replay_render_with("replay1.dat", "out.webm", clip, io.err), REPLAY_EXIT_FAILED) << c.report;
        EXPECT_NE(io.stderr_text().find(c.report), std::string::npos) << io.stderr_text();
    }
}

// Runs `render` with files limited to `limit` bytes, as a full disk would stop it.
int render_with_file_size_limit(rlim_t limit, const char* out, Captured& io)
{
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = {limit, old_limit.rlim_max};
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    int status = replay_render("replay1.dat", out, 0, io.err);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
    return status;
}

// The files of the working folder, by name.
std::vector<std::string> folder_names(void)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A render that fails leaves the output as it was (or absent) and nothing else behind.
TEST_F(ReplayRender, AFailedRenderLeavesTheOldOutputAsItWasAndNoFileBehind)
{
    struct Case {
        const char* what;
        const char* out;
        const char* encoder;  // for a video: a stand-in that writes into its output, then fails
        rlim_t limit;         // for a PNG: the file-size limit, far below a frame's size
    };
    const Case cases[] = {
        {"a PNG on a full disk", "out.png", nullptr, 100},
        {"a video whose encoder fails", "out.mp4",
         "for a; do out=$a; done; head -c 8192 /dev/zero > \"${out#file:}\"; exit 1", 0},
    };
    for (const Case& c : cases) {
        for (bool existed : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (existed ? ", over an old output" : ", no output before"));
            fs::remove(c.out);
            if (existed) {
                write_bytes(c.out, {'o', 'l', 'd'});
                chmod(c.out, 0600);
            }
            std::vector<std::string> before = folder_names();
            Captured io;
            int status = 0;
            if (c.encoder) {
                FakeEncoder encoder(c.encoder);
                before = folder_names();
                status = replay_render("replay1.dat", c.out, 0, io.err);
            } else {
                status = render_with_file_size_limit(c.limit, c.out, io);
            }
            EXPECT_EQ(status, REPLAY_EXIT_FAILED) << io.stderr_text();
            EXPECT_EQ(folder_names(), before);
            EXPECT_EQ(fs::exists(c.out), existed);
            if (existed) {
                EXPECT_EQ(file_text(c.out), "old");
                EXPECT_EQ(fs::status(c.out).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            }
        }
    }
}

// A render that works replaces the output whole, keeping its mode; a link there is replaced,
// never written through.
TEST_F(ReplayRender, ARenderReplacesTheOutputAndNeverWritesThroughALink)
{
    write_bytes("kept.png", {'o', 'l', 'd'});
    chmod("kept.png", 0640);
    write_bytes("theirs.png", {'t', 'h', 'e', 'i', 'r', 's'});
    fs::create_symlink("theirs.png", "linked.png");
    for (const char* out : {"kept.png", "linked.png"}) {
        Captured io;
        EXPECT_EQ(replay_render("replay1.dat", out, 0, io.err), REPLAY_EXIT_OK) << out;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out))) << out;
        EXPECT_EQ(png_rgb(out).size(), static_cast<size_t>(SCREEN_WIDTH * SCREEN_HEIGHT)) << out;
    }
    EXPECT_EQ(fs::status("kept.png").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(file_text("theirs.png"), "theirs");
}

// What the built program did: its exit status and its two output streams.
struct ToolRun {
    int status;
    std::string out, err;
};

// Runs the built vireel-replay with `args` in the working folder, its output captured in files
// (or its standard output sent to `out_path`, which is then neither read nor removed).
ToolRun run_tool(const std::vector<std::string>& args, const char* out_path = nullptr)
{
    std::vector<char*> argv;
    std::string program = VIREEL_REPLAY_TOOL;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path ? out_path : "tool.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "tool.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun run{-1, "", ""};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!out_path) {
        run.out = file_text("tool.out");
        fs::remove("tool.out");
    }
    run.err = file_text("tool.err");
    fs::remove("tool.err");
    return run;
}

std::vector<std::string> golden_replays(void)
{
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(VIREEL_SOURCE_DIR) / "tests/golden"))
        if (entry.path().extension() == ".replay")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(ReplayProgram, GoldenReplaysTraceExactlyAndVerify)
{
    enter_scratch_dir(false);
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    for (const std::string& replay : replays) {
        std::string trace = fs::path(replay).replace_extension(".trace").string();
        ToolRun run = run_tool({"trace", replay});
        EXPECT_EQ(run.status, 0) << replay << run.err;
        EXPECT_TRUE(run.out == file_text(trace)) << replay << " departs from " << trace;
        EXPECT_EQ(run.err, "");
    }
    std::vector<std::string> args = {"verify"};
    args.insert(args.end(), replays.begin(), replays.end());
    ToolRun run = run_tool(args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::string summary = "verified " + std::to_string(replays.size()) + " files: " +
                          std::to_string(replays.size()) + " match, 0 mismatch, 0 unreadable, 0 never end";
    EXPECT_EQ(lines_of(run.out).back(), summary);
}

TEST(ReplayProgram, CommandLineMistakesAreUsageErrorsOnTheErrorStream)
{
    enter_scratch_dir(false);
    write_bytes("a.dat", replay_image({}, 1, 0));
    const std::vector<std::string> mistakes[] = {
        {},
        {"play", "a.dat"},
        {"info"},
        {"info", "a.dat", "a.dat"},
        {"trace"},
        {"verify"},
        {"render", "a.dat"},
        {"render", "a.dat", "out.gif"},
        {"render", "a.dat", "out.png", "--frame"},
        {"render", "a.dat", "out.png", "--frame", "0"},
        {"render", "a.dat", "out.png", "--frame", "12x"},
        {"render", "a.dat", "out.png", "--frame", "99999999999"},
        {"render", "a.dat", "out.mp4", "--frame", "3"},
        {"render", "a.dat", "out.png", "extra.png"},
        {"render", "a.dat", "out.png", "--speed", "2"},
        {"render", "a.dat", "out.mp4", "--speed", "0"},
        {"render", "a.dat", "out.mp4", "--from", "20", "--to", "10"},
        {"render", "a.dat", "out.mp4", "--to"},
        {"stats"},
        {"stats", "--json"},
        {"stats", "--json=yes", "a.dat"},
        {"render", "a.dat", "out.png", "--frame=0"},
        {"render", "a.dat", "out.png", "--frame="},
        {"render", "a.dat", "out.png", "--bogus"},
        {"verify", "--bogus", "a.dat"},
        {"-x"},
    };
    for (const std::vector<std::string>& args : mistakes) {
        ToolRun run = run_tool(args);
        std::string shown = args.empty() ? "(nothing)" : args[0] + " ...";
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_NE(run.err.find("usage: vireel-replay"), std::string::npos) << shown;
    }
    ToolRun help = run_tool({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vireel-replay"), std::string::npos);
    EXPECT_EQ(help.err, "");
    ToolRun unreadable = run_tool({"info", "missing.dat"});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_EQ(unreadable.out, "");
}

// Every file of the working folder with its bytes.
std::map<std::string, std::vector<unsigned char>> folder_files(void)
{
    std::map<std::string, std::vector<unsigned char>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = file_bytes(entry.path().string());
    return files;
}

// A history folder with the golden games, a short file, text and a loose copy of one game: the
// summary counts each readable game once, names the rest on the error stream, and writes nothing.
TEST(ReplayProgram, StatsSummariseFoldersAndFilesAndSkipWhatIsNotAReplay)
{
    enter_scratch_dir(false);
    std::vector<std::string> replays = golden_replays();
    ASSERT_EQ(replays.size(), 2u);
    fs::create_directory("history");
    std::vector<int> scores;
    for (size_t i = 0; i < replays.size(); i++) {
        fs::copy_file(replays[i], "history/game" + std::to_string(i) + ".dat");
        std::vector<unsigned char> bytes = file_bytes(replays[i]);
        int stored = 0;
        std::memcpy(&stored, bytes.data() + 36004, 4);  // little-endian, as the machine
        scores.push_back(stored);
    }
    fs::copy_file(replays[0], "loose.dat");
    scores.push_back(scores[0]);
    write_bytes("history/short.dat", {1, 2, 3});
    write_bytes("history/notes.dat", std::vector<unsigned char>(5000, 'x'));
    auto before = folder_files();

    ToolRun text = run_tool({"stats", "history", "loose.dat"});
    EXPECT_EQ(text.status, 0) << text.err;
    int best = *std::max_element(scores.begin(), scores.end());
    std::sort(scores.begin(), scores.end());
    EXPECT_NE(text.out.find("games: 3\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("unreadable files: 2\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("best score: " + std::to_string(best) + "\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("median score: " + std::to_string(scores[1]) + ".0\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("scores:\n"), std::string::npos);
    EXPECT_NE(text.err.find("short.dat"), std::string::npos);
    EXPECT_NE(text.err.find("notes.dat"), std::string::npos);

    ToolRun json = run_tool({"stats", "--json", "history"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(lines_of(json.out).size(), 1u);
    EXPECT_EQ(trace_field(json.out, "games"), 2);
    EXPECT_EQ(trace_field(json.out, "unreadable"), 2);
    EXPECT_GE(trace_field(json.out, "largest_chain"), 1);

    ToolRun missing = run_tool({"stats", "loose.dat", "missing"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.out.find("games: 1\n"), std::string::npos) << "what could be read is still summed up";
    EXPECT_TRUE(folder_files() == before);
    EXPECT_FALSE(fs::exists("history/index.txt")) << "the tool never writes the game's files";
}

// A folder of more files than a listing holds is counted whole (1,030 links to one game, no copies
// needed), and a run where no file at all was a replay fails as verify does.
TEST(ReplayProgram, StatsCountEveryFileOfAFolderAndFailWhenNoneIsAReplay)
{
    enter_scratch_dir(false);
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    fs::create_directory("many");
    for (int i = 0; i < 1030; i++)
        fs::create_hard_link(replays[0], "many/game" + std::to_string(i) + ".dat");
    fs::create_directory("broken");
    for (int i = 0; i < 3; i++)
        write_bytes("broken/short" + std::to_string(i) + ".dat", {1, 2, 3});
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* summary;
    };
    const Case cases[] = {
        {{"stats", "many"}, 0, "games: 1030\n"},
        {{"stats", "broken"}, 2, "games: 0\nunreadable files: 3\n"},
        {{"stats", "broken/short0.dat", "broken/short1.dat"}, 2, "games: 0\nunreadable files: 2\n"},
        {{"stats", "broken", "many/game0.dat"}, 0, "games: 1\nunreadable files: 3\n"},
        {{"stats", "empty"}, 0, "games: 0\n"},  // an empty history is no error
    };
    fs::create_directory("empty");
    for (const Case& c : cases) {
        ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[1] << run.err;
        EXPECT_EQ(run.out.compare(0, std::strlen(c.summary), c.summary), 0) << c.args[1] << ": " << run.out;
    }
}

TEST(ReplayProgram, NeverWritesTheGamesOwnFiles)
{
    enter_scratch_dir(true);
    write_bytes("save_data.dat", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    fs::copy_file(replays[0], "replay1.dat");
    write_bytes("replay2.dat", {0x10, 0x20});
    auto before = folder_files();
    const std::vector<std::string> commands[] = {
        {"info", "replay1.dat"},
        {"verify", "replay1.dat", "replay2.dat"},
        {"trace", "replay2.dat"},
        {"render", "replay1.dat", "frame.png", "--frame", "400"},
        {"render", "--frame=0400", "replay1.dat", "frame.png"},
        {"verify", "--", "replay1.dat"},
    };
    for (const std::vector<std::string>& args : commands) {
        ToolRun run = run_tool(args);
        EXPECT_NE(run.status, 2) << args[0] << run.err;
    }
    auto after = folder_files();
    ASSERT_EQ(after.count("frame.png"), 1u);
    after.erase("frame.png");
    EXPECT_TRUE(after == before);
}

// Output that cannot be written is a failure of every command, said on the error stream.
TEST(ReplayProgram, OutputThatCannotBeWrittenFailsEveryCommand)
{
    enter_scratch_dir(false);
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    const std::vector<std::string> commands[] = {
        {"info", replays[0]}, {"verify", replays[0]}, {"trace", replays[0]}, {"--help"},
    };
    for (const std::vector<std::string>& args : commands) {
        ToolRun run = run_tool(args, "/dev/full");
        EXPECT_EQ(run.status, 1) << args[0];
        EXPECT_NE(run.err.find("vireel-replay: cannot write the output: No space left on device"), std::string::npos)
            << args[0] << ": " << run.err;
    }
}

// A file-size limit (a full disk) fails the render with an error, not a signal, and the old
// output stays; a pipe in place of any of the game's own files is never opened.
TEST(ReplayProgram, RenderUnderAFileSizeLimitFailsAndAmongPipesDoesNotWait)
{
    enter_scratch_dir(true);
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    fs::copy_file(replays[0], "game.dat");
    write_bytes("frame.png", {'o', 'l', 'd'});
    int status = run_in_child(
        [] {
            struct rlimit small;
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = 4096;  // far below a frame's PNG
            setrlimit(RLIMIT_FSIZE, &small);
            return run_tool({"render", "game.dat", "frame.png", "--frame", "400"}).status;
        },
        60);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(file_text("frame.png"), "old");
    EXPECT_EQ(folder_names(), (std::vector<std::string>{ASSET_FOLDER_NAME, "frame.png", "game.dat"}));

    for (const char* name : {"save_data.dat", "replay1.dat", "vireel.lock"})
        ASSERT_EQ(mkfifo(name, 0644), 0) << name;
    status = run_in_child([] { return run_tool({"render", "game.dat", "frame.png", "--frame", "400"}).status; }, 60);
    EXPECT_EQ(status, 0) << (status == CHILD_TIMED_OUT ? "waited on a pipe" : "");
}

// A render cut short by a signal (kill, a closed terminal, Ctrl-C) removes its unfinished file and
// ends as the signal says. The stand-in encoder never reads, so the render waits on it until the
// signal comes.
TEST(ReplayProgram, ARenderEndedByASignalLeavesNoTemporaryFile)
{
    enter_scratch_dir(true);
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    fs::copy_file(replays[0], "game.dat");
    FakeEncoder encoder("echo $$ > encoder.pid; exec /bin/sleep 20");
    for (int ending : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(ending);
        fs::remove("encoder.pid");
        std::string program = VIREEL_REPLAY_TOOL;
        const char* argv[] = {program.c_str(), "render", "game.dat", "game.mp4", nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        for (int waited = 0; waited < 2000 && !fs::exists("encoder.pid"); waited++)
            usleep(10000);
        usleep(100000);  // the pid file is written before the script execs sleep
        kill(pid, ending);
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream pid_file("encoder.pid");
        pid_t encoder_pid = 0;
        pid_file >> encoder_pid;
        if (encoder_pid > 0)
            kill(encoder_pid, SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending) << status;
        EXPECT_EQ(folder_names(),
                  (std::vector<std::string>{ASSET_FOLDER_NAME, "bin", "encoder.pid", "game.dat"}));
    }
}

// The temporary name is short and of its own, so an OUT as long as a name can be still renders.
TEST(ReplayProgram, AnOutputNameAsLongAsTheFileSystemAllowsRenders)
{
    enter_scratch_dir(true);
    std::vector<std::string> replays = golden_replays();
    ASSERT_FALSE(replays.empty());
    fs::copy_file(replays[0], "game.dat");
    std::string out = std::string(250, 'n') + ".png";
    ToolRun run = run_tool({"render", "game.dat", out, "--frame", "10"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(out));
    EXPECT_EQ(folder_names(), (std::vector<std::string>{ASSET_FOLDER_NAME, "game.dat", out}));
}

}  // namespace
