// What makes two replay files one game, what shows a game copied from another, and the packed
// form a game's file is stored in.
#pragma once

#include <optional>
#include <string>

// Two honest games on one seed never share this many presses from the start (the first
// entries of both logs that hold a key, at the same steps): a game that does copies the other's
// opening. Measured by server_shared_openings: over 31,200 pairs of different bot games (one
// deterministic program, the worst case: a human's timing differs within a few presses) the
// longest shared opening held 49 presses (1,010 steps), the median 7.
enum { OPENING_PRESSES = 64 };

// The canonical replay file of a re-enacted game: `log` with only the bits in `acted` (what the
// playback read and acted on, entry by entry), then `seed` and `score`. Every file that
// re-enacts to the same game has the same canonical file, and it re-enacts as they do.
std::string canonical_replay(const unsigned char* log, const unsigned char* acted, int seed, int score);
// The SHA-256 of a canonical file: the game's identity, whoever sends it.
std::string game_identity(const std::string& canonical);
// The fingerprint of a canonical file's opening: its seed and its log up to its
// OPENING_PRESSES-th entry holding a key; "" for a game with fewer presses (nothing to copy).
std::string opening_fingerprint(const std::string& canonical);

// A replay file compressed with zlib for storage (a canonical log is mostly zeros).
std::string pack_replay(const std::string& bytes);
// The file back from pack_replay; nullopt when `packed` is not what it made.
std::optional<std::string> unpack_replay(const std::string& packed);
