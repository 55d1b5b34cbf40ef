// The 60-frame clear animation and the "TIME UP" wait.
#include "puzzle/clear.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"
#include "puzzle/resolve.h"
#include "shell/assets.h"
#include "shell/shell.h"

// The animation counts clear_wait down from 60: the pieces stand whole while it is above
// BREAK_START, break up with a growing glow while it is above VANISHED, then are gone.
enum { BREAK_START = 40, VANISHED = 15, FRAMES_PER_BREAK_STAGE = 5, EMPTY_BREAKING_AT = 10 };
enum { GLOW_STRENGTH = 190, COLOR_COUNT = TOP_COLOR + 1 };
static const double GLOW_GROWTH = 7.5;  // frames of breaking per unit of glow scale

enum { CELL_SIZE = 40, FIRST_CELL_X = 30, FIRST_CELL_Y = 20 };
enum { TIME_UP_X = 10, TIME_UP_Y = 200, TIME_UP_COLOR = 0xFF0000, EDGE_BLACK = 0 };

static void draw_whole_piece(int x, int y, int color)
{
    i_draw_image_rotated(x, y, 1.0, 0.0, piece_tiles[color], IMAGE_TRANSPARENT);
}

// Each cell gets its break tile and then its glow, so the next cell's tile covers this glow.
static void draw_breaking_piece(int x, int y, int color, int w)
{
    int stage = (BREAK_START - w) / FRAMES_PER_BREAK_STAGE;
    i_draw_image_rotated(x, y, 1.0, 0.0, break_tiles[color + COLOR_COUNT * stage], IMAGE_TRANSPARENT);
    i_set_blend(BLEND_ADD, GLOW_STRENGTH);
    i_draw_image_rotated(x, y, (BREAK_START - w) / GLOW_GROWTH, 0.0, effect_tiles[color], IMAGE_TRANSPARENT);
    i_set_blend(BLEND_NONE, 0);
}

static void draw_cleared_pieces(int w)
{
    if (w <= VANISHED || !i_drawing())
        return;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int color = breaking[c][r];
            if (color == COLOR_EMPTY)
                continue;
            int x = FIRST_CELL_X + CELL_SIZE * c;
            int y = FIRST_CELL_Y + CELL_SIZE * r;
            if (w > BREAK_START)
                draw_whole_piece(x, y, color);
            else
                draw_breaking_piece(x, y, color, w);
        }
    }
}

// Every animation frame is a step of play: time runs and BOOST drains as on a full board.
void clear_animation(void)
{
    int w = clear_wait;
    forget_waiting_presses();  // a press made while pieces fell never acts on the board after a clear
    draw_cleared_pieces(w);
    if (w == EMPTY_BREAKING_AT)
        for (int c = 0; c < BOARD_COLUMNS; c++)
            for (int r = 0; r < BOARD_ROWS; r++)
                breaking[c][r] = COLOR_EMPTY;
    if (boost_active == 1)
        boost_drain_step();
    play_frame++;
}

void time_up_check(void)
{
    if (play_frame <= time_limit || combo != 0)
        return;
    i_draw_font_text(TIME_UP_X, TIME_UP_Y, TIME_UP_COLOR, font_banner, EDGE_BLACK, "TIME UP");
    if (play_frame - time_limit > TIME_UP_WAIT && key_pressed(KEY_Z))
        scene = replay_mode == 0 ? SCENE_RESULT : SCENE_REPLAY_SELECT;
}
