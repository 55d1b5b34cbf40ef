// Hint texts with the player's keys in them.
#include "screens/hints.h"

#include "platform/keys.h"
#include "screens/key_hints.h"
#include "screens/language.h"

#include <cstdio>
#include <cstring>

const char hint_yes_no[] = TR_MARK("{z}：はい　{x}：いいえ");

int hint_key_codes[HINT_KEY_COUNT] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X, KEY_ESCAPE};

namespace {
struct HintKey {
    const char* token;
    const char* arrow;  // how the key shows while it is the game's own arrow, else nullptr
    int own_code;
};
}  // namespace
static const HintKey hint_keys[HINT_KEY_COUNT] = {
    {"{up}", "↑", KEY_UP},      {"{down}", "↓", KEY_DOWN}, {"{left}", "←", KEY_LEFT}, {"{right}", "→", KEY_RIGHT},
    {"{z}", nullptr, KEY_Z},    {"{x}", nullptr, KEY_X},   {"{pause}", "Esc", KEY_ESCAPE},
};

static const char* key_shown(int k)
{
    int code = hint_key_codes[k];
    if (code == hint_keys[k].own_code && hint_keys[k].arrow)
        return hint_keys[k].arrow;
    const char* name = key_name_of_code(code);
    return name ? name : "?";
}

// The hint key whose token starts `text`, or -1.
static int token_at(const char* text)
{
    for (int k = 0; k < HINT_KEY_COUNT; k++)
        if (std::strncmp(text, hint_keys[k].token, std::strlen(hint_keys[k].token)) == 0)
            return k;
    return -1;
}

void hint_text(const char* text, char* out, int size)
{
    int length = 0;
    for (const char* c = text; *c && length < size - 1;) {
        int k = *c == '{' ? token_at(c) : -1;
        if (k < 0) {
            out[length++] = *c++;
            continue;
        }
        int written = std::snprintf(out + length, static_cast<size_t>(size - length), "%s", key_shown(k));
        length = written < size - length ? length + written : size - 1;
        c += std::strlen(hint_keys[k].token);
    }
    out[length] = '\0';
    // While the touch screen's buttons are in use, the keys they press are named by their letters.
    const char* touch = key_hint(out);
    if (touch != out)
        std::snprintf(out, static_cast<size_t>(size), "%s", touch);
}
