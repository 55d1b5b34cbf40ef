// Player names: what a name may hold, its stored form and the key two names collide on.
#pragma once

#include <string>

enum { NAME_MIN_CHARACTERS = 1, NAME_MAX_CHARACTERS = 16 };

// A name as it is stored and the key that makes it unique.
struct PlayerName {
    std::string text;  // NFC, UTF-8
    std::string key;   // case-folded NFKC: "Bob", "BOB" and "ｂｏｂ" share one key
};

// `raw` (UTF-8) brought to NFC and checked: 1..16 characters,
// each a letter or mark of any script, a digit, a space, '-', '_' or '.'; no space at either
// end nor two in a row, no mark first, nothing invisible; no mix of scripts that could pass for
// another name, nor of digit systems. Returns "" and fills `name`, or the reason it is refused.
std::string check_player_name(const std::string& raw, PlayerName* name);
