// Finding the pictures, the save folder and the settings file, for a repository run or an installed game.
#include "shell/paths.h"

#include "platform/install_dirs.h"
#include "save/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

static const char settings_name[] = "settings.ini";
// Below the home folder: the saved files (under the data home) and the settings (under the config home).
static const char default_data_home[] = "/.local/share";
static const char default_config_home[] = "/.config";
static const char game_folder_name[] = "/vireel";

static int is_folder(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// `root` holds a pictures folder.
static int holds_pictures(const char* root)
{
    char path[OPTION_PATH_MAX];
    int length = std::snprintf(path, sizeof path, "%s%s%s", root, root[0] ? "/" : "", ASSET_FOLDER_NAME);
    return length > 0 && length < static_cast<int>(sizeof path) && is_folder(path);
}

static int join(char* out, const char* a, const char* b, const char* c)
{
    int length = std::snprintf(out, OPTION_PATH_MAX, "%s%s%s", a, b, c);
    if (length < 0 || length >= OPTION_PATH_MAX) {
        out[0] = '\0';
        return -1;
    }
    return 0;
}

static int find_pictures(const char* exe_path, char* out)
{
    out[0] = '\0';
    if (holds_pictures(""))
        return 0;
    if (exe_path[0] == '\0')
        return -1;
    char prefix[OPTION_PATH_MAX];
    if (installed_prefix(exe_path, INSTALLED_BIN_DIR, prefix, sizeof prefix) != 0)
        return -1;
    if (join(out, prefix, "/", INSTALLED_DATA_DIR) == 0 && prefix[0] && holds_pictures(out))
        return 0;
    if (prefix[0] && holds_pictures(prefix))
        return join(out, prefix, "", "");
    out[0] = '\0';
    return -1;
}

// An XDG variable counts only when it holds an absolute path.
static const char* absolute_or_null(const char* path) { return path && path[0] == '/' ? path : nullptr; }

// `home_variable`/vireel, or `home`/`fallback`/vireel, or "" without either.
static void user_folder(const char* home_variable, const char* home, const char* fallback, char* out)
{
    if (absolute_or_null(home_variable))
        join(out, home_variable, game_folder_name, "");
    else if (home && home[0] != '\0')
        join(out, home, fallback, game_folder_name);
    else
        out[0] = '\0';
}

int resolve_paths(const PathInputs& in, GamePaths* out)
{
    int found = find_pictures(in.exe_path ? in.exe_path : "", out->pictures);
    out->no_home = 0;
    char settings_folder[OPTION_PATH_MAX];
    if (in.data_dir && in.data_dir[0] != '\0') {
        join(out->save_folder, in.data_dir, "", "");
        join(settings_folder, in.data_dir, "", "");
    } else if (found == 0 && out->pictures[0] == '\0') {
        out->save_folder[0] = '\0';
        settings_folder[0] = '\0';
    } else {
        user_folder(in.xdg_data_home, in.home, default_data_home, out->save_folder);
        user_folder(in.xdg_config_home, in.home, default_config_home, settings_folder);
        out->no_home = out->save_folder[0] == '\0' || settings_folder[0] == '\0';
    }
    if (out->no_home) {
        out->save_folder[0] = '\0';
        out->settings_file[0] = '\0';
        return found;
    }
    join(out->settings_file, settings_folder, settings_folder[0] ? "/" : "", settings_name);
    return found;
}

// $HOME, else the user's home in the password database, else nullptr.
static const char* home_folder(char* out, int size)
{
    const char* variable = std::getenv("HOME");
    if (variable && variable[0] != '\0')
        return variable;
    struct passwd entry;
    struct passwd* found = nullptr;
    static char record[OPTION_PATH_MAX + 1024];  // the entry's strings
    if (getpwuid_r(getuid(), &entry, record, sizeof record, &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return nullptr;
    return std::snprintf(out, static_cast<size_t>(size), "%s", found->pw_dir) < size ? out : nullptr;
}

int find_game_paths(const char* data_dir, GamePaths* out)
{
    char exe[OPTION_PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[length > 0 ? length : 0] = '\0';
    char home[OPTION_PATH_MAX];
    PathInputs in = {exe, data_dir, std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CONFIG_HOME"),
                     home_folder(home, sizeof home)};
    return resolve_paths(in, out);
}

int make_folders(const char* path)
{
    char partial[OPTION_PATH_MAX];
    if (std::snprintf(partial, sizeof partial, "%s", path) >= static_cast<int>(sizeof partial))
        return -1;
    for (char* c = partial + 1; *c; c++) {
        if (*c != '/')
            continue;
        *c = '\0';
        if (make_private_folder(partial) != 0)
            return -1;
        *c = '/';
    }
    return make_private_folder(partial);
}
