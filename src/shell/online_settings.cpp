// The [online] section of settings.ini read and written: two text values, a table of keys.
#include "shell/online_settings.h"

#include "platform/utf8.h"
#include "shell/settings.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

// One row a key of the section, in the order it is written, with the comment above it.
// A value is checked as it is read by the rule the settings screen keeps it by.
namespace {
struct OnlineRow {
    const char* name;
    char (Settings::*field)[ONLINE_SETTING_MAX];
    int (*acceptable)(const char* value);
    const char* comment;
};
}  // namespace
static const OnlineRow online_table[] = {
    {"server", &Settings::online_server, online_server_acceptable,
     "the ranking's server (http://host:port); empty: the game never uses the network"},
    {"name", &Settings::online_name, online_name_acceptable,
     "your name on the ranking: 1 to 16 letters, digits, spaces, - _ ."},
};

int parse_online_setting(const char* name, const char* value, Settings* out)
{
    for (const OnlineRow& row : online_table) {
        if (strcasecmp(row.name, name) != 0)
            continue;
        if (std::strlen(value) >= ONLINE_SETTING_MAX || !row.acceptable(value))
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

int online_server_acceptable(const char* server)
{
    size_t scheme = std::strncmp(server, "http://", 7) == 0 ? 7 : std::strncmp(server, "https://", 8) == 0 ? 8 : 0;
    if (server[0] == '\0')
        return 1;
    if (scheme == 0 || server[scheme] == '\0' || server[scheme] == '/')
        return 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(server); *c; c++)
        if (*c <= ' ' || *c == 0x7F || *c == '?' || *c == '#')  // the game's paths follow the address
            return 0;
    return 1;
}

// Characters that draw nothing, so that two names would look alike: zero-width and directional
// marks, joiners, the word joiner's block, the variation selectors, the byte-order mark and the
// Hangul fillers. (Controls are refused apart.)
namespace {
struct CodeRange {
    int first, last;
};
}  // namespace
static const CodeRange invisible_ranges[] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0xE0000, 0xE0FFF},
};

static bool name_character_allowed(int code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))  // -1: not UTF-8
        return false;
    if (code < 0x80)
        return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') ||
               code == ' ' || code == '-' || code == '_' || code == '.';
    for (const CodeRange& range : invisible_ranges)
        if (code >= range.first && code <= range.last)
            return false;
    return true;
}

int online_name_acceptable(const char* name)
{
    const unsigned char* c = reinterpret_cast<const unsigned char*>(name);
    int characters = 0;
    int before = 0;
    while (*c) {
        int code = 0;
        c += decode_utf8(c, &code);
        if (!name_character_allowed(code) || (code == ' ' && (characters == 0 || before == ' ')))
            return 0;
        before = code;
        characters++;
    }
    return characters <= ONLINE_NAME_CHARACTERS && before != ' ';
}
