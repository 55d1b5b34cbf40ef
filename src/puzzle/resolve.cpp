// The rule step: pieces fall and refill, groups are labelled and cleared, pay, combo and BOOST.
#include "puzzle/resolve.h"

#include "puzzle/clock.h"
#include "puzzle/events.h"
#include "puzzle/random.h"

#include <cstring>

int group_count;
int group_size[BOARD_CELLS];
int cleared_this_step;
int saved_colors[BOARD_CELLS];

// Pay per cleared piece at chain length c (the combo when the step began): base + per_combo x c.
namespace {
struct Pay {
    int base;
    int per_combo;
};
}  // namespace
static const Pay NORMAL_SCORE = {10, 8};
static const Pay NORMAL_TIME = {15, 10};
static const Pay NORMAL_GAUGE = {10, 25};
static const Pay BOOST_SCORE = {30, 10};

enum { NO_GROUP = -1 };

// The field seen as one run of cells in board order (index column x 12 + row).
static Cell* const cells = &board[0][0];

// The labelling works on a copy of the colours framed by a border that matches nothing, so a
// cell's four neighbours are always at fixed offsets: up -1, down +1, left -FRAME_ROWS, right
// +FRAME_ROWS. Cell (c, r) sits at (c + 1) x FRAME_ROWS + r + 1.
enum { FRAME_ROWS = BOARD_ROWS + 2, FRAME_CELLS = (BOARD_COLUMNS + 2) * FRAME_ROWS, BORDER = -2 };
// The link loop reads up to one column past the frame's end.
enum { FRAME_ROOM = FRAME_CELLS + FRAME_ROWS };
static int framed_colors[FRAME_ROOM];
static int framed_labels[FRAME_CELLS];  // the border keeps NO_GROUP, so no merge rewrites it

static int framed_index(int c, int r) { return (c + 1) * FRAME_ROWS + r + 1; }

// The last full board that was labelled and held nothing to clear, labels and links included.
// While the board stays the same, the step has nothing to redo; any change of colour (a turn,
// a refill, BOOST) shows when the two are compared.
static Cell still_board[BOARD_COLUMNS][BOARD_ROWS];
static bool still_valid;

static bool board_is_still(void) { return still_valid && std::memcmp(board, still_board, sizeof board) == 0; }

static void remember_still_board(void)
{
    std::memcpy(still_board, board, sizeof board);
    still_valid = true;
}

static int pay(Pay p, int chain) { return p.base + p.per_combo * chain; }

static void reset_labels(void)
{
    for (int i = 0; i < BOARD_CELLS; i++) {
        cells[i].group = NO_GROUP;
        cells[i].links = 0;
    }
    group_count = 0;
    std::memset(group_size, 0, sizeof group_size);
}

static void frame_border_once(void)
{
    static bool framed = false;
    if (framed)
        return;
    for (int i = 0; i < FRAME_ROOM; i++)
        framed_colors[i] = BORDER;
    for (int i = 0; i < FRAME_CELLS; i++)
        framed_labels[i] = NO_GROUP;
    framed = true;
}

// Copies the colours into the frame; returns whether every cell holds a piece.
static bool copy_colors_into_frame(void)
{
    frame_border_once();
    bool full = true;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            framed_colors[framed_index(c, r)] = board[c][r].color;
            full &= board[c][r].color != COLOR_EMPTY;
        }
    }
    return full;
}

static int new_piece_color(void) { return random_up_to(boost_active == 1 ? TOP_BOOST_COLOR : TOP_COLOR); }

// Bottom row first, left column first, one draw for every empty cell the scan meets; the scan
// never looks back, so a cell that receives another empty cell stays empty until the next step.
static void fall_and_refill(void)
{
    for (int r = BOARD_ROWS - 1; r >= 0; r--) {
        for (int c = 0; c < BOARD_COLUMNS; c++) {
            if (board[c][r].color != COLOR_EMPTY)
                continue;
            for (int k = r; k > 0; k--)
                board[c][k].color = board[c][k - 1].color;
            board[c][0].color = new_piece_color();
        }
    }
}

// The cells labelled so far with the left label join the up label.
static void merge_labels(int up_label, int left_label, int end)
{
    for (int j = 0; j < end; j++)
        if (framed_labels[j] == left_label)
            framed_labels[j] = up_label;
    group_size[up_label] += group_size[left_label];
    group_size[left_label] = 0;
}

// The label a cell takes from its left and upper neighbours, both labelled earlier in the walk;
// an empty cell matches nothing and the border matches nothing.
static int label_of(int p)
{
    int color = framed_colors[p];
    bool piece = color != COLOR_EMPTY;
    bool left = piece && framed_colors[p - FRAME_ROWS] == color;
    bool up = piece && framed_colors[p - 1] == color;
    if (left && up) {
        int up_label = framed_labels[p - 1];
        int left_label = framed_labels[p - FRAME_ROWS];
        if (left_label != up_label)
            merge_labels(up_label, left_label, p);
        return up_label;
    }
    if (left)
        return framed_labels[p - FRAME_ROWS];
    if (up)
        return framed_labels[p - 1];
    return group_count++;
}

// Links compare colours only, so two empty neighbours link too (empty cells are not drawn).
// Worked out for the whole frame at once, border rows between the columns included, over a
// span rounded up to a multiple of four cells: the loop has no branch and no order, which lets
// the compiler do four cells per instruction.
enum { LINKED_FIRST = FRAME_ROWS + 1, LINKED_SPAN = (BOARD_COLUMNS * (BOARD_ROWS + 2) + 3) / 4 * 4 };
static int framed_links[FRAME_ROOM];

static void link_frame(void)
{
    for (int p = LINKED_FIRST; p < LINKED_FIRST + LINKED_SPAN; p++) {
        int color = framed_colors[p];
        framed_links[p] = (framed_colors[p - 1] == color) * LINK_UP |
                          (framed_colors[p + FRAME_ROWS] == color) * LINK_RIGHT |
                          (framed_colors[p + 1] == color) * LINK_DOWN |
                          (framed_colors[p - FRAME_ROWS] == color) * LINK_LEFT;
    }
}

// One walk in board order gives labels, group sizes and link masks. Returns whether a group
// of four or more exists.
static bool label_groups(void)
{
    group_count = 0;
    std::memset(group_size, 0, sizeof group_size);
    int clears = 0;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int p = framed_index(c, 0); p < framed_index(c, BOARD_ROWS); p++) {
            int label = label_of(p);
            framed_labels[p] = label;
            clears |= ++group_size[label] >= CLEAR_GROUP_SIZE;
        }
    }
    link_frame();
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int p = framed_index(c, r);
            board[c][r].group = framed_labels[p];
            board[c][r].links = framed_links[p];
        }
    }
    return clears != 0;
}

// Every group of four or more goes, each piece paid at the chain length the step began with.
static void clear_groups(void)
{
    int chain = combo;
    int cleared = 0;
    for (int i = 0; i < BOARD_CELLS; i++) {
        if (group_size[cells[i].group] < CLEAR_GROUP_SIZE)
            continue;
        (&breaking[0][0])[i] = cells[i].color;
        cells[i].color = COLOR_EMPTY;
        cleared++;
    }
    if (boost_active == 1) {
        score += cleared * pay(BOOST_SCORE, chain);  // BOOST pays no time and no gauge
    } else {
        score += cleared * pay(NORMAL_SCORE, chain);
        time_limit += cleared * pay(NORMAL_TIME, chain);
        boost_gauge += cleared * pay(NORMAL_GAUGE, chain);
    }
    clear_wait = CLEAR_ANIMATION_FRAMES;
    cleared_this_step = 1;
}

// The board is kept aside and dealt again in five colours.
static void start_boost(void)
{
    boost_gauge = BOOST_FULL;
    for (int i = 0; i < BOARD_CELLS; i++) {
        saved_colors[i] = cells[i].color;
        cells[i].color = random_up_to(TOP_BOOST_COLOR);
    }
    boost_active = 1;
    rule_events |= EVENT_BOOST_START;
}

void boost_drain_step(void)
{
    time_limit++;
    boost_gauge--;
    if (boost_gauge < 0 && combo == 0) {
        boost_active = 0;
        boost_gauge = 0;
        rule_events |= EVENT_BOOST_END;
        for (int i = 0; i < BOARD_CELLS; i++)
            cells[i].color = saved_colors[i];
    }
}

// A full board: clears and pay, the chain count, BOOST, one step of play.
static void finish_full_step(bool clears)
{
    int left_before = time_limit - play_frame;
    int was_up = time_is_up();
    cleared_this_step = 0;
    if (clears)
        clear_groups();
    combo = cleared_this_step == 1 ? combo + 1 : 0;
    if (cleared_this_step == 1) {
        rule_events |= EVENT_CLEAR;
        event_chain = combo;
    }
    if (boost_gauge > BOOST_FULL && combo == 0)
        start_boost();
    take_step_of_play(left_before);
    if (!was_up && time_is_up())
        rule_events |= EVENT_TIME_UP;
}

int resolve_board(void)
{
    if (clear_wait > 0) {
        still_valid = false;
        reset_labels();
        return 0;  // the animation shows unlinked pieces
    }
    if (board_is_still()) {
        finish_full_step(false);  // the same still board as last step: same labels, nothing to clear
        return 1;
    }
    still_valid = false;
    bool full = copy_colors_into_frame();
    if (!full) {
        fall_and_refill();
        full = copy_colors_into_frame();
        if (full)
            rule_events |= EVENT_LANDED;
    }
    bool clears = label_groups();
    if (!full)
        return 0;  // pieces still falling: time, chain, BOOST and the pause stand still
    if (!clears)
        remember_still_board();
    finish_full_step(clears);
    return 1;
}
