// The [online] section of settings.ini read and written: two text values, a table of keys.
#include "shell/online_settings.h"

#include "shell/settings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// One row a key of the section, in the order it is written, with the comment above it.
namespace {
struct OnlineRow {
    const char* name;
    char (Settings::*field)[ONLINE_SETTING_MAX];
    const char* comment;
};
}  // namespace
static const OnlineRow online_table[] = {
    {"server", &Settings::online_server,
     "the ranking's server (http://host:port); empty: the game never uses the network"},
    {"name", &Settings::online_name, "your name on the ranking: 1 to 16 letters, digits, spaces, - _ ."},
};

int parse_online_setting(const char* name, const char* value, Settings* out)
{
    for (const OnlineRow& row : online_table) {
        if (strcasecmp(row.name, name) != 0)
            continue;
        if (std::strlen(value) >= ONLINE_SETTING_MAX)
            return -1;
        char* field = out->*row.field;
        std::memset(field, 0, ONLINE_SETTING_MAX);  // whole, so that settings compare byte for byte
        std::memcpy(field, value, std::strlen(value));
        return 0;
    }
    return -1;
}

int format_online_settings(const Settings& settings, char* out, int size)
{
    int length = std::snprintf(out, static_cast<size_t>(size), "\n[online]\n");
    for (const OnlineRow& row : online_table) {
        if (length < 0 || length >= size)
            return -1;
        length += std::snprintf(out + length, static_cast<size_t>(size - length), "# %s\n%s = %s\n", row.comment,
                                row.name, settings.*row.field);
    }
    return length >= 0 && length < size ? length : -1;
}
