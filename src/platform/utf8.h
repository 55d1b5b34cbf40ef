// Stepping through UTF-8 text, one rule for every reader: a byte that starts no valid character is one character.
#pragma once

// Decodes the character at `s`: returns its length and stores its code point, or returns 1 and
// stores -1 for a byte that starts no valid character (stray, overlong, surrogate, past U+10FFFF,
// cut short); such a byte is one character of its own, drawn as "?". Never reads past a zero byte.
int decode_utf8(const unsigned char* s, int* code);

// The bytes of the character at `text`, as decode_utf8 steps (0 at the terminating zero).
int utf8_char_length(const char* text);

// Where the character that ends at byte `at` of `text` begins (0 when `at` is 0), stepping
// forward from the start so a stray byte is taken alone, as it is going forward.
int utf8_previous_char(const char* text, int at);
