// Shared by the tests: a scratch working folder with the game's assets, and driving the headless game.
#pragma once

#include "platform/i_system.h"
#include "platform/i_video.h"
#include "platform/install_dirs.h"
#include "platform/null/i_null.h"
#include "shell/shell.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// The scratch folder in use: removed, with all it holds, when the next one is made and when the
// test program ends, so a run leaves nothing behind.
struct ScratchFolder {
    std::filesystem::path path;
    void remove_now()
    {
        if (path.empty())
            return;
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);  // a test may lock it
        std::filesystem::remove_all(path, ignored);
        path.clear();
    }
    ~ScratchFolder() { remove_now(); }
};
inline ScratchFolder scratch_folder;

// The repository's pictures and sounds.
inline const std::filesystem::path repository_assets = std::filesystem::path(VIREEL_SOURCE_DIR) / ASSET_FOLDER_NAME;

// Moves the process into a fresh empty folder under the system's temporary folder, with a link
// ASSET_FOLDER_NAME to the repository's assets when `with_assets` is set, so that the files the game
// writes never land in the repository. The folder before it is removed. Returns the folder's path.
inline std::string enter_scratch_dir(bool with_assets = true)
{
    namespace fs = std::filesystem;
    scratch_folder.remove_now();
    std::string pattern = (fs::temp_directory_path() / "vireel-test-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    if (!made)
        std::abort();
    fs::path dir(made);
    scratch_folder.path = dir;
    if (with_assets)
        fs::create_directory_symlink(repository_assets, dir / ASSET_FOLDER_NAME);
    fs::current_path(dir);
    return dir.string();
}

// Presses exactly the given keys (all others up) for the next pass.
inline void hold_keys(std::initializer_list<int> codes)
{
    null_release_all_keys();
    for (int code : codes)
        null_set_key(code, 1);
}

// Runs `count` passes of the loop with the keys as they are set; stops early when the loop ends.
// Returns the number of passes run.
inline int run_passes(int count)
{
    for (int i = 0; i < count; i++)
        if (game_pass() != 0)
            return i;
    return count;
}

// One pass with `code` pressed, then one pass with every key up (so the next press counts again).
inline void tap_key(int code)
{
    hold_keys({code});
    run_passes(1);
    null_release_all_keys();
    run_passes(1);
}
