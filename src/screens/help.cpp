// The help pages: five illustrated pages whose three lines type out one character every third frame.
#include "screens/help.h"

// Stub until the screens land.
const char help_text[HELP_LINE_COUNT][HELP_LINE_BYTES] = {};
char help_line[3][HELP_LINE_BYTES];
int help_page;
int help_tick;
int help_reveal;

int sjis_length(const char*) { return 0; }
void help_screen(void) {}
