// The newcomer's help over a live game: floating gains, the chain beside the field, the clock's last seconds.
#include "screens/newcomer_help.h"

#include "platform/i_text.h"
#include "puzzle/clear.h"
#include "puzzle/game.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/play_field.h"

#include <cstdio>

int newcomer_help_on;

enum { FLOATERS = 8, FLOAT_FRAMES = 50, FLOAT_RISE = 40 };
enum { POINTS_COLOR = 0xFFEE40, TIME_COLOR = 0x80FFFF, EDGE = 0x000000, TIME_DY = 22 };
enum { CHAIN_X = SIDE_PANEL_LEFT, CHAIN_Y = 300, CHAIN_COLOR = 0xFF8800, CHAIN_FROM = 2, CHAIN_LINGER_FRAMES = 60 };
enum { LAST_SECONDS_FRAMES = 10 * FRAMES_PER_SECOND, FLASH_HALF_PERIOD = 15, CLOCK_RED = 0xFF0000 };

namespace {
struct Floater {
    char text[16];
    int x, y, color, frames_left;
};
}  // namespace
static Floater floaters[FLOATERS];
static int seen_score, seen_time_limit;  // after the frame before
static int shown_chain, chain_linger;    // the chain beside the field, and how long it stays after

static void start_afresh(void)
{
    for (Floater& f : floaters)
        f.frames_left = 0;
    seen_score = score;
    seen_time_limit = time_limit;
    shown_chain = chain_linger = 0;
}

static void add_floater(int x, int y, int color, const char* text)
{
    for (Floater& f : floaters) {
        if (f.frames_left > 0)
            continue;
        std::snprintf(f.text, sizeof f.text, "%s", text);
        f.x = x;
        f.y = y;
        f.color = color;
        f.frames_left = FLOAT_FRAMES;
        return;
    }
}

// The middle of the pieces being cleared, or of the cursor when none are.
static void clear_centre(int* x, int* y)
{
    long long sx = 0, sy = 0;
    int count = 0;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            if (breaking[c][r] >= 0) {
                sx += field_cell_x(c);
                sy += field_cell_y(r);
                count++;
            }
    *x = count ? static_cast<int>(sx / count) : field_cell_x(cursor_col);
    *y = count ? static_cast<int>(sy / count) : field_cell_y(cursor_row);
}

// What this frame earned floats up from where it was earned.
static void note_gains(void)
{
    int x = 0, y = 0;
    char text[16];
    if (score > seen_score || time_limit > seen_time_limit)
        clear_centre(&x, &y);
    if (score > seen_score) {
        std::snprintf(text, sizeof text, "+%d", score - seen_score);
        add_floater(x, y, POINTS_COLOR, text);
    }
    if (time_limit > seen_time_limit && boost_active != 1) {  // BOOST holds the clock by moving the limit
        int seconds = (time_limit - seen_time_limit + FRAMES_PER_SECOND / 2) / FRAMES_PER_SECOND;
        std::snprintf(text, sizeof text, tr("+%d 秒"), seconds < 1 ? 1 : seconds);
        add_floater(x, y + TIME_DY, TIME_COLOR, text);
    }
    seen_score = score;
    seen_time_limit = time_limit;
}

static void draw_floaters(void)
{
    for (Floater& f : floaters) {
        if (f.frames_left <= 0)
            continue;
        int risen = FLOAT_RISE * (FLOAT_FRAMES - f.frames_left) / FLOAT_FRAMES;
        int w = i_text_width(font_small, f.text);
        i_draw_font_text(f.x - w / 2, f.y - risen, f.color, font_small, EDGE, f.text);
        f.frames_left--;
    }
}

// A chain of two or more shows beside the field while it runs, and a moment after.
static void draw_chain(void)
{
    if (combo >= CHAIN_FROM) {
        shown_chain = combo;
        chain_linger = CHAIN_LINGER_FRAMES;
    } else if (chain_linger > 0) {
        chain_linger--;
    }
    if (chain_linger <= 0 || shown_chain < CHAIN_FROM)
        return;
    i_draw_font_textf(CHAIN_X, CHAIN_Y, CHAIN_COLOR, font_large, EDGE, tr("%d連鎖"), shown_chain);
}

// The last ten seconds on the clock flash red, twice a second; BOOST stands the clock still.
static void flash_clock(void)
{
    int left = time_limit - play_frame;
    if (boost_active == 1 || left <= 0 || left > LAST_SECONDS_FRAMES || countdown > 0)
        return;
    if ((left / FLASH_HALF_PERIOD) % 2 == 0)
        draw_time_line(CLOCK_RED);
}

void newcomer_help_frame(void)
{
    if (countdown == COUNTDOWN_FRAMES - 1 || score < seen_score)
        start_afresh();  // a new game: its first frame has just run
    if (countdown > 0)
        return;
    if (!newcomer_help_on) {
        seen_score = score;  // so that help switched on later floats only what comes after
        seen_time_limit = time_limit;
        return;
    }
    note_gains();
    flash_clock();
    draw_chain();
    draw_floaters();
}
