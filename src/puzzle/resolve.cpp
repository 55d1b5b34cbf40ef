// The rule step: pieces fall and refill, groups are labelled and cleared, pay, combo and BOOST.
#include "puzzle/resolve.h"

#include "platform/random.h"
#include "shell/shell.h"

#include <cstring>

int group_count;
int group_size[BOARD_CELLS];
int cleared_this_step;
int saved_colors[BOARD_CELLS];

// Pay per cleared piece at chain length c (the combo when the step began): base + per_combo x c.
struct Pay {
    int base;
    int per_combo;
};
static const Pay NORMAL_SCORE = {10, 8};
static const Pay NORMAL_TIME = {15, 10};
static const Pay NORMAL_GAUGE = {10, 25};
static const Pay BOOST_SCORE = {30, 10};

enum { NO_GROUP = -1 };

// The field seen as one run of cells in board order (index column x 12 + row).
static Cell* const cells = &board[0][0];

// The colours of the last full board that was labelled and held nothing to clear. While the
// colours stay the same, so do every label, link and group size, and the step has nothing to
// redo; any change of colour (a turn, a refill, BOOST) is seen by comparing.
static int still_colors[BOARD_CELLS];
static bool still_valid;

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

// Links compare colours only, so two empty neighbours link too (empty cells are not drawn).
static int links_of(int c, int r)
{
    int i = c * BOARD_ROWS + r;
    int color = cells[i].color;
    int links = 0;
    if (r > 0 && cells[i - 1].color == color)
        links |= LINK_UP;
    if (c < BOARD_COLUMNS - 1 && cells[i + BOARD_ROWS].color == color)
        links |= LINK_RIGHT;
    if (r < BOARD_ROWS - 1 && cells[i + 1].color == color)
        links |= LINK_DOWN;
    if (c > 0 && cells[i - BOARD_ROWS].color == color)
        links |= LINK_LEFT;
    return links;
}

// Where the lowest cell carrying each label lies in board order, so a merge rewrites only the
// cells labelled so far from there on; the result is the one a rewrite of the whole board gives.
static int label_first_cell[BOARD_CELLS];

// The cells of the left label join the up label.
static void merge_labels(int up_label, int left_label, int end)
{
    for (int j = label_first_cell[left_label]; j < end; j++)
        if (cells[j].group == left_label)
            cells[j].group = up_label;
    group_size[up_label] += group_size[left_label];
    group_size[left_label] = 0;
    if (label_first_cell[left_label] < label_first_cell[up_label])
        label_first_cell[up_label] = label_first_cell[left_label];
}

// The label a cell takes from its left and upper neighbours, both labelled earlier in the walk.
static int label_of(int c, int r, int i)
{
    int color = cells[i].color;
    bool left = c > 0 && color != COLOR_EMPTY && cells[i - BOARD_ROWS].color == color;
    bool up = r > 0 && color != COLOR_EMPTY && cells[i - 1].color == color;
    if (left && up) {
        int up_label = cells[i - 1].group;
        int left_label = cells[i - BOARD_ROWS].group;
        if (left_label != up_label)
            merge_labels(up_label, left_label, i);
        return up_label;
    }
    if (left)
        return cells[i - BOARD_ROWS].group;
    if (up)
        return cells[i - 1].group;
    label_first_cell[group_count] = i;
    return group_count++;
}

// One walk in board order gives labels, group sizes and link masks. Returns the largest group
// among the pieces, or 0 when any cell is empty (nothing may clear then).
static int label_groups(void)
{
    int largest = 0;
    bool full = true;
    for (int c = 0; c < BOARD_COLUMNS; c++) {
        for (int r = 0; r < BOARD_ROWS; r++) {
            int i = c * BOARD_ROWS + r;
            int label = label_of(c, r, i);
            cells[i].group = label;
            cells[i].links = links_of(c, r);
            if (++group_size[label] > largest)
                largest = group_size[label];
            if (cells[i].color == COLOR_EMPTY)
                full = false;
        }
    }
    return full ? largest : 0;
}

static bool colors_still(void)
{
    if (!still_valid)
        return false;
    for (int i = 0; i < BOARD_CELLS; i++)
        if (cells[i].color != still_colors[i])
            return false;
    return true;
}

static void remember_still_colors(void)
{
    for (int i = 0; i < BOARD_CELLS; i++)
        still_colors[i] = cells[i].color;
    still_valid = true;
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
}

void boost_drain_step(void)
{
    time_limit++;
    boost_gauge--;
    if (boost_gauge < 0 && combo == 0) {
        boost_active = 0;
        boost_gauge = 0;
        for (int i = 0; i < BOARD_CELLS; i++)
            cells[i].color = saved_colors[i];
    }
}

// A full board: clears and pay, the chain count, BOOST, one step of play, and Escape.
static void finish_full_step(int largest)
{
    cleared_this_step = 0;
    if (largest >= CLEAR_GROUP_SIZE)
        clear_groups();
    combo = cleared_this_step == 1 ? combo + 1 : 0;
    if (boost_gauge > BOOST_FULL && combo == 0)
        start_boost();
    if (boost_active == 1)
        boost_drain_step();
    play_frame++;
    if (key_pressed(KEY_ESCAPE))
        scene = SCENE_PAUSE;
}

void resolve_board(void)
{
    if (colors_still() && clear_wait <= 0) {
        finish_full_step(0);  // same full board as last step: same labels, nothing to clear
        return;
    }
    still_valid = false;
    reset_labels();
    if (clear_wait > 0)
        return;  // the animation shows unlinked pieces
    fall_and_refill();
    int largest = label_groups();
    bool full = largest > 0;
    if (!full)
        return;  // pieces still falling: time, chain, BOOST and Escape stand still
    if (largest < CLEAR_GROUP_SIZE)
        remember_still_colors();
    finish_full_step(largest);
}
