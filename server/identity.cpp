// The canonical form of a game, its opening's fingerprint, and its file packed with zlib.
#include "identity.h"

#include "crypto.h"
#include "puzzle/game.h"
#include "save/replay_file.h"

#include <zlib.h>

#include <stdexcept>

#include <cstring>

std::string canonical_replay(const unsigned char* log, const unsigned char* acted, int seed, int score)
{
    std::string bytes(REPLAY_FILE_BYTES, '\0');
    for (int i = 0; i < INPUT_LOG_FRAMES; i++)
        bytes[static_cast<size_t>(i)] = static_cast<char>(log[i] & acted[i]);
    for (int k = 0; k < 4; k++) {  // little-endian, as every replay file
        bytes[REPLAY_SEED_OFFSET + k] = static_cast<char>((static_cast<unsigned>(seed) >> (8 * k)) & 0xFF);
        bytes[REPLAY_SCORE_OFFSET + k] = static_cast<char>((static_cast<unsigned>(score) >> (8 * k)) & 0xFF);
    }
    return bytes;
}

std::string game_identity(const std::string& canonical) { return sha256_hex(canonical); }

std::string opening_fingerprint(const std::string& canonical)
{
    int presses = 0;
    for (int i = 0; i < INPUT_LOG_FRAMES; i++) {
        if (canonical[static_cast<size_t>(i)] == 0 || ++presses < OPENING_PRESSES)
            continue;
        std::string seed = canonical.substr(REPLAY_SEED_OFFSET, 4);
        return sha256_hex(seed + canonical.substr(0, static_cast<size_t>(i) + 1));
    }
    return "";
}

// zlib's default level: within 2% of its best on a replay, at a third of the time.
std::string pack_replay(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress a replay");
    packed.resize(size);
    return packed;
}

std::optional<std::string> unpack_replay(const std::string& packed)
{
    std::string bytes(REPLAY_FILE_BYTES, '\0');
    uLongf size = REPLAY_FILE_BYTES;
    int status = uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size,
                            reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
    if (status != Z_OK || size != REPLAY_FILE_BYTES)
        return std::nullopt;
    return bytes;
}
