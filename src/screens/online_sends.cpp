// Sending a game by hand: the key, the hints and the notes of the result screen and the history browser.
#include "screens/online_sends.h"

#include "platform/i_text.h"
#include "screens/assets.h"
#include "screens/language.h"
#include "screens/online_texts.h"
#include "screens/scene.h"
#include "screens/sounds.h"

#include <cstdio>
#include <cstring>

const int SEND_KEY = KEY_U;

HistorySend history_sends[HISTORY_SENDS_MAX];
int result_game_queued;

static int result_send_asked;  // SEND_KEY on the result screen, not yet taken by the sender

// The result screen's online line: the hint, then the note of the sending in its place. The
// history browser's hint starts where its rows do.
enum { RESULT_LINE_X = 20, RESULT_LINE_Y = 270, LINE_EDGE = 0x000000, HISTORY_HINT_X = 20, NOTE_COLOR = 0xFFFFFF };

void result_send_frame(int game_fits)
{
    if (result_online_note[0]) {
        draw_online_note(RESULT_LINE_X, RESULT_LINE_Y, color_white, font_small, LINE_EDGE, result_online_note);
        return;
    }
    if (!online_server_set || !game_fits || result_game_queued || result_send_asked)
        return;
    i_draw_font_text(RESULT_LINE_X, RESULT_LINE_Y, color_white, font_small, LINE_EDGE, tr(TEXT_SEND_HINT));
    if (key_pressed(SEND_KEY)) {
        play_sound(SOUND_MENU_CONFIRM);
        result_send_asked = 1;
    }
}

int take_result_send_request(void)
{
    int asked = result_send_asked;
    result_send_asked = 0;
    return asked;
}

static HistorySend* history_send_of(const char* name)
{
    for (HistorySend& send : history_sends)
        if (send.state != HISTORY_SEND_FREE && std::strcmp(send.name, name) == 0)
            return &send;
    return nullptr;
}

// A free line, or the one of the oldest game done with; nullptr while every one is under way.
static HistorySend* new_history_send(void)
{
    for (HistorySend& send : history_sends)
        if (send.state == HISTORY_SEND_FREE)
            return &send;
    for (HistorySend& send : history_sends)
        if (send.state == HISTORY_SEND_DONE)
            return &send;
    return nullptr;
}

static void ask_history_send(const HistoryGame& game)
{
    if (history_send_of(game.name))
        return;  // asked for already: its line tells how it went
    HistorySend* send = new_history_send();
    bool refused = game.quit || game.kind != HISTORY_PLAIN;
    if (!send || !game.readable || refused) {
        play_sound(SOUND_REFUSE);
        if (send && refused) {
            std::snprintf(send->name, sizeof send->name, "%s", game.name);
            std::snprintf(send->note, sizeof send->note, "%s",
                          tr(game.quit ? TEXT_QUIT_NOT_SENT : TEXT_PRACTICE_NOT_SENT));
            send->state = HISTORY_SEND_DONE;
        }
        return;
    }
    play_sound(SOUND_MENU_CONFIRM);
    std::snprintf(send->name, sizeof send->name, "%s", game.name);
    std::snprintf(send->note, sizeof send->note, "%s", tr(TEXT_SENDING));
    send->state = HISTORY_SEND_ASKED;
}

void history_send_frame(const HistoryGame* game, int y)
{
    if (!online_server_set)
        return;
    const char* note = game ? history_send_note(game->name) : nullptr;
    draw_online_note(HISTORY_HINT_X, y, NOTE_COLOR, -1, 0, note ? note : tr(TEXT_HISTORY_SEND_HINT));
    if (game && key_pressed(SEND_KEY))
        ask_history_send(*game);
}

const char* history_send_note(const char* name)
{
    const HistorySend* send = history_send_of(name);
    return send ? send->note : nullptr;
}

int take_history_send_request(void)
{
    for (int k = 0; k < HISTORY_SENDS_MAX; k++) {
        if (history_sends[k].state == HISTORY_SEND_ASKED) {
            history_sends[k].state = HISTORY_SEND_UNDER_WAY;
            return k;
        }
    }
    return -1;
}

void history_send_said(int index, const char* text)
{
    if (index < 0 || index >= HISTORY_SENDS_MAX)
        return;
    std::snprintf(history_sends[index].note, sizeof history_sends[index].note, "%s", text);
    history_sends[index].state = HISTORY_SEND_DONE;
}

void forget_history_sends(void)
{
    for (HistorySend& send : history_sends)
        send.state = HISTORY_SEND_FREE;
}
