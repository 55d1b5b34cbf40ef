// One line of a game's state as JSON, for comparing a re-enacted game frame by frame.
#include "puzzle/trace.h"

#include "puzzle/game.h"

#include <cstdio>

// A colour as one character; anything outside 0..8 that is not empty shows as '?'.
static char color_char(int color)
{
    if (color == COLOR_EMPTY)
        return '.';
    if (color < 0 || color > TOP_COLOR)
        return '?';
    return static_cast<char>('0' + color);
}

int format_trace_line(char* out, int size, int frame)
{
    char cells[BOARD_CELLS + 1];
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            cells[c * BOARD_ROWS + r] = color_char(board[c][r].color);
    cells[BOARD_CELLS] = '\0';
    int length = std::snprintf(out, static_cast<size_t>(size > 0 ? size : 0),
                               "{\"frame\":%d,\"countdown\":%d,\"play_frame\":%d,\"time_limit\":%d,"
                               "\"score\":%d,\"combo\":%d,\"boost_gauge\":%d,\"boost_active\":%d,"
                               "\"clear_wait\":%d,\"cursor_col\":%d,\"cursor_row\":%d,\"board\":\"%s\"}",
                               frame, countdown, play_frame, time_limit, score, combo, boost_gauge,
                               boost_active, clear_wait, cursor_col, cursor_row, cells);
    return length >= 0 && length < size ? length : -1;
}
