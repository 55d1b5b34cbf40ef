// The five help pages, typed out a character at a time.
#pragma once

#include "screens/assets.h"

enum { HELP_LINE_BYTES = 100, HELP_PAGE_LINES = 3 };

// The pages' lines in the language in use: line j of page p is 3p + j.
extern char help_text[HELP_LINE_COUNT][HELP_LINE_BYTES];
extern char help_line[HELP_PAGE_LINES][HELP_LINE_BYTES];  // what is revealed of each line of the page
extern int help_page;    // 0..4 the five pages, 5 the controls (6 only in the frame that leaves)
extern int help_tick;    // frames on the current page
extern int help_reveal;  // help_tick / 3; the page shows 2 x help_reveal Shift-JIS bytes
// Byte length of each help line counted as Shift-JIS (full-width 2, ASCII 1).
extern int help_line_len[HELP_LINE_COUNT];

// Shift-JIS byte length of a UTF-8 string: 1 per ASCII or half-width katakana character,
// 2 per other character. Used by measure_help_lines for help_line_len.
int sjis_length(const char* utf8);

// As a language is put in use (at start-up too): lays the pages out in that language into
// help_text and measures the lines into help_line_len.
void measure_help_lines(void);

// The help scene's frame.
void help_screen(void);
