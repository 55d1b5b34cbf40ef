// The score file and the replay files: round trips, short and long files, writes that never tear,
// and what a save does with read-only files and folders, pipes, folders and links in a file's place.
#include "child_process.h"
#include "test_support.h"

#include "puzzle/game.h"
#include "save/file_io.h"
#include "save/replay_file.h"
#include "save/history.h"
#include "save/save_folder.h"
#include "save/score_file.h"
#include "shell/paths.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fs = std::filesystem;

// Checks the save code against real files in a scratch folder, comparing raw bytes on disk with
// the globals the save code reads and fills. Most tests set the globals, save, overwrite them with
// other values and load again, so a value that comes back can only have come from the file. Others
// put an odd length, mode, link, pipe or folder in the file's place, then check the return code,
// the globals and what is left in the folder. Paths are mostly relative, so the fixture has to
// enter the scratch folder before anything is written. Cases that could block or that depend on
// folder permissions run in a child process.
static void write_bytes(const char* path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, because the stream iterator then equals the
// end iterator at once. Check the size before indexing wherever the file might be missing.
static std::vector<unsigned char> file_bytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The arguments follow the order on disk: hi_score at byte 0, then the three replay_scores at
// bytes 4, 8 and 12.
static void set_scores(int hi, int a, int b, int c)
{
    hi_score = hi;
    replay_scores[0] = a;
    replay_scores[1] = b;
    replay_scores[2] = c;
}

// SetUp itself resets only the scores and the warnings. A test that looks at input_log, game_seed
// or score must set them first, as values from an earlier test may still be there.
class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        enter_scratch_dir(false);
        set_scores(0, 0, 0, 0);
        // A refusal is reported once per file, so a test that expects a message would otherwise
        // depend on which tests ran before it.
        forget_save_warnings();
    }
};

TEST_F(SaveFiles, ScoreFileRoundTripsLittleEndian)
{
    // -1 checks that the sign survives, and 0x01020304 has four different bytes, so a wrong byte
    // order shows. It is the third value and starts at byte 8: the low byte 04 lies there and the
    // high byte 01 at byte 11.
    set_scores(123456, -1, 0x01020304, 7);
    write_save_data();
    std::vector<unsigned char> bytes = file_bytes("save_data.dat");
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 0x40);  // 123456 = 0x0001E240
    EXPECT_EQ(bytes[1], 0xE2);
    EXPECT_EQ(bytes[8], 0x04);
    EXPECT_EQ(bytes[11], 0x01);
    set_scores(0, 0, 0, 0);
    read_save_data();
    EXPECT_EQ(hi_score, 123456);
    EXPECT_EQ(replay_scores[0], -1);
    EXPECT_EQ(replay_scores[1], 0x01020304);
    EXPECT_EQ(replay_scores[2], 7);
}

TEST_F(SaveFiles, ScoreFileOfAnyLengthTakesOnlyWholeValues)
{
    struct Case {
        int length;
        int expect[4];  // -9 marks a value that keeps its previous content
    };
    // Length 7 holds one whole value and three spare bytes, so only hi_score becomes 1 and the
    // rest stay -9. Length 40 shows that bytes past the sixteenth are ignored.
    const Case cases[] = {
        {0, {-9, -9, -9, -9}},  {3, {-9, -9, -9, -9}}, {4, {1, -9, -9, -9}},
        {7, {1, -9, -9, -9}},   {8, {1, 2, -9, -9}},   {15, {1, 2, 3, -9}},
        {16, {1, 2, 3, 4}},     {40, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The filler makes a partly read value visible: bytes of 0xEE in it would match neither -9
        // nor the small numbers stored below.
        std::vector<unsigned char> bytes(static_cast<size_t>(c.length), 0xEE);
        // Stores 1, 2, 3, 4 only where all four bytes fit. With length 7, i = 0 needs 4 bytes and
        // is stored, while i = 1 needs 8 and is not.
        for (int i = 0; i < 4 && (i + 1) * 4 <= c.length; i++)
            put_le32(bytes.data() + 4 * i, i + 1);
        write_bytes("save_data.dat", bytes);
        set_scores(-9, -9, -9, -9);
        read_save_data();
        int got[4] = {hi_score, replay_scores[0], replay_scores[1], replay_scores[2]};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(got[i], c.expect[i]) << "length " << c.length << " value " << i;
    }
}

TEST_F(SaveFiles, MissingScoreFileLeavesValues)
{
    set_scores(5, 6, 7, 8);
    read_save_data();
    EXPECT_EQ(hi_score, 5);
    EXPECT_EQ(replay_scores[2], 8);
}

TEST_F(SaveFiles, WriteLeavesNoTemporaryFilesBehind)
{
    // The first save creates the file and the second replaces it, so both ways of writing are
    // covered.
    write_save_data();
    write_save_data();
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        files += entry.path().filename() != "save_data.dat";
    EXPECT_EQ(files, 0);
}

// Runs `write` with files limited to `limit` bytes, as a full disk would stop it.
template <typename Write>
static void with_file_size_limit(rlim_t limit, Write write)
{
    struct rlimit old_limit;
    getrlimit(RLIMIT_FSIZE, &old_limit);
    // Only the soft limit is lowered. The hard limit stays as it was, since a process without
    // privileges could not raise it again afterwards.
    struct rlimit small = {limit, old_limit.rlim_max};
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error the save code can handle, so this must come before
    // the limit is set.
    void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    write();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
}

TEST_F(SaveFiles, WriteCutShortKeepsTheOldFiles)
{
    set_scores(42, 1, 2, 3);
    write_save_data();
    for (int i = 0; i < INPUT_LOG_FRAMES; i++)
        input_log[i] = 9;
    write_replay_file(1);

    set_scores(99, 9, 9, 9);
    input_log[0] = 1;
    // Ten bytes is less than either file needs, so both saves fail partway. The checks wait until
    // the limit is lifted, because it applies to every file the process writes.
    with_file_size_limit(10, [] {
        write_save_data();
        write_replay_file(1);
    });

    std::vector<unsigned char> scores = file_bytes("save_data.dat");
    ASSERT_EQ(scores.size(), 16u);
    EXPECT_EQ(get_le32(scores.data()), 42);
    std::vector<unsigned char> replay = file_bytes("replay1.dat");
    ASSERT_EQ(replay.size(), static_cast<size_t>(REPLAY_FILE_BYTES));
    EXPECT_EQ(replay[0], 9);
    // Only save_data.dat and replay1.dat may remain. A default-constructed directory_iterator is
    // the end of the range.
    auto files = std::distance(fs::directory_iterator("."), fs::directory_iterator());
    EXPECT_EQ(files, 2) << "a temporary file was left behind";
}

TEST_F(SaveFiles, WriteThroughAMissingFolderFailsCleanly)
{
    unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(write_file_atomically("no/such/folder/file.dat", bytes, 4), -1);
    // Here the parent of the path exists but is a regular file, which is a different failure from
    // a folder that is missing.
    write_bytes("plain", {1});
    EXPECT_EQ(write_file_atomically("plain/file.dat", bytes, 4), -1);
}

TEST_F(SaveFiles, ReplayFileHoldsLogSeedAndScore)
{
    // The pattern changes from each byte to the next and wraps at 256, so a shifted log would be
    // noticed. Byte 12345, for example, holds 86415 mod 256 = 143.
    for (int i = 0; i < INPUT_LOG_FRAMES; i++)
        input_log[i] = static_cast<unsigned char>(i * 7);
    game_seed = -123;
    score = 4567;
    write_replay_file(2);
    std::vector<unsigned char> bytes = file_bytes("replay2.dat");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(REPLAY_FILE_BYTES));
    // The log fills bytes 0 to 35999, the seed follows at 36000 and the score at 36004. This is
    // the last byte before the seed.
    EXPECT_EQ(bytes[35999], static_cast<unsigned char>(35999 * 7));
    EXPECT_EQ(get_le32(bytes.data() + 36000), -123);
    EXPECT_EQ(get_le32(bytes.data() + 36004), 4567);

    std::fill(std::begin(input_log), std::end(input_log), 0);
    game_seed = 0;
    score = 0;
    read_replay_file(2);
    EXPECT_EQ(input_log[12345], static_cast<unsigned char>(12345 * 7));
    EXPECT_EQ(game_seed, -123);
    EXPECT_EQ(score, 4567);
}

TEST_F(SaveFiles, ShortReplayFileIsTakenAsFarAsItGoes)
{
    struct Case {
        int length;
        bool seed_taken, score_taken;
    };
    // The lengths sit on both sides of each boundary. 36003 has only three of the seed's four
    // bytes, so the seed stays 77. 36004 completes the seed, 36007 still lacks one byte of the
    // score, and 36008 completes both.
    const Case cases[] = {{0, false, false},     {100, false, false},  {36000, false, false},
                          {36003, false, false}, {36004, true, false}, {36007, true, false},
                          {36008, true, true},   {50000, true, true}};
    for (const Case& c : cases) {
        // With every byte the same, any whole value reads as 0x5A5A5A5A.
        std::vector<unsigned char> bytes(static_cast<size_t>(c.length), 0x5A);
        write_bytes("replay1.dat", bytes);
        std::fill(std::begin(input_log), std::end(input_log), 0x11);
        game_seed = 77;
        score = 88;
        read_replay_file(1);
        // The checks below look at the last byte taken and the first one not taken. For length 100
        // those are input_log[99], now 0x5A, and input_log[100], still 0x11. The conditions keep
        // the index inside the array for an empty file and for a full log.
        int log_bytes = c.length < INPUT_LOG_FRAMES ? c.length : INPUT_LOG_FRAMES;
        if (log_bytes > 0) {
            EXPECT_EQ(input_log[log_bytes - 1], 0x5A) << c.length;
        }
        if (log_bytes < INPUT_LOG_FRAMES) {
            EXPECT_EQ(input_log[log_bytes], 0x11) << c.length;
        }
        EXPECT_EQ(game_seed, c.seed_taken ? 0x5A5A5A5A : 77) << c.length;
        EXPECT_EQ(score, c.score_taken ? 0x5A5A5A5A : 88) << c.length;
    }
}

TEST_F(SaveFiles, MissingReplayFileAndBadSlotsChangeNothing)
{
    game_seed = 31;
    input_log[10] = 3;
    // Slot 3 is valid but has no file yet, while 0 and 4 lie just outside the valid slots 1 to 3.
    read_replay_file(3);
    read_replay_file(0);
    read_replay_file(4);
    write_replay_file(0);
    write_replay_file(4);
    EXPECT_EQ(game_seed, 31);
    EXPECT_EQ(input_log[10], 3);
    EXPECT_FALSE(fs::exists("replay0.dat"));
    EXPECT_FALSE(fs::exists("replay4.dat"));
    EXPECT_EQ(read_replay_path("nowhere.dat", nullptr), FILE_CANNOT_OPEN);
}

static int mode_of(const char* path)
{
    struct stat info;
    // The mask drops the file type and keeps the permission bits. A failed stat gives -1, which no
    // real mode can equal. As stat follows links, a link reports the mode of its target.
    return stat(path, &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

static int count_of(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        count++;
    return count;
}

// Root passes every permission check; the mode bits alone say the player wants the file kept.
TEST_F(SaveFiles, ReadOnlyFilesAreLeftAsTheyAreAndSaidOnce)
{
    set_scores(42, 0, 0, 0);
    write_save_data();
    input_log[0] = 1;
    write_replay_file(3);
    chmod("save_data.dat", 0444);
    chmod("replay3.dat", 0400);
    set_scores(99, 0, 0, 0);
    input_log[0] = 2;
    // One capture spans all three refused saves, so the counts below show that the second score
    // save stays silent while the replay file still gets its own message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_save_data(), -1);
    EXPECT_EQ(write_save_data(), -1);
    EXPECT_EQ(write_replay_file(3), -1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(get_le32(file_bytes("save_data.dat").data()), 42);
    EXPECT_EQ(file_bytes("replay3.dat")[0], 1);
    EXPECT_EQ(mode_of("save_data.dat"), 0444);
    EXPECT_EQ(count_of(said, "cannot save save_data.dat: the file is read-only\n"), 1) << said;
    EXPECT_EQ(count_of(said, "cannot save replay3.dat: the file is read-only\n"), 1) << said;
}

TEST_F(SaveFiles, TheNewFileKeepsTheModeOfTheFileItReplaces)
{
    write_save_data();
    EXPECT_EQ(mode_of("save_data.dat"), 0644) << "a new file";
    // 0664 is the telling case: under the common umask of 022, a file merely created with that
    // mode would end up as 0644.
    for (int mode : {0600, 0640, 0604, 0664}) {
        chmod("save_data.dat", static_cast<mode_t>(mode));
        EXPECT_EQ(write_save_data(), 0);
        EXPECT_EQ(mode_of("save_data.dat"), mode) << std::oct << mode;
    }
}

// Whatever stands in a file's place that is not a regular file is read as no file and never
// replaced; a pipe with no writer must not stop the game, so each case runs under a time limit.
TEST_F(SaveFiles, PipesFoldersAndDevicesInAFilesPlaceAreNeitherReadNorReplaced)
{
    struct Case {
        const char* what;
        void (*make)(const char* path);
        bool (*still_there)(const char* path);
    };
    // Each kind would show a wrong read differently: opening a pipe without a writer can block,
    // and /dev/zero supplies endless zeros that would overwrite the 5, 6, 7, 8 set below.
    const Case cases[] = {
        {"a named pipe", [](const char* path) { mkfifo(path, 0644); },
         [](const char* path) { return fs::is_fifo(path); }},
        {"a folder", [](const char* path) { fs::create_directory(path); },
         [](const char* path) { return fs::is_directory(path); }},
        {"a link to a device", [](const char* path) { fs::create_symlink("/dev/zero", path); },
         [](const char* path) { return fs::is_symlink(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make("save_data.dat");
        c.make("replay2.dat");
        int status = run_in_child(
            [] {
                set_scores(5, 6, 7, 8);
                game_seed = 31;
                read_save_data();
                read_replay_file(2);
                bool unchanged = hi_score == 5 && replay_scores[2] == 8 && game_seed == 31;
                bool refused = write_save_data() == -1 && write_replay_file(2) == -1;
                // The parent sees only the exit status, so both findings are folded into it.
                return unchanged && refused ? 0 : 1;
            },
            5);
        EXPECT_EQ(status, 0) << (status == CHILD_TIMED_OUT ? "hung" : "read or replaced");
        EXPECT_TRUE(c.still_there("save_data.dat"));
        EXPECT_TRUE(c.still_there("replay2.dat"));
        // This removes a link itself and not the device it points to. The folder must then be
        // empty, so any entry still counted was left by a save.
        fs::remove("save_data.dat");
        fs::remove("replay2.dat");
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0)
            << "a temporary file was left behind";
    }
}

// The rename needs the folder; a file the player may write is still saved, in place.
TEST_F(SaveFiles, AFolderThatTakesNoNewFileGetsItsFilesRewrittenInPlace)
{
    set_scores(42, 0, 0, 0);
    write_save_data();
    chmod("save_data.dat", 0600);
    ASSERT_EQ(chown("save_data.dat", player_uid(), player_gid()), 0);
    ASSERT_EQ(chown(".", player_uid(), player_gid()), 0);
    // Without write permission on the folder, no temporary file can be created and no rename can
    // happen. This comes last because the setup above still has to create the file.
    chmod(".", 0555);
    int status = run_in_child(
        [] {
            set_scores(99, 1, 2, 3);
            if (write_save_data() != 0)
                return 1;
            // The codes tell the failures apart: 1 means the existing score file was not
            // rewritten, 2 that the replay save did not report failure.
            return write_replay_file(1) == -1 ? 0 : 2;  // no file to rewrite: nothing to save into
        },
        5, true);
    // Write permission comes back before the checks, so the scratch folder can be cleaned up even
    // if one of them fails.
    chmod(".", 0700);
    EXPECT_EQ(status, 0);
    std::vector<unsigned char> bytes = file_bytes("save_data.dat");
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(get_le32(bytes.data()), 99);
    // The last value is checked too, which shows that the rewrite in place reached the end of the
    // file.
    EXPECT_EQ(get_le32(bytes.data() + 12), 3);
    EXPECT_EQ(mode_of("save_data.dat"), 0600);
    EXPECT_FALSE(fs::exists("replay1.dat"));
}

// A link is followed, for reading and for writing, only to a regular file of the player's own;
// the file is then replaced beside itself, and the link stays a link.
TEST_F(SaveFiles, ALinkIsFollowedOnlyToThePlayersOwnFile)
{
    fs::create_directory("elsewhere");
    // Only the first byte is 42 and the rest are zero, which reads as a hi_score of 42 in
    // little-endian order.
    unsigned char old_bytes[16] = {42};
    const std::string target = fs::absolute("elsewhere/scores.bin").string();

    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(old_bytes), 16);
    chmod(target.c_str(), 0600);
    fs::create_symlink(target, "save_data.dat");
    set_scores(-9, -9, -9, -9);
    read_save_data();
    EXPECT_EQ(hi_score, 42) << "read through the link";
    set_scores(99, 0, 0, 0);
    EXPECT_EQ(write_save_data(), 0);
    EXPECT_TRUE(fs::is_symlink("save_data.dat"));
    EXPECT_EQ(get_le32(file_bytes(target.c_str()).data()), 99);
    EXPECT_EQ(mode_of(target.c_str()), 0600);
    // The target is still the only entry in its folder, so the save left no temporary file beside
    // it.
    EXPECT_EQ(std::distance(fs::directory_iterator("elsewhere"), fs::directory_iterator()), 1);

    // Another user's file: a file root gave away, or the system's own for anyone else.
    std::string foreign = "/etc/passwd";
    // Only root can give a file away. Any other user needs a file that already belongs to someone
    // else, and /etc/passwd belongs to root.
    if (geteuid() == 0) {
        foreign = fs::absolute("elsewhere/theirs.bin").string();
        std::ofstream(foreign, std::ios::binary).write(reinterpret_cast<const char*>(old_bytes), 16);
        ASSERT_EQ(chown(foreign.c_str(), PLAYER_UID, PLAYER_GID), 0);
    }
    std::vector<unsigned char> foreign_bytes = file_bytes(foreign.c_str());
    struct Case {
        const char* what;
        std::string to;
    } cases[] = {{"another user's file", foreign}, {"nothing", fs::absolute("elsewhere/none").string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link from the previous round and leaves its target alone.
        fs::remove("save_data.dat");
        fs::create_symlink(c.to, "save_data.dat");
        set_scores(-9, -9, -9, -9);
        read_save_data();
        EXPECT_EQ(hi_score, -9);
        testing::internal::CaptureStderr();
        EXPECT_EQ(write_save_data(), -1);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot save save_data.dat: it is a link"),
                  std::string::npos);
        EXPECT_TRUE(fs::is_symlink("save_data.dat"));
        // Both rounds save under the same name, so without this the second refusal would be silent
        // and its message check would fail.
        forget_save_warnings();
    }
    EXPECT_TRUE(file_bytes(foreign.c_str()) == foreign_bytes);
    // Saving through a link to nothing must not create the missing target.
    EXPECT_FALSE(fs::exists("elsewhere/none"));
}

// Root playing on a user's folder (sudo without -H, a service) leaves nothing there the user then
// cannot replace: every new file and folder takes the owner of the folder it is made in.
TEST_F(SaveFiles, WhatRootMakesInAUsersFolderIsTheUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make files for another user";
    ASSERT_EQ(chown(".", PLAYER_UID, PLAYER_GID), 0);
    ASSERT_EQ(make_folders("data/vireel"), 0);
    ASSERT_EQ(set_save_folder("data/vireel"), 0);
    ASSERT_EQ(write_save_data(), 0);
    ASSERT_EQ(write_replay_file(1), 0);
    play_frame = 100;
    ASSERT_EQ(save_game_to_history(GAME_FINISHED), 0);
    Settings loaded, changed;
    default_settings(&loaded);
    changed = loaded;
    changed.scale = 3;
    ASSERT_EQ(save_settings("config/vireel/settings.ini", loaded, changed), 0);
    set_save_folder("");
    int checked = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
        struct stat info;
        // lstat reads the owner of the entry itself, even if it were a link.
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, PLAYER_UID) << entry.path();
        EXPECT_EQ(info.st_gid, PLAYER_GID) << entry.path();
        checked++;
    }
    // Four folders, two score and replay files, the history folder with its game, and settings.ini
    // make 4 + 2 + 2 + 1 = 9. The exact count keeps the ownership loop from passing merely because
    // something was never written.
    EXPECT_EQ(checked, 9) << "two folders each for data and config, scores, a replay, history with a game, settings.ini";
}

// A folder whose path leaves no room for the names of its files is refused as a whole, rather
// than some files being skipped without a word (the shell says why).
TEST_F(SaveFiles, AFolderTooLongForItsFilesIsNoFolder)
{
    // The longest folder accepted: adding a slash, a name of SAVE_NAME_MAX characters and the
    // closing zero byte gives exactly SAVE_PATH_MAX.
    std::string fits(SAVE_PATH_MAX - 2 - SAVE_NAME_MAX, 'a');
    ASSERT_EQ(set_save_folder(fits.c_str()), 0);
    char path[SAVE_PATH_MAX];
    EXPECT_EQ(save_path("history/2026-12-16_21-04-33_012345-2.dat", path, sizeof path), 0);
    std::string too_long = fits + "/b";
    // A refused folder also drops the one accepted before it, so saves cannot go on landing in the
    // old place. The next two checks show this.
    EXPECT_EQ(set_save_folder(too_long.c_str()), -1);
    EXPECT_EQ(has_save_folder(), 0);
    EXPECT_EQ(save_path("save_data.dat", path, sizeof path), -1);
    // A null folder is a valid request for no folder: it returns 0, unlike the path that was too
    // long.
    EXPECT_EQ(set_save_folder(nullptr), 0);
    EXPECT_EQ(has_save_folder(), 0);
    set_save_folder("");
}
