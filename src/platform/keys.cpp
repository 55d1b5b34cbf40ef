// The key names of settings.ini looked up both ways, over the one table of the game's keys.
#include "platform/keys.h"

#include <strings.h>

namespace {
struct KeyName {
    int code;
    const char* name;  // nullptr: a key a player may not choose
};
}  // namespace
#define GAME_KEY_NAME(constant, code, name) {constant, name},
static const KeyName key_names[] = {GAME_KEYS(GAME_KEY_NAME)};
#undef GAME_KEY_NAME

int key_code_of_name(const char* name)
{
    for (const KeyName& key : key_names)
        if (key.name && strcasecmp(key.name, name) == 0)
            return key.code;
    return -1;
}

const char* key_name_of_code(int code)
{
    for (const KeyName& key : key_names)
        if (key.code == code)
            return key.name;
    return nullptr;
}
