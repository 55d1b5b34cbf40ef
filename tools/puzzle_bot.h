// A scripted player for the puzzle tests, the benchmarks and the golden replays: it walks the
// cursor to a turn that makes a group of four and turns, or wanders when it sees none. Fixed
// by its seed, so every run of a script presses the same keys.
#pragma once

#include "puzzle/game.h"
#include "puzzle/resolve.h"
#include "shell/shell.h"

#include <cstring>
#include <initializer_list>

struct PuzzleBot {
    unsigned lcg;          // the bot's own pseudo-random sequence
    int target_col;        // corner it walks to, 0 when it has none
    int target_row;
    int target_key;        // KEY_Z or KEY_X to press there
    bool pressed_last;     // keys go up for a frame after every press, so each press is fresh
    int seek_until;        // the bot stops looking for clears once play_frame passes this
};

inline PuzzleBot make_bot(unsigned seed, int seek_until)
{
    PuzzleBot bot{};
    bot.lcg = seed;
    bot.seek_until = seek_until;
    return bot;
}

inline unsigned bot_random(PuzzleBot& bot, unsigned n)
{
    bot.lcg = bot.lcg * 1103515245u + 12345u;
    return (bot.lcg >> 16) % n;
}

// Size of the same-colour group through (c, r) on a copy of the colours.
inline int bot_group_size(int colors[BOARD_COLUMNS][BOARD_ROWS], int c, int r)
{
    int color = colors[c][r];
    if (color < 0)
        return 0;
    bool seen[BOARD_COLUMNS][BOARD_ROWS] = {};
    int stack_c[BOARD_CELLS], stack_r[BOARD_CELLS], top = 0, size = 0;
    stack_c[top] = c;
    stack_r[top++] = r;
    seen[c][r] = true;
    while (top > 0) {
        top--;
        int x = stack_c[top], y = stack_r[top];
        size++;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; d++) {
            int nx = x + dx[d], ny = y + dy[d];
            if (nx < 0 || ny < 0 || nx >= BOARD_COLUMNS || ny >= BOARD_ROWS || seen[nx][ny] || colors[nx][ny] != color)
                continue;
            seen[nx][ny] = true;
            stack_c[top] = nx;
            stack_r[top++] = ny;
        }
    }
    return size;
}

// Whether turning the corner (col, row) one way makes a group of four or more.
inline bool bot_turn_clears(int col, int row, bool clockwise)
{
    int colors[BOARD_COLUMNS][BOARD_ROWS];
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            colors[c][r] = board[c][r].color;
    int& tl = colors[col - 1][row - 1];
    int& tr = colors[col][row - 1];
    int& bl = colors[col - 1][row];
    int& br = colors[col][row];
    int old_tl = tl;
    if (clockwise) {
        tl = bl;
        bl = br;
        br = tr;
        tr = old_tl;
    } else {
        tl = tr;
        tr = br;
        br = bl;
        bl = old_tl;
    }
    for (int c = col - 1; c <= col; c++)
        for (int r = row - 1; r <= row; r++)
            if (bot_group_size(colors, c, r) >= 4)
                return true;
    return false;
}

// The nearest corner and turn that clears; false when there is none.
inline bool bot_find_clearing_turn(PuzzleBot& bot)
{
    int best = 1 << 30;
    for (int col = 1; col < BOARD_COLUMNS; col++) {
        for (int row = 1; row < BOARD_ROWS; row++) {
            int distance = (col > cursor_col ? col - cursor_col : cursor_col - col) +
                           (row > cursor_row ? row - cursor_row : cursor_row - row);
            if (distance >= best)
                continue;
            for (int key : {KEY_Z, KEY_X}) {
                if (bot_turn_clears(col, row, key == KEY_Z)) {
                    best = distance;
                    bot.target_col = col;
                    bot.target_row = row;
                    bot.target_key = key;
                    break;
                }
            }
        }
    }
    return best < (1 << 30);
}

inline bool bot_board_busy(void)
{
    if (clear_wait > 0)
        return true;
    for (int c = 0; c < BOARD_COLUMNS; c++)
        for (int r = 0; r < BOARD_ROWS; r++)
            if (board[c][r].color == COLOR_EMPTY)
                return true;
    return false;
}

// The keys the bot holds down in the next frame (1 = down), from the state before that frame.
inline void bot_keys(PuzzleBot& bot, unsigned char keys[KEY_COUNT])
{
    std::memset(keys, 0, KEY_COUNT);
    if (bot.pressed_last || countdown > 0) {
        bot.pressed_last = false;
        return;
    }
    if (play_frame > time_limit && combo == 0) {  // time is up: Z to leave once the wait is over
        keys[KEY_Z] = 1;
        bot.pressed_last = true;
        return;
    }
    if (bot_board_busy()) {
        bot.target_col = 0;  // the board will change: look again once it is still
        return;
    }
    if (bot_random(bot, 40) == 0) {  // now and then: both turns at once, or a move with a turn
        keys[KEY_Z] = 1;
        keys[bot_random(bot, 2) ? KEY_X : (bot_random(bot, 2) ? KEY_UP : KEY_LEFT)] = 1;
        bot.pressed_last = true;
        bot.target_col = 0;
        return;
    }
    if (bot.target_col == 0 && !(play_frame <= bot.seek_until && bot_find_clearing_turn(bot))) {
        bot.target_col = 1 + static_cast<int>(bot_random(bot, BOARD_COLUMNS - 1));
        bot.target_row = 1 + static_cast<int>(bot_random(bot, BOARD_ROWS - 1));
        bot.target_key = bot_random(bot, 2) ? KEY_Z : KEY_X;
    }
    if (cursor_row > bot.target_row)
        keys[KEY_UP] = 1;
    else if (cursor_row < bot.target_row)
        keys[KEY_DOWN] = 1;
    else if (cursor_col > bot.target_col)
        keys[KEY_LEFT] = 1;
    else if (cursor_col < bot.target_col)
        keys[KEY_RIGHT] = 1;
    else {
        keys[bot.target_key] = 1;
        bot.target_col = 0;
    }
    bot.pressed_last = true;
}

// What a bot game was like, for the makers' reports.
struct BotGameStats {
    int frames, top_combo, boost_steps, clears, boost_clears;
};

// Plays a whole live game headless with the bot from the clock value `clock_seed`, through the
// shell's live frame, until Z leaves "TIME UP" (or `frame_limit` frames). The game's log, seed
// and score stay in memory, ready to be written as a replay file.
inline BotGameStats play_bot_game(int clock_seed, unsigned bot_seed, int seek_until, int frame_limit)
{
    BotGameStats stats{};
    for (int& k : key_hold)
        k = 0;
    new_live_game(clock_seed);
    scene = SCENE_PLAY;
    PuzzleBot bot = make_bot(bot_seed, seek_until);
    while (scene == SCENE_PLAY && stats.frames < frame_limit) {
        unsigned char keys[KEY_COUNT];
        bot_keys(bot, keys);
        update_key_hold(keys);
        int wait_before = clear_wait;
        live_game_frame();
        stats.frames++;
        stats.top_combo = combo > stats.top_combo ? combo : stats.top_combo;
        stats.boost_steps += boost_active;
        bool cleared = clear_wait == CLEAR_ANIMATION_FRAMES - 1 && wait_before == 0;
        stats.clears += cleared;
        stats.boost_clears += cleared && boost_active;
    }
    return stats;
}

// A bot held to the timing of a human hand, for the fair-play tests and the survey of signals:
// after the field comes to rest it waits a reaction time (drawn between `reaction_min` and
// `reaction_min + reaction_spread` frames), and between two presses an interval drawn the same
// way. Sixty frames are a second: 15 + 0..20 frames is a reaction of 250 to 580 ms, 5 + 0..8 an
// interval of 83 to 215 ms (a hand pressing 5 to 12 times a second).
struct HandPace {
    int reaction_min, reaction_spread;
    int interval_min, interval_spread;
};
inline constexpr HandPace HUMAN_PACE = {15, 20, 5, 8};

// The keys of the paced bot's next frame: the bot's own, once the hand is ready for them.
inline void paced_bot_keys(PuzzleBot& bot, const HandPace& pace, int* wait, bool* was_busy, unsigned char keys[KEY_COUNT])
{
    bool busy = countdown > 0 || bot_board_busy();
    if (*was_busy && !busy)
        *wait = pace.reaction_min + static_cast<int>(bot_random(bot, static_cast<unsigned>(pace.reaction_spread) + 1));
    *was_busy = busy;
    if (*wait > 0 && !busy && !(play_frame > time_limit && combo == 0)) {
        (*wait)--;
        std::memset(keys, 0, KEY_COUNT);
        return;
    }
    bot_keys(bot, keys);
    for (int k = 0; k < KEY_COUNT; k++) {
        if (keys[k]) {
            *wait = pace.interval_min + static_cast<int>(bot_random(bot, static_cast<unsigned>(pace.interval_spread) + 1));
            return;
        }
    }
}

// play_bot_game at the pace of a hand.
inline void play_paced_bot_game(int clock_seed, unsigned bot_seed, int seek_until, const HandPace& pace,
                                int frame_limit)
{
    for (int& k : key_hold)
        k = 0;
    new_live_game(clock_seed);
    scene = SCENE_PLAY;
    PuzzleBot bot = make_bot(bot_seed, seek_until);
    int wait = 0;
    bool was_busy = true;
    for (int frames = 0; scene == SCENE_PLAY && frames < frame_limit; frames++) {
        unsigned char keys[KEY_COUNT];
        paced_bot_keys(bot, pace, &wait, &was_busy, keys);
        update_key_hold(keys);
        live_game_frame();
    }
}

// A hand that presses without looking, as fast as it can: a random move or turn every
// `interval_min` to `interval_min + interval_spread` frames for the whole game (3 + 0..2 is 12 to
// 20 presses a second, the fastest tappers on record, kept up far longer than they can), Z to
// leave "TIME UP". For the fair-play signals, whose limits it must never reach.
inline void play_mashing_game(int clock_seed, unsigned seed, int interval_min, int interval_spread, int frame_limit)
{
    static const int mashed_keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_Z, KEY_X};
    for (int& k : key_hold)
        k = 0;
    new_live_game(clock_seed);
    scene = SCENE_PLAY;
    PuzzleBot hand = make_bot(seed, 0);
    int wait = 0;
    for (int frames = 0; scene == SCENE_PLAY && frames < frame_limit; frames++) {
        unsigned char keys[KEY_COUNT] = {};
        if (play_frame > time_limit && combo == 0) {
            keys[KEY_Z] = frames % 2;
        } else if (countdown == 0 && --wait <= 0) {
            keys[mashed_keys[bot_random(hand, 6)]] = 1;
            wait = interval_min + static_cast<int>(bot_random(hand, static_cast<unsigned>(interval_spread) + 1));
        }
        update_key_hold(keys);
        live_game_frame();
    }
}
