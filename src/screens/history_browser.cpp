// The history browser: a scrolling list of past games; Up/Down choose, Tab sorts, Z plays, U sends to the ranking, X goes back.
#include "screens/history_browser.h"

#include "platform/i_system.h"
#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "save/history.h"
#include "save/replay_file.h"
#include "save/save_folder.h"
#include "screens/assets.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"
#include "screens/menu.h"
#include "screens/online_sends.h"
#include "screens/playback_screen.h"
#include "screens/race.h"
#include "screens/scene.h"
#include "screens/sounds.h"
#include "screens/takeover.h"

#include <cstdio>
#include <cstring>

int history_choice;
int history_top;
int history_order = HISTORY_NEWEST_FIRST;

enum { ROW_X = LOOK_LEFT, HEADING_Y = LOOK_CONTENT_Y, FIRST_ROW_Y = HEADING_Y + 24, ROW_PITCH = 22 };
enum { TEXT_COLOR = LOOK_TEXT_COLOR };
// Above the hint bar: sending to the ranking, only while a server is set.
enum { SEND_LINE_Y = LOOK_HINT_Y - 24 };
static_assert(FIRST_ROW_Y + int{HISTORY_VISIBLE_ROWS} * ROW_PITCH <= SEND_LINE_Y, "the rows end above the send line");
enum { UNREADABLE_COLOR = 0x909090 };
// A game given up from the pause is marked right of its date.
enum { QUIT_MARK_X = 190, QUIT_MARK_DY = 3 };
// The mark of a game quit, of a practice and of a race, by HISTORY_* kind (a quit game at 0).
static const char* const kind_marks[] = {TR_MARK("中断"), TR_MARK("練習"), TR_MARK("レース")};

// The columns of a row, left to right: the date, then the figures.
enum { DATE_X = ROW_X, SCORE_X = 240, CHAIN_X = 360, BOOSTS_X = 440, CLEARS_X = 530 };

static const char history_hint[] = TR_MARK("{up}{down}：選ぶ　{z}：再生　R：レース　Tab：順序　{x}：戻る");

static char history_folder[SAVE_PATH_MAX];  // the history folder's path, set when the browser opens
static int games_pending;  // games of the listing still to be described, a slice a frame

// The games are described (from the index, or re-enacted for their figures when it does not know
// them) while the list shows, for at most this long a frame (and at least one game), so no frame
// is late however many there are.
enum { DESCRIBING_MS_A_FRAME = 6 };
static const char pending_mark[] = "…";

// One frame's share of the describing: one game, then more while the frame has time.
static void describe_a_slice(void)
{
    int began = i_clock_ms();
    do
        games_pending = describe_pending_history_game();
    while (games_pending && i_clock_ms() - began < DESCRIBING_MS_A_FRAME);
}

void open_history_browser(void)
{
    games_pending = 0;
    if (history_folder_path(history_folder, sizeof history_folder) != 0 ||
        start_history_listing(history_folder, measure_replay_file, 1) < 0)
        history_game_count = 0;  // no folder yet: no games
    else
        describe_a_slice();
    sort_history(history_order);
    history_choice = 0;
    history_top = 0;
    scene = SCENE_HISTORY;
}

// "2026-12-16 21:04" out of a history name; any other file shows its own name.
static void game_label(const HistoryGame& game, char* out, int size)
{
    if (history_name_score(game.name) < 0) {
        std::snprintf(out, static_cast<size_t>(size), "%s", game.name);
        return;
    }
    std::snprintf(out, static_cast<size_t>(size), "%.10s %.2s:%.2s", game.name, game.name + 11, game.name + 14);
}

static void draw_game_row(int row, int index)
{
    const HistoryGame& game = history_games[index];
    int selected = index == history_choice;
    int y = FIRST_ROW_Y + row * ROW_PITCH;
    if (selected)
        look_selection(y, ROW_PITCH);
    int color = !game.readable ? UNREADABLE_COLOR : menu_color(selected);
    if (selected && !game.readable)
        color = MENU_SELECTED_COLOR;
    char label[HISTORY_NAME_MAX];
    game_label(game, label, sizeof label);
    i_draw_font_text(DATE_X, y, color, font_small, MENU_EDGE_COLOR, label);
    if (game.quit || game.kind != HISTORY_PLAIN)
        i_draw_text(QUIT_MARK_X, y + QUIT_MARK_DY, UNREADABLE_COLOR, tr(game.quit ? kind_marks[0] : kind_marks[game.kind]));
    if (game.pending) {
        i_draw_font_text(SCORE_X, y, color, font_small, MENU_EDGE_COLOR, pending_mark);
        return;
    }
    if (!game.readable) {
        i_draw_font_text(SCORE_X, y, color, font_small, MENU_EDGE_COLOR, tr("unreadable"));
        return;
    }
    const GameFigures& f = game.figures;
    i_draw_font_textf(SCORE_X, y, color, font_small, MENU_EDGE_COLOR, tr("%06dpts"), f.score);
    // A game sent to the ranking shows how it went in place of its other figures.
    if (const char* note = history_send_note(game.name)) {
        draw_online_note(CHAIN_X, y + QUIT_MARK_DY, TEXT_COLOR, -1, 0, note);
        return;
    }
    i_draw_font_textf(CHAIN_X, y, color, font_small, MENU_EDGE_COLOR, "%d", f.largest_chain);
    i_draw_font_textf(BOOSTS_X, y, color, font_small, MENU_EDGE_COLOR, "%d", f.boosts);
    i_draw_font_textf(CLEARS_X, y, color, font_small, MENU_EDGE_COLOR, "%d", f.clears);
}

static void draw_history_list(void)
{
    char heading[HINT_TEXT_MAX], count[32], hint[HINT_TEXT_MAX];
    std::snprintf(count, sizeof count, history_game_count == 1 ? tr("1件") : tr("%d件"), history_game_count);
    std::snprintf(heading, sizeof heading, tr("ゲームの履歴 (%s)　%s"),
                  history_order == HISTORY_BEST_FIRST ? tr("スコア順") : tr("新しい順"), count);
    hint_text(tr(history_hint), hint, sizeof hint);
    look_screen(heading, hint);
    look_text_box = look_content_box();
    i_draw_text(DATE_X, HEADING_Y, LOOK_HEADING_COLOR, tr("date"));
    i_draw_text(SCORE_X, HEADING_Y, LOOK_HEADING_COLOR, tr("points"));
    i_draw_text(CHAIN_X, HEADING_Y, LOOK_HEADING_COLOR, tr("chain"));
    i_draw_text(BOOSTS_X, HEADING_Y, LOOK_HEADING_COLOR, tr("BOOST"));
    i_draw_text(CLEARS_X, HEADING_Y, LOOK_HEADING_COLOR, tr("clears"));
    if (history_game_count == 0)
        i_draw_font_text(ROW_X, FIRST_ROW_Y, TEXT_COLOR, font_small, MENU_EDGE_COLOR, tr("まだゲームがありません"));
    for (int row = 0; row < HISTORY_VISIBLE_ROWS && history_top + row < history_game_count; row++)
        draw_game_row(row, history_top + row);
    look_text_box = LookBox{};
}

// The selection stays on the list (no wrapping), and the list scrolls to keep it shown.
static void move_history_choice(void)
{
    if (key_pressed(KEY_UP) && history_choice > 0)
        history_choice--;
    if (key_pressed(KEY_DOWN) && history_choice + 1 < history_game_count)
        history_choice++;
    if (history_choice < history_top)
        history_top = history_choice;
    if (history_choice >= history_top + HISTORY_VISIBLE_ROWS)
        history_top = history_choice - HISTORY_VISIBLE_ROWS + 1;
}

// The list sorted again in history_order, with the same game still selected.
static void sort_keeping_choice(void)
{
    char selected[HISTORY_NAME_MAX] = "";
    if (history_game_count > 0)
        std::snprintf(selected, sizeof selected, "%s", history_games[history_choice].name);
    sort_history(history_order);
    for (int i = 0; i < history_game_count; i++)
        if (std::strcmp(history_games[i].name, selected) == 0)
            history_choice = i;
    history_top = 0;
    move_history_choice();
}

static void toggle_history_order(void)
{
    history_order = history_order == HISTORY_BEST_FIRST ? HISTORY_NEWEST_FIRST : HISTORY_BEST_FIRST;
    sort_keeping_choice();
}

// The describing goes on under the list; once the last figures are in, best first is best first.
static void go_on_describing(void)
{
    if (!games_pending)
        return;
    describe_a_slice();
    if (!games_pending && history_order == HISTORY_BEST_FIRST)
        sort_keeping_choice();
}

// The chosen game's file read into memory's log and seed; false for none (an unreadable game
// stays in the list but plays nothing).
static bool read_chosen_game(void)
{
    if (history_game_count == 0 || !history_games[history_choice].readable)
        return false;
    char path[SAVE_PATH_MAX];
    int length = std::snprintf(path, sizeof path, "%s/%s", history_folder, history_games[history_choice].name);
    return length > 0 && length < static_cast<int>(sizeof path) && read_replay_path(path, nullptr) >= 0;
}

static void race_chosen_game(void)
{
    if (!read_chosen_game() || race_loaded_replay() != 0)
        play_sound(SOUND_REFUSE);
    else
        play_sound(SOUND_MENU_CONFIRM);
}

static void play_chosen_game(void)
{
    if (!read_chosen_game())
        return;
    open_playback_from(SCENE_HISTORY);
    note_theatre_file(history_games[history_choice].name);
}

// Drawn before the keys, like the menus, so a change shows from the next frame.
void history_browser_screen(void)
{
    go_on_describing();
    draw_history_list();
    move_history_choice();
    if (key_pressed(KEY_TAB))
        toggle_history_order();
    look_text_box = look_content_box();
    history_send_frame(history_game_count > 0 ? &history_games[history_choice] : nullptr, SEND_LINE_Y);
    look_text_box = LookBox{};
    if (menu_confirm_pressed())
        play_chosen_game();
    else if (key_pressed(RACE_KEY))
        race_chosen_game();
    else if (menu_back_pressed())
        scene = SCENE_REPLAY_SELECT;
}
