// The one UTF-8 stepper: text layout, the help's reveal, line breaks and typed text all go through it.
#include "platform/utf8.h"

int decode_utf8(const unsigned char* s, int* code)
{
    static const int minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    int length = s[0] < 0x80 ? 1 : (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3
               : (s[0] & 0xF8) == 0xF0 ? 4 : 0;
    *code = -1;
    if (length == 0)
        return 1;
    int value = length == 1 ? s[0] : s[0] & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return 1;
        value = (value << 6) | (s[i] & 0x3F);
    }
    if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    *code = value;
    return length;
}

int utf8_char_length(const char* text)
{
    if (!*text)
        return 0;
    int code;
    return decode_utf8(reinterpret_cast<const unsigned char*>(text), &code);
}

int utf8_previous_char(const char* text, int at)
{
    int start = 0;
    for (int next = 0; next < at; next += utf8_char_length(text + next))
        start = next;
    return start;
}
