// Where an installed copy keeps its programs and pictures below its prefix, as CMake's
// GNUInstallDirs names them; every program finds its prefix by stepping up out of its own folder.
#pragma once

#include <cstdio>
#include <cstring>

inline constexpr char INSTALLED_BIN_DIR[] = VIREEL_INSTALL_BINDIR;          // vireel, vireel-replay
inline constexpr char INSTALLED_LIBEXEC_DIR[] = VIREEL_INSTALL_LIBEXECDIR;  // vireel-render
inline constexpr char INSTALLED_DATA_DIR[] = VIREEL_INSTALL_DATADIR;        // holds ASSET_FOLDER_NAME
// The folder of the game's pictures and sounds, in the repository and in INSTALLED_DATA_DIR.
inline constexpr char ASSET_FOLDER_NAME[] = VIREEL_ASSET_FOLDER;

// For the game, vireel-replay and vireel-render, with their own path (/proc/self/exe) and
// the folder below the prefix they are installed in: the prefix into out[0..size-1] ("/usr" for
// "/usr/bin/vireel" and "bin"), or "" when the path is too short. Returns 0, or -1 when it does
// not fit.
inline int installed_prefix(const char* program, const char* program_dir, char* out, int size)
{
    if (std::snprintf(out, static_cast<size_t>(size), "%s", program) >= size)
        return -1;
    int levels = 1;  // the program's own name, then one a folder of program_dir
    for (const char* c = program_dir; *c; c++)
        levels += *c == '/' && c[1] != '\0' && c[1] != '/';
    levels += program_dir[0] != '\0' && program_dir[0] != '/';
    for (int i = 0; i < levels; i++) {
        char* slash = std::strrchr(out, '/');
        if (!slash) {
            out[0] = '\0';
            return 0;
        }
        *slash = '\0';
    }
    return 0;
}
