// One line of a game's state as JSON, for comparing a re-enacted game frame by frame.
#pragma once

// Longest line format_trace_line writes, with its terminating zero.
enum { TRACE_LINE_MAX = 512 };

// After each frame: writes the state of
// the game after frame `frame` as one JSON object (no newline) into out[0..size-1]:
// frame, countdown, play_frame, time_limit, score, combo, boost_gauge, boost_active,
// clear_wait, cursor_col, cursor_row, and board, 72 characters in board order, '0'..'8' for
// a colour and '.' for an empty cell. Returns the length of the line, or -1 when it does not fit.
int format_trace_line(char* out, int size, int frame);
