// The single-copy lock on the save folder: a second copy, other folders, lock files that are not
// ours, and clearing what cut-short saves left once the lock is held.
#include "child_process.h"
#include "test_support.h"

#include "save/instance_lock.h"
#include "save/save_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Another copy of the game: the lock file of `folder`, locked through a descriptor of its own.
int hold_lock_as_another_copy(const std::string& folder)
{
    int fd = open((folder + "/" + LOCK_FILE_NAME).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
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
    EXPECT_TRUE(fs::is_regular_file("mine/vireel.lock"));
    close(other);
}

// Whatever else has the lock's name is left alone and the game runs unlocked, saying why: a file
// like that must neither stop the game nor be written through.
TEST_F(InstanceLock, ALockFileThatIsNotOursIsRefusedAndTheGameRunsUnlocked)
{
    std::ofstream("target") << "not a lock";
    struct Case {
        const char* what;
        void (*make)(void);
        const char* why;
        bool needs_root;
    };
    const Case cases[] = {
        {"a link to a file", [] { fs::create_symlink("target", LOCK_FILE_NAME); }, "it is a symbolic link", false},
        {"a link to nothing", [] { fs::create_symlink("missing", LOCK_FILE_NAME); }, "it is a symbolic link", false},
        {"a named pipe", [] { mkfifo(LOCK_FILE_NAME, 0600); }, "it is not a file of yours", false},
        {"another user's file",
         [] {
             std::ofstream(LOCK_FILE_NAME) << "";
             chown(LOCK_FILE_NAME, PLAYER_UID, PLAYER_GID);
         },
         "it is not a file of yours", true},
    };
    for (const Case& c : cases) {
        if (c.needs_root && geteuid() != 0)
            continue;  // only root can give a file away
        SCOPED_TRACE(c.what);
        c.make();
        testing::internal::CaptureStderr();
        EXPECT_EQ(take_instance_lock(), LOCK_UNAVAILABLE);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("cannot lock ") + fs::canonical(folder).string() + "/vireel.lock (" + c.why +
                            "); running without the single-copy lock\n"),
                  std::string::npos)
            << said;
        EXPECT_EQ(game_start(), 0);
        game_shutdown();
        fs::remove(LOCK_FILE_NAME);
        fs::remove("save_data.dat");
    }
    EXPECT_FALSE(fs::exists("missing"));
    std::ifstream in("target");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a lock");
}

TEST_F(InstanceLock, AFolderThatTakesNoLockFileRunsUnlocked)
{
    ASSERT_EQ(chown(".", player_uid(), player_gid()), 0);
    chmod(".", 0555);
    int status = run_in_child([] { return take_instance_lock() == LOCK_UNAVAILABLE ? 0 : 1; }, 5, true);
    chmod(".", 0700);
    EXPECT_EQ(status, 0);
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

}  // namespace
