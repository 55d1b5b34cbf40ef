// Where the saved files live: one folder, set once at start-up, and the paths of the files in it.
#include "save/save_folder.h"

#include <cstdio>
#include <cstring>

static char folder_path[SAVE_PATH_MAX];  // "" for the working folder; owned here, set by the shell
static int folder_set = 1;               // 0: no folder, nothing is read or kept

int set_save_folder(const char* folder)
{
    folder_path[0] = '\0';
    folder_set = folder && std::strlen(folder) + 1 + SAVE_NAME_MAX < sizeof folder_path;
    if (folder_set)
        std::memcpy(folder_path, folder, std::strlen(folder) + 1);
    return folder_set || !folder ? 0 : -1;
}

const char* save_folder(void) { return folder_path; }

int has_save_folder(void) { return folder_set; }

int save_path(const char* name, char* out, int size)
{
    int length = -1;
    if (folder_set)
        length = folder_path[0] == '\0' ? std::snprintf(out, static_cast<size_t>(size), "%s", name)
                                        : std::snprintf(out, static_cast<size_t>(size), "%s/%s", folder_path, name);
    if (length < 0 || length >= size) {
        if (size > 0)
            out[0] = '\0';
        return -1;
    }
    return 0;
}
