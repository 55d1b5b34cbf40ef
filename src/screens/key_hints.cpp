// Key names in hints turned into the touch screen's button letters while the touch screen is in use.
#include "screens/key_hints.h"

#include "platform/i_system.h"

#include <cstring>

namespace {
struct KeyWord {
    const char* word;
    int game_key;
};
}  // namespace
// The names the hints give the keys a button presses.
static const KeyWord key_words[] = {
    {"Z", KEY_Z},
    {"X", KEY_X},
    {"Esc", KEY_ESCAPE},
    {"Escape", KEY_ESCAPE},
    {"Q", KEY_Q},
    {"T", KEY_T},
};

enum { HINT_MAX = 512 };

static int is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The button letter for the word of `length` letters at `word`, or nullptr when it names no such key.
static const char* button_for(const char* word, size_t length)
{
    for (const KeyWord& key : key_words)
        if (std::strlen(key.word) == length && std::strncmp(key.word, word, length) == 0)
            return i_touch_label(key.game_key);
    return nullptr;
}

const char* key_hint(const char* text)
{
    static char hint[HINT_MAX];
    if (!i_touch_in_use() || !text)
        return text;
    size_t out = 0;
    for (const char* c = text; *c && out + 1 < sizeof hint;) {
        size_t length = 0;
        while (is_letter(c[length]))
            length++;
        const char* button = length ? button_for(c, length) : nullptr;
        const char* from = button ? button : c;
        size_t count = button ? std::strlen(button) : (length ? length : 1);
        if (out + count >= sizeof hint)
            break;
        std::memcpy(hint + out, from, count);
        out += count;
        c += length ? length : 1;
    }
    hint[out] = '\0';
    return hint;
}
