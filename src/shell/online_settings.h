// The [online] section of settings.ini: the ranking's server and the player's name there.
#pragma once

struct Settings;

// ONLINE_SETTING_MAX: the longest server address or name kept, terminator included;
// ONLINE_NAME_CHARACTERS: the most characters of a name the server takes.
enum { ONLINE_SETTING_MAX = 200, ONLINE_NAME_CHARACTERS = 16 };

// A line of [online]: `name` = `value` (both trimmed) into `out`.
// Returns 0, or -1 for an unknown key or a value too long (the line is then skipped with a warning).
int parse_online_setting(const char* name, const char* value, Settings* out);

// After the other sections: the [online] section, commented, at
// out[0..size-1]. Returns its length, or -1 when it does not fit.
int format_online_settings(const Settings& settings, char* out, int size);

// For a typed server before it is kept, the file's and --server: 1 for "" (no network use)
// or an address starting http://
// or https:// with a host after it, no space, no control character, no query or fragment.
int online_server_acceptable(const char* server);

// For a typed name before it is kept, and the file's: 1 for "" (no name: nothing is sent)
// or a name the server's rule may take, as far as it can be told here: valid UTF-8, 1 to
// ONLINE_NAME_CHARACTERS characters, no control or invisible character, of ASCII only letters,
// digits, space, - _ and ., no space at either end nor two in a row. (The server also brings it to
// NFC and refuses marks out of place; what it refuses shows when the name is claimed.)
int online_name_acceptable(const char* name);
