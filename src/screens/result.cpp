// The result screen: the game's points, "HI SCORE!!", and saving the game in a replay slot.
#include "screens/result.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/language.h"
#include "screens/menu.h"
#include "screens/play_field.h"
#include "screens/sounds.h"
#include "screens/assets.h"
#include "screens/online_sends.h"
#include "screens/scene.h"
#include "screens/race.h"
#include "screens/takeover.h"

#include <cstdio>

int result_choice = 1;
int result_save_failed;
int result_asking;

enum { HEADING_COLOR = 0xFFAA00, TEXT_EDGE = 0x000000, HI_SCORE_Y = 30, SAVE_TITLE_X = 20, SAVE_TITLE_Y = 50 };
enum { ITEM_X = 20, NO_SAVE_ITEM = 4, SAVE_FAILED_Y = 240 };
// A race's outcome right of the heading (the line below it may hold a practice's).
enum { RACE_LINE_GAP = 16, RACE_LINE_Y = 10 };
// Each slot's stored score beside it, where the replay selection shows it; the question below the menu.
enum { SLOT_SCORE_X = 170, QUESTION_X = 20, QUESTION_Y = 280, QUESTION_NOTE_Y = 310 };

// The lines of the replace question.
static const char replace_question[] = TR_MARK("%06dpts のリプレイを上書きしますか？ Z はい / X いいえ");
static const char replace_note[] = TR_MARK("終えたゲームはどれも履歴に残ります");
// A practice goes to a slot only when the player says so, knowing what it is.
static const char practice_question[] = TR_MARK("練習のゲームを replay%d に残しますか？ Z はい / X いいえ");

// Item k of the menu is row k - 1: the three slots, then "do not save".
static const char* const result_items[MENU_ITEM_COUNT] = {TR_MARK("replay1"), TR_MARK("replay2"),
                                                                  TR_MARK("replay3"), TR_MARK("セーブしない")};
static const int result_item_y[MENU_ITEM_COUNT] = {80, 120, 160, 200};

// A log holds no more steps than this, so a longer game cannot be kept as a replay.
static bool game_fits_replay(void) { return play_frame < INPUT_LOG_FRAMES; }

static void draw_result_heading(void)
{
    char heading[ONLINE_NOTE_MAX];
    std::snprintf(heading, sizeof heading, tr("result POINT %d%d%d%d%d%d"), score_digit(score, 5), score_digit(score, 4),
                  score_digit(score, 3), score_digit(score, 2), score_digit(score, 1), score_digit(score, 0));
    i_draw_font_text(0, 0, HEADING_COLOR, font_large, TEXT_EDGE, heading);
    if (!live_game_may_be_best()) {
        char line[ONLINE_NOTE_MAX];
        practice_line(line, sizeof line);
        i_draw_font_text(0, HI_SCORE_Y, color_white, font_small, TEXT_EDGE, line);
    } else if (beats_hi_score(score)) {
        i_draw_font_text(0, HI_SCORE_Y, color_white, font_small, TEXT_EDGE, tr("HI SCORE!!"));
    }
    char race[ONLINE_NOTE_MAX];
    if (race_result_line(race, sizeof race))
        i_draw_font_text(i_text_width(font_large, heading) + RACE_LINE_GAP, RACE_LINE_Y, color_white, font_small,
                         TEXT_EDGE, race);
}

// The question of the slot being asked about: replacing a better game, or keeping a practice.
static void draw_result_question(void)
{
    if (!live_game_may_be_best())
        i_draw_font_textf(QUESTION_X, QUESTION_Y, color_white, font_small, TEXT_EDGE, tr(practice_question),
                          result_asking);
    else
        i_draw_font_textf(QUESTION_X, QUESTION_Y, color_white, font_small, TEXT_EDGE, tr(replace_question),
                          replay_scores[result_asking - 1]);
}

static void draw_save_menu(void)
{
    i_draw_text(SAVE_TITLE_X, SAVE_TITLE_Y, color_white, tr("リプレイセーブ"));
    if (!game_fits_replay()) {
        i_draw_font_text(ITEM_X, result_item_y[0], color_white, font_small, TEXT_EDGE,
                         tr("プレイ時間が長いためセーブできませんorz"));
        return;
    }
    for (int k = 0; k < MENU_ITEM_COUNT; k++) {
        int selected = result_choice == k + 1;
        int font = menu_font(selected), color = menu_color(selected);
        i_draw_font_text(ITEM_X, result_item_y[k], color, font, MENU_EDGE_COLOR, tr(result_items[k]));
        if (k + 1 < NO_SAVE_ITEM)
            draw_slot_score(SLOT_SCORE_X, result_item_y[k], k + 1, color, font);
    }
    if (result_save_failed)
        i_draw_font_text(ITEM_X, SAVE_FAILED_Y, color_white, font_small, TEXT_EDGE, tr("保存できませんでした"));
    if (result_asking) {
        draw_result_question();
        i_draw_text(QUESTION_X, QUESTION_NOTE_Y, color_white, tr(replace_note));
    }
}

// A slot holding a game that scored more than this one is replaced only when the player says so.
static bool slot_holds_better_game(int slot)
{
    return replay_slot_filled(slot) && replay_scores[slot - 1] > score;
}

// A slot's score changes only with its replay file, so the list never promises a game the file
// does not hold. When the file cannot be written the screen stays, says so, and lets the
// player try again, pick another slot or keep none. A new slot score or best score is written
// to the score file straight away, not only at the end of the game.
static void confirm_result_choice(void)
{
    int scores_changed = 0;
    if (game_fits_replay() && result_choice >= 1 && result_choice < NO_SAVE_ITEM) {
        if (write_replay_file(result_choice) != 0) {
            result_save_failed = 1;
            return;
        }
        play_sound(SOUND_REPLAY_SAVED);
        replay_scores[result_choice - 1] = score;
        scores_changed = 1;
    } else {
        play_sound(SOUND_MENU_CONFIRM);
    }
    if (live_game_may_be_best() && beats_hi_score(score)) {
        hi_score = score;
        scores_changed = 1;
    }
    if (scores_changed)
        write_save_data();  // at once: the replay file on disk and its slot's score go together
    result_save_failed = 0;
    scene = SCENE_TITLE;
}

// Z (or Enter, Space) replaces the better game, X (or Escape) goes back to the menu; nothing else moves.
static void answer_replace_question(void)
{
    if (menu_confirm_pressed()) {
        result_asking = 0;
        confirm_result_choice();
    } else if (menu_back_pressed()) {
        play_sound(SOUND_MENU_MOVE);
        result_asking = 0;
    }
}

// The selection moves before the items are drawn, so the highlight follows at once.
void result_screen(void)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    draw_result_heading();
    if (result_asking) {
        draw_save_menu();
        answer_replace_question();
        return;
    }
    move_menu_choice(&result_choice);
    draw_save_menu();
    result_send_frame(game_fits_replay() && live_game_may_be_sent());
    if (!menu_confirm_pressed())
        return;
    if (game_fits_replay() && result_choice < NO_SAVE_ITEM &&
        (slot_holds_better_game(result_choice) || !live_game_may_be_best())) {
        play_sound(SOUND_MENU_CONFIRM);
        result_asking = result_choice;
    } else {
        confirm_result_choice();
    }
}
