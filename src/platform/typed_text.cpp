// The typed text of a pass: one buffer the back ends fill from their events and i_read_text empties.
#include "platform/typed_text.h"

#include "platform/i_system.h"

#include <cstring>

static char typed[TYPED_TEXT_MAX];
static int typed_length;
static int taking;

void typed_text_take(int on)
{
    taking = on != 0;
    typed_length = 0;
}

int typed_text_taken(void) { return taking; }

// A piece that does not fit whole is dropped whole, so no character is ever cut in two.
void typed_text_add(const char* text)
{
    int length = static_cast<int>(std::strlen(text));
    if (!taking || typed_length + length >= TYPED_TEXT_MAX)
        return;
    std::memcpy(typed + typed_length, text, static_cast<size_t>(length));
    typed_length += length;
}

// The buffer never holds TYPED_TEXT_MAX bytes, so a reader's TYPED_TEXT_MAX always take it whole.
int i_read_text(char* out, int size)
{
    if (size <= 0)
        return 0;
    int length = typed_length <= size - 1 ? typed_length : 0;
    std::memcpy(out, typed, static_cast<size_t>(length));
    out[length] = '\0';
    typed_length = 0;
    return length;
}
