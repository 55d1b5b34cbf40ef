// The hashes and random bytes of the server: content hashes, token hashes, the daily seed.
#pragma once

#include <string>

// SHA-256 of `bytes` as 64 lower-case hex digits: a replay's content hash, a token's stored form.
std::string sha256_hex(const std::string& bytes);
// HMAC-SHA-256 of `message` under `key`, the 32 raw bytes: the daily seed.
std::string hmac_sha256(const std::string& key, const std::string& message);
// `count` bytes from the system's cryptographic generator; throws std::runtime_error when it fails.
std::string random_bytes(int count);
// True when `a` and `b` are the same bytes, compared in a time that shows nothing of where they
// differ (MACs from a client).
bool same_bytes(const std::string& a, const std::string& b);
// Bytes as lower-case hex digits.
std::string hex(const std::string& bytes);
// A new player token: 32 random bytes in unpadded URL-safe base64 (43 characters).
std::string new_token();
