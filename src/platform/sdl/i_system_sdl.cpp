// The real platform over SDL2: the window, its messages, the keyboard, the clock and the single-instance lock.
#include "platform/i_system.h"

// Stub until the window lands.
int i_start(const char*) { return -1; }
int i_process_messages(void) { return -1; }
void i_present(void) {}
void i_read_keys(unsigned char keys[KEY_COUNT])
{
    for (int i = 0; i < KEY_COUNT; i++)
        keys[i] = 0;
}
int i_clock_ms(void) { return 0; }
void i_sleep_ms(int) {}
void i_shutdown(void) {}
