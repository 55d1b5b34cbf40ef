// Text from files and servers made safe to print on the player's terminal.
#pragma once

// `text` as it may be shown on a terminal, into out[0..size-1] (cut where it does not fit):
// control characters (an escape sequence, a bell, a carriage return hiding the line) as \xNN.
void escape_controls(const char* text, char* out, int size);
