// The [online] section of settings.ini: the ranking's server and the player's name there.
#pragma once

struct Settings;

// ONLINE_SETTING_MAX: the longest server address or name kept, terminator included.
enum { ONLINE_SETTING_MAX = 200 };

// Called by parse_settings for a line of [online]: `name` = `value` (both trimmed) into `out`.
// Returns 0, or -1 for an unknown key or a value too long (the line is then skipped with a warning).
int parse_online_setting(const char* name, const char* value, Settings* out);

// Called by format_settings after the other sections: the [online] section, commented, at
// out[0..size-1]. Returns its length, or -1 when it does not fit.
int format_online_settings(const Settings& settings, char* out, int size);
