// The result screen: the game's points, "HI SCORE!!", and saving the game in a replay slot.
#include "screens/result.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/game.h"
#include "save/replay_file.h"
#include "save/score_file.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"
#include "screens/menu.h"
#include "screens/play_field.h"
#include "screens/sounds.h"
#include "screens/assets.h"
#include "screens/online_sends.h"
#include "screens/scene.h"
#include "screens/race.h"
#include "screens/takeover.h"

#include <cstdio>

#include <cstdio>

int result_choice = 1;
int result_save_failed;
int result_asking;
GameFigures result_figures;

static int kept_slot;         // the slot the last game was kept in
static int kept_note_frames;  // frames "kept in slot N" still shows on the title
enum { KEPT_NOTE_FRAMES = 3 * FRAMES_PER_SECOND };

enum { HEADING_COLOR = 0xFFAA00, TEXT_EDGE = 0x000000, HI_SCORE_Y = 30, SAVE_TITLE_X = 20, SAVE_TITLE_Y = 50 };
enum { ITEM_X = 20, NO_SAVE_ITEM = 4, SAVE_FAILED_Y = 240 };
// A race's outcome right of the heading (the line below it may hold a practice's).
enum { RACE_LINE_GAP = 16, RACE_LINE_Y = 10 };
// Each slot's stored score beside it, where the replay selection shows it; the question below the menu.
enum { SLOT_SCORE_X = 170, QUESTION_PITCH = 24 };
static const LookBox question_plate = {LOOK_MARGIN, 272, 640 - 2 * LOOK_MARGIN, 80};
static const LookBox question_box = {LOOK_LEFT, 278, LOOK_RIGHT - LOOK_LEFT, 72};

// The lines of the replace question.
static const char replace_question[] = TR_MARK("%dpts のリプレイを上書きしますか？");
static const char replace_note[] = TR_MARK("終えたゲームはどれも履歴に残ります");
// A practice goes to a slot only when the player says so, knowing what it is.
static const char practice_question[] = TR_MARK("練習のゲームを replay%d に残しますか？");

// Item k of the menu is row k - 1: the three slots, then "do not save".
static const char* const result_items[MENU_ITEM_COUNT] = {TR_MARK("replay1"), TR_MARK("replay2"),
                                                                  TR_MARK("replay3"), TR_MARK("セーブしない")};
static const int result_item_y[MENU_ITEM_COUNT] = {80, 120, 160, 200};

// The slot a new best goes to: an empty one, else the one holding the lowest score.
static int worst_slot(void)
{
    int worst = 1;
    for (int slot = 1; slot < NO_SAVE_ITEM; slot++) {
        if (!replay_slot_filled(slot))
            return slot;
        if (replay_scores[slot - 1] < replay_scores[worst - 1])
            worst = slot;
    }
    return worst;
}

static int first_empty_slot(void)
{
    for (int slot = 1; slot < NO_SAVE_ITEM; slot++)
        if (!replay_slot_filled(slot))
            return slot;
    return NO_SAVE_ITEM;
}

void open_result(void) { result_choice = beats_hi_score(score) ? worst_slot() : first_empty_slot(); }

// --- The game's story, beside the menu ---

static const LookBox story_plate = {336, 60, 288, 142};
static const LookBox story_box = {348, 66, 266, 132};
enum { STORY_PITCH = 26 };

static void story_line(int line, const char* format, int a, int b)
{
    char text[HINT_TEXT_MAX];
    std::snprintf(text, sizeof text, format, a, b);
    look_text_in(story_box, story_box.x, story_box.y + line * STORY_PITCH, color_white, font_text, text);
}

// Until the result is left, hi_score is still the best before this game.
static void draw_story(void)
{
    const GameFigures& f = result_figures;
    int seconds = f.play_frames / FRAMES_PER_SECOND;
    look_plate(story_plate);
    story_line(0, tr("最大連鎖 %d"), f.largest_chain, 0);
    story_line(1, tr("消した回数 %d　BOOST %d回"), f.clears, f.boosts);
    story_line(2, tr("プレイ時間 %d:%02d"), seconds / 60, seconds % 60);
    story_line(3, tr("これまでのベスト %dpts"), hi_score, 0);
    if (beats_hi_score(score))
        story_line(4, tr("ベストを %dpts 更新！"), score - hi_score, 0);
    else if (score < hi_score)
        story_line(4, tr("ベストまであと %dpts"), hi_score - score, 0);
}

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

static void draw_replace_question(void)
{
    char question[HINT_TEXT_MAX], answers[HINT_TEXT_MAX];
    if (!live_game_may_be_best())  // a practice or a race asks before it takes a slot at all
        std::snprintf(question, sizeof question, tr(practice_question), result_asking);
    else
        std::snprintf(question, sizeof question, tr(replace_question), replay_scores[result_asking - 1]);
    hint_text(tr(hint_yes_no), answers, sizeof answers);
    look_plate(question_plate);
    const char* lines[] = {question, answers, tr(replace_note)};
    for (int k = 0; k < 3; k++)
        look_text_in(question_box, question_box.x, question_box.y + k * QUESTION_PITCH, color_white,
                     k == 2 ? font_text : font_small, lines[k]);
}

static void draw_save_menu(void)
{
    i_draw_text(SAVE_TITLE_X, SAVE_TITLE_Y, color_white, tr("リプレイセーブ"));
    if (!game_fits_log()) {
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
    if (result_asking)
        draw_replace_question();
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
    if (game_fits_log() && result_choice >= 1 && result_choice < NO_SAVE_ITEM) {
        if (write_replay_file(result_choice) != 0) {
            result_save_failed = 1;
            return;
        }
        play_sound(SOUND_REPLAY_SAVED);
        replay_scores[result_choice - 1] = score;
        scores_changed = 1;
        kept_slot = result_choice;
        kept_note_frames = KEPT_NOTE_FRAMES;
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
    draw_story();
    if (result_asking) {
        draw_save_menu();
        answer_replace_question();
        return;
    }
    move_menu_choice(&result_choice);
    draw_save_menu();
    result_send_frame(game_fits_log() && live_game_may_be_sent());
    if (!menu_confirm_pressed())
        return;
    if (game_fits_log() && result_choice < NO_SAVE_ITEM &&
        (slot_holds_better_game(result_choice) || !live_game_may_be_best())) {
        play_sound(SOUND_MENU_CONFIRM);
        result_asking = result_choice;
    } else {
        confirm_result_choice();
    }
}

void draw_kept_note(void)
{
    static const LookBox plate = {LOOK_MARGIN, 176, 368, 36};
    static const LookBox box = {LOOK_MARGIN + 8, 182, 352, 26};
    if (kept_note_frames <= 0)
        return;
    kept_note_frames--;
    char text[HINT_TEXT_MAX];
    std::snprintf(text, sizeof text, tr("リプレイ%d に保存しました"), kept_slot);
    look_plate(plate);
    look_text_in(box, box.x, box.y, color_white, font_small, text);
}
