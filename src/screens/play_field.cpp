// The play field: background, frame, pieces, cursor, gauge, banner, status lines; the countdown, breaking pieces and "TIME UP".
#include "screens/play_field.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/clear.h"
#include "puzzle/clock.h"
#include "puzzle/frame.h"
#include "puzzle/game.h"
#include "puzzle/resolve.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/look.h"

#include <cstdio>

enum { CELL_HALF = CELL_SIZE / 2 };

// The piece sheet has one column per colour and one row per link mask (TILE_SHEETS).
enum { ALL_LINKS = LINK_UP | LINK_RIGHT | LINK_DOWN | LINK_LEFT };

// The gauge stands on the bottom edge at the right of the field; a full gauge fills the height.
enum { GAUGE_FULL = BOOST_FULL };
enum { STRIP_HEIGHT = TILE_SHEETS[SHEET_BOOST_BAR].h, STRIP_COUNT = FIELD_BOTTOM / STRIP_HEIGHT };

// "BOOST!" shows for the first 59 drain steps of BOOST, which starts at 1799.
enum { BANNER_FIRST_GAUGE = 1799, BANNER_LAST_GAUGE = 1741 };
enum { BANNER_X = 30, BANNER_Y = 200, BANNER_COLOR = 0xFF8800, BANNER_EDGE = 0x000000 };

enum { STATUS_X = 380, TIME_Y = 70, POINT_Y = 100, COMBO_Y = 130, STATUS_COLOR = 0x000000 };

// The countdown stands in the middle of the field, "TIME UP" from its left edge.
enum { COUNTDOWN_X = (FIELD_LEFT + FIELD_RIGHT) / 2, COUNTDOWN_Y = (FIELD_TOP + FIELD_BOTTOM) / 2 };
enum { TIME_UP_X = FIELD_LEFT, TIME_UP_Y = 200, TIME_UP_COLOR = 0xFF0000, EDGE_BLACK = 0 };
enum { MISSING_NOTE_X = 20, MISSING_NOTE_Y = 240, MISSING_NOTE_COLOR = 0xFFFFFF };
enum { TIME_UP_PROMPT_Y = 290, TIME_UP_PROMPT_COLOR = 0xFFFFFF };

// Breaking pieces: each cell's break tile, then its glow added on top, growing with the stage.
enum { GLOW_STRENGTH = 190 };
static const double GLOW_GROWTH = 7.5;  // frames of breaking per unit of glow scale

// Centre of the cell in column c, row r.
static int cell_x(int c) { return FIELD_LEFT + CELL_HALF + CELL_SIZE * c; }
static int cell_y(int r) { return FIELD_TOP + CELL_HALF + CELL_SIZE * r; }

static const int powers_of_ten[SCORE_DIGITS] = {1, 10, 100, 1000, 10000, 100000};

int score_digit(int points, int k)
{
    int digit = points / powers_of_ten[k] % 10;
    return digit < 0 ? -digit : digit;
}

static void draw_field_frame(void)
{
    i_draw_box(FIELD_LEFT, FIELD_TOP, FIELD_RIGHT, FIELD_BOTTOM, color_red, BOX_OUTLINE);
}

static void draw_pieces(void)
{
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            const Cell& cell = board[c][r];
            if (cell.color < 0 || cell.color > TOP_COLOR || cell.links < 0 || cell.links > ALL_LINKS)
                continue;  // empty (or a value no tile exists for)
            i_draw_image_rotated(cell_x(c), cell_y(r), 1.0, 0.0, piece_tiles[cell.color + PIECE_COLORS * cell.links],
                                 IMAGE_TRANSPARENT);
        }
    }
}

static void draw_cursor(void)
{
    i_draw_image_rotated(FIELD_LEFT + CELL_SIZE * cursor_col, FIELD_TOP + CELL_SIZE * cursor_row, 1.0, 0.0, cursor_image,
                         IMAGE_TRANSPARENT);
}

// Height of the gauge in pixels, 4 per 15 points; widened so that no gauge value can overflow.
static int gauge_height(void)
{
    return static_cast<int>(static_cast<long long>(boost_gauge) * SCREEN_HEIGHT / GAUGE_FULL);
}

// Outside BOOST the whole picture is squeezed into the gauge's rectangle.
static void draw_normal_gauge(int height)
{
    int top = SCREEN_HEIGHT - height;
    i_draw_image_quad(GAUGE_LEFT, top, GAUGE_RIGHT, top, GAUGE_RIGHT, SCREEN_HEIGHT, GAUGE_LEFT, SCREEN_HEIGHT,
                      boost_normal_image, IMAGE_OPAQUE);
}

// During BOOST a column of strips hangs from the top of the gauge; each drain step shifts the
// pattern down by one strip while the column sinks.
static void draw_boost_gauge(int height)
{
    int first_tile = boost_gauge % BOOST_BAR_TILE_COUNT;
    if (first_tile < 0)
        first_tile += BOOST_BAR_TILE_COUNT;
    int top = SCREEN_HEIGHT - height;
    for (int k = 0; k < STRIP_COUNT; k++) {
        int y = top + STRIP_HEIGHT * k;
        if (y >= SCREEN_HEIGHT)
            break;  // the rest of the column lies below the window
        i_draw_image(GAUGE_LEFT, y, boost_bar_tiles[(first_tile + k) % BOOST_BAR_TILE_COUNT], IMAGE_OPAQUE);
    }
}

static void draw_gauge(void)
{
    int height = gauge_height();
    if (height <= 0)
        return;
    if (boost_active == 1)
        draw_boost_gauge(height);
    else
        draw_normal_gauge(height);
}

void draw_boost_banner(void)
{
    if (boost_active == 1 && boost_gauge >= BANNER_LAST_GAUGE && boost_gauge <= BANNER_FIRST_GAUGE)
        i_draw_font_text(BANNER_X, BANNER_Y, BANNER_COLOR, font_banner, BANNER_EDGE, tr("BOOST!"));
}

// Whole seconds left; none once play_frame has reached the limit.
static int seconds_left(void)
{
    long long frames_left = static_cast<long long>(time_limit) - play_frame;
    return frames_left > 0 ? static_cast<int>(frames_left / FRAMES_PER_SECOND) : 0;
}

void draw_time_line(int color) { i_draw_textf(STATUS_X, TIME_Y, color, tr("rest time %d"), seconds_left()); }

int field_cell_x(int column) { return cell_x(column); }
int field_cell_y(int row) { return cell_y(row); }

static void draw_status_lines(void)
{
    draw_time_line(STATUS_COLOR);
    i_draw_textf(STATUS_X, POINT_Y, STATUS_COLOR, tr("POINT %d%d%d%d%d%d"), score_digit(score, 5),
                 score_digit(score, 4), score_digit(score, 3), score_digit(score, 2), score_digit(score, 1),
                 score_digit(score, 0));
    if (combo > 0)
        i_draw_textf(STATUS_X, COMBO_Y, STATUS_COLOR, tr("combo %d"), combo);
}

// Without the pieces' picture the field would show nothing to play: it says which file is missing.
static void draw_missing_pieces_note(void)
{
    if (piece_tiles[0] >= 0)
        return;
    i_draw_font_textf(MISSING_NOTE_X, MISSING_NOTE_Y, MISSING_NOTE_COLOR, font_small, EDGE_BLACK,
                      tr("駒の絵 %s が読めません"), TILE_SHEETS[SHEET_PIECE].file);
}

void draw_play_field(void)
{
    if (!i_drawing())
        return;  // a headless re-enactment: the field changes nothing, so skip its 200 calls
    i_draw_image(0, 0, back_image, IMAGE_TRANSPARENT);
    draw_field_frame();
    draw_pieces();
    draw_missing_pieces_note();
    draw_cursor();
    draw_gauge();
    draw_boost_banner();
    draw_status_lines();
}

// Tile 2 for the first second, tile 1 for the second, tile 0 for the last.
static int countdown_tile(void)
{
    if (countdown > 2 * FRAMES_PER_SECOND)
        return countdown_tiles[2];
    if (countdown > FRAMES_PER_SECOND)
        return countdown_tiles[1];
    return countdown_tiles[0];
}

void draw_countdown(void)
{
    i_draw_image(0, 0, back_image, IMAGE_TRANSPARENT);
    i_draw_image_rotated(COUNTDOWN_X, COUNTDOWN_Y, 1.0, 0.0, countdown_tile(), IMAGE_TRANSPARENT);
}

static void draw_whole_piece(int x, int y, int color)
{
    i_draw_image_rotated(x, y, 1.0, 0.0, piece_tiles[color], IMAGE_TRANSPARENT);
}

// Each cell gets its break tile and then its glow, so the next cell's tile covers this glow.
static void draw_breaking_piece(int x, int y, int color, int w)
{
    int stage = (BREAK_START - w) / FRAMES_PER_BREAK_STAGE;
    i_draw_image_rotated(x, y, 1.0, 0.0, break_tiles[color + PIECE_COLORS * stage], IMAGE_TRANSPARENT);
    i_set_blend(BLEND_ADD, GLOW_STRENGTH);
    i_draw_image_rotated(x, y, (BREAK_START - w) / GLOW_GROWTH, 0.0, effect_tiles[color], IMAGE_TRANSPARENT);
    i_set_blend(BLEND_NONE, 0);
}

void draw_cleared_pieces(void)
{
    int w = clear_wait;
    if (w <= VANISHED || !i_drawing())
        return;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int color = breaking[c][r];
            if (color == COLOR_EMPTY)
                continue;
            if (w > BREAK_START)
                draw_whole_piece(cell_x(c), cell_y(r), color);
            else
                draw_breaking_piece(cell_x(c), cell_y(r), color, w);
        }
    }
}

// "TIME UP" once time is up.
static void draw_time_up(void)
{
    if (time_is_up())
        i_draw_font_text(TIME_UP_X, TIME_UP_Y, TIME_UP_COLOR, font_banner, EDGE_BLACK, tr("TIME UP"));
}

void draw_time_up_prompt(const char* key)
{
    if (!time_up_wait_over())
        return;
    char text[64];
    std::snprintf(text, sizeof text, tr("%s：つづける"), key);
    int x = (FIELD_LEFT + FIELD_RIGHT - i_text_width(font_small, text)) / 2;
    look_text_in(LookBox{FIELD_LEFT, FIELD_TOP, FIELD_RIGHT - FIELD_LEFT, FIELD_BOTTOM - FIELD_TOP}, x, TIME_UP_PROMPT_Y,
                 TIME_UP_PROMPT_COLOR, font_small, text);
}

void draw_game_layer(int layer)
{
    switch (layer) {
    case DRAW_COUNTDOWN:
        draw_countdown();
        break;
    case DRAW_FIELD:
        draw_play_field();
        break;
    case DRAW_CLEAR:
        draw_cleared_pieces();
        break;
    case DRAW_TOP:
        draw_boost_banner();  // once more, over the clear animation
        draw_time_up();
        break;
    default:
        break;
    }
}
