// The pause screen: "休憩中" over the play background until Escape is pressed again; Q asks to quit.
#include "screens/pause.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/frame.h"
#include "puzzle/game.h"
#include "screens/assets.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"
#include "screens/menu.h"
#include "screens/playback_screen.h"
#include "screens/scene.h"
#include "screens/sounds.h"

int pause_asking;
int paused_playback;

static int escape_kept;  // an Escape pressed on a frame of the game that could not pause

int escape_for_frame(void)
{
    if (key_pressed(KEY_ESCAPE))
        escape_kept = 1;
    return escape_kept;
}

void enter_pause(int playback)
{
    paused_playback = playback;
    scene = SCENE_PAUSE;
}

void note_frame_outcome(int outcome)
{
    if (outcome != FRAME_GOES_ON)
        escape_kept = 0;
}

enum { PAUSE_TEXT_X = 30, PAUSE_TEXT_Y = 200, PAUSE_TEXT_COLOR = 0xFF0000, PAUSE_TEXT_EDGE = 0x000000 };
// The keys of the pause at the bottom; the quit question under the notice while it is asked, on a
// plate of its own inside the field (the light panel beside it would swallow white text).
enum { HINT_X = 30, HINT_Y = 440, LINE_COLOR = 0xFFFFFF, QUESTION_PITCH = 26 };
static const LookBox question_plate = {12, 292, 236, 60};
static const LookBox question_box = {14, 298, 232, 50};

static const char pause_hint[] = TR_MARK("{pause}：再開　Q：やめる");
static const char quit_game_question[] = TR_MARK("タイトルに戻りますか？");
static const char quit_replay_question[] = TR_MARK("リプレイを終えますか？");

// Each line centred in the question's box.
static void draw_question_line(int line, const char* text)
{
    int x = question_box.x + (question_box.w - i_text_width(font_small, text)) / 2;
    look_text_in(question_box, x, question_box.y + line * QUESTION_PITCH, LINE_COLOR, font_small, text);
}

static void draw_quit_question(void)
{
    char answers[HINT_TEXT_MAX];
    hint_text(tr(hint_yes_no), answers, sizeof answers);
    look_plate(question_plate);
    draw_question_line(0, tr(paused_playback ? quit_replay_question : quit_game_question));
    draw_question_line(1, answers);
}

static void draw_pause(void)
{
    i_draw_image(0, 0, back_image, IMAGE_TRANSPARENT);
    i_draw_font_text(PAUSE_TEXT_X, PAUSE_TEXT_Y, PAUSE_TEXT_COLOR, font_banner, PAUSE_TEXT_EDGE, tr("休憩中"));
    char hint[HINT_TEXT_MAX];
    hint_text(tr(pause_hint), hint, sizeof hint);
    i_draw_text(HINT_X, HINT_Y, LINE_COLOR, hint);
    if (pause_asking)
        draw_quit_question();
}

// A live game given up goes to the title (the frame loop keeps it in the history, marked as
// quit, and never as a best score or in a slot); a playback goes back where it was opened from.
static void quit_game(void)
{
    play_sound(SOUND_MENU_CONFIRM);
    pause_asking = 0;
    scene = paused_playback ? playback_way_back() : SCENE_TITLE;
}

static void answer_quit_question(void)
{
    if (menu_confirm_pressed()) {
        quit_game();
    } else if (menu_back_pressed()) {
        play_sound(SOUND_MENU_MOVE);
        pause_asking = 0;
    }
}

void pause_screen(void)
{
    draw_pause();
    if (pause_asking) {
        answer_quit_question();
        return;
    }
    if (key_pressed(KEY_Q)) {
        play_sound(SOUND_MENU_MOVE);
        pause_asking = 1;
        return;
    }
    // The Escape that paused is held by now, so only a fresh press resumes.
    if (!key_pressed(KEY_ESCAPE))
        return;
    scene = paused_playback ? SCENE_REPLAY : SCENE_PLAY;
}
