// Control characters of text shown on a terminal written out as \xNN.
#include "shell/terminal_text.h"

#include <cstdio>

void escape_controls(const char* text, char* out, int size)
{
    int length = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c && length + 4 < size; c++) {
        if (*c < 0x20 || *c == 0x7F)
            length += std::snprintf(out + length, static_cast<size_t>(size - length), "\\x%02X", *c);
        else
            out[length++] = static_cast<char>(*c);
    }
    out[length] = '\0';
}
