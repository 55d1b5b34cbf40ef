// The single-copy lock on the save folder: a second copy, other folders, lock files that are not
// ours, and clearing what cut-short saves left once the lock is held.
#include "child_process.h"
#include "test_support.h"

#include "save/history.h"
#include "save/instance_lock.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "save/score_file.h"
#include "shell/settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Another copy of the game: the lock on `folder`, taken through a descriptor of its own.
int hold_lock_as_another_copy(const std::string& folder)
{
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class InstanceLock : public ::testing::Test {
protected:
    void SetUp() override { folder = enter_scratch_dir(true); }
    void TearDown() override
    {
        release_instance_lock();
        set_save_folder("");
    }
    std::string folder;
};

TEST_F(InstanceLock, ASecondCopyOnTheSameFolderSaysWhyAndDoesNotStart)
{
    int other = hold_lock_as_another_copy(".");
    ASSERT_GE(other, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(take_instance_lock(), LOCK_BUSY);
    EXPECT_EQ(game_start(), -1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("vireel: already running, using " + fs::canonical(folder).string() + "\n"), std::string::npos)
        << said;
    close(other);
    EXPECT_EQ(take_instance_lock(), LOCK_HELD) << "the other copy has ended";
    EXPECT_LT(hold_lock_as_another_copy("."), 0) << "and now this one holds it";
}

TEST_F(InstanceLock, CopiesOnDifferentFoldersRunSideBySide)
{
    fs::create_directory("mine");
    fs::create_directory("theirs");
    int other = hold_lock_as_another_copy("theirs");
    ASSERT_GE(other, 0);
    set_save_folder("mine");
    EXPECT_EQ(take_instance_lock(), LOCK_HELD);
    EXPECT_TRUE(fs::is_empty("mine")) << "the lock needs no file";
    close(other);
}

// Whatever lies in the folder, or however little the folder lets the player do, the first copy
// holds the lock and a second is refused: a copy that ran beside another would write its stale
// scores over the other's at its end.
TEST_F(InstanceLock, NothingInTheFolderGetsASecondCopyPastTheLock)
{
    ASSERT_EQ(chown(".", player_uid(), player_gid()), 0);
    std::ofstream("target") << "not a lock";
    struct Case {
        const char* what;
        void (*make)(void);
        bool needs_root;
    };
    const Case cases[] = {
        {"an old lock file linked to a file", [] { fs::create_symlink("target", "vireel.lock"); }, false},
        {"an old lock file linked to nothing", [] { fs::create_symlink("missing", "vireel.lock"); }, false},
        {"a named pipe as the old lock file", [] { mkfifo("vireel.lock", 0600); }, false},
        {"the old lock file another user's",
         [] {
             std::ofstream("vireel.lock") << "";
             chown("vireel.lock", 0, 0);  // root's, and the game plays as PLAYER_UID
         },
         true},
        {"a read-only folder", [] { chmod(".", 0555); }, false},
    };
    for (const Case& c : cases) {
        if (c.needs_root && geteuid() != 0)
            continue;  // only root can give a file away
        SCOPED_TRACE(c.what);
        c.make();
        int status = run_in_child(
            [] {
                if (take_instance_lock() != LOCK_HELD)
                    return 1;
                return hold_lock_as_another_copy(".") < 0 ? 0 : 2;
            },
            5, true);
        EXPECT_EQ(status, 0) << (status == 1 ? "the first copy ran unlocked" : "a second copy got the lock too");
        chmod(".", 0700);
        fs::remove("vireel.lock");
    }
    EXPECT_FALSE(fs::exists("missing"));
    std::ifstream in("target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a lock");
}

// A folder the player cannot list cannot be locked: the game runs, says once why, and writes
// nothing at all, not even where it could.
TEST_F(InstanceLock, WithoutTheLockTheGameRunsAndSavesNothing)
{
    ASSERT_EQ(chown(".", player_uid(), player_gid()), 0);
    fs::create_directory("game");
    ASSERT_EQ(chown("game", player_uid(), player_gid()), 0);
    chmod("game", 0300);  // the player may add files but not open the folder
    int status = run_in_child(
        [] {
            FILE* said = freopen("said.txt", "w", stderr);
            if (!said || chdir("game") != 0 || symlink(repository_assets.c_str(), ASSET_FOLDER_NAME) != 0)
                return 10;
            if (game_start() != 0)
                return 1;
            hi_score = 123;
            replay_scores[0] = 456;
            int wrote = (write_replay_file(1) == 0) + (save_game_to_history(GAME_FINISHED) == 0) + (write_save_data() == 0);
            game_shutdown();
            std::fflush(stderr);  // the child ends with _exit
            return wrote == 0 ? 0 : 2;
        },
        20, true);
    chmod("game", 0700);
    EXPECT_EQ(status, 0);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator("game"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{ASSET_FOLDER_NAME});
    std::ifstream in("said.txt");
    std::string said(std::istreambuf_iterator<char>(in), {});
    size_t first = said.find("nothing will be saved in this run\n");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("nothing will be saved", first + 1), std::string::npos) << "said once: " << said;
    EXPECT_EQ(said.find("cannot save"), std::string::npos) << said;
}

// Only what a cut-short save of the game's own files leaves: NAME.XXXXXX, a regular file of
// the player's; and only once no other copy can be in the middle of writing one.
TEST_F(InstanceLock, TakingTheLockRemovesTheStaleTemporariesOfTheGamesFilesAndNothingElse)
{
    const char* const ours[] = {"save_data.dat.AbC123", "replay1.dat.000000", "replay3.dat.zZ9yY8"};
    const char* const others[] = {
        "save_data.dat",        "replay2.dat",          "save_data.dat.tmp",  "save_data.dat.ABCDEFG",
        "save_data.dat.ABC-EF", "replay4.dat.ABCDEF",   "notes.dat.ABCDEF",   "xsave_data.dat.ABCDEF",
        "replay1.datABCDEF",    "replay2.dat.ABCDEF.x",
    };
    for (const char* name : ours)
        std::ofstream(name) << "cut short";
    for (const char* name : others)
        std::ofstream(name) << "keep";
    fs::create_directory("replay2.dat.FOLDER");
    fs::create_symlink("save_data.dat", "save_data.dat.LINKED");
    if (geteuid() == 0) {
        std::ofstream("replay1.dat.THEIRS") << "keep";
        chown("replay1.dat.THEIRS", PLAYER_UID, PLAYER_GID);
    }

    int other = hold_lock_as_another_copy(".");
    EXPECT_EQ(take_instance_lock(), LOCK_BUSY);
    for (const char* name : ours)
        EXPECT_TRUE(fs::exists(name)) << name << " removed while another copy runs";
    close(other);

    EXPECT_EQ(take_instance_lock(), LOCK_HELD);
    for (const char* name : ours)
        EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : others)
        EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::is_directory("replay2.dat.FOLDER"));
    EXPECT_TRUE(fs::is_symlink("save_data.dat.LINKED"));
    if (geteuid() == 0) {
        EXPECT_TRUE(fs::exists("replay1.dat.THEIRS"));
    }
}

// The history and the settings file have owners of their own, each of which clears what a write
// cut short left in its folder: a game, the index, settings.ini; nothing else there.
TEST_F(InstanceLock, TheHistoryAndTheSettingsClearTheirOwnStaleTemporaries)
{
    fs::create_directories("history");
    fs::create_directories("config");
    const char* const stale[] = {"history/2026-12-16_21-04-33_012345.dat.AbC123", "history/index.txt.q1W2e3",
                                 "config/settings.ini.Zz9Yy8"};
    const char* const kept[] = {"history/2026-12-16_21-04-33_012345.dat", "history/notes.txt.AbC123",
                                "history/index.txt.AbC12", "config/settings.ini", "config/other.ini.AbC123",
                                "history/.dat.AbC123"};
    for (const char* name : stale)
        std::ofstream(name) << "cut short";
    for (const char* name : kept)
        std::ofstream(name) << "keep";
    ASSERT_EQ(take_instance_lock(), LOCK_HELD);
    remove_stale_settings_temporaries("config/settings.ini");
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(name)) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(name)) << name;
}

}  // namespace
