// The ghost's record, made by re-enacting its game once, and its half-size picture and pace lines.
#include "screens/ghost_panel.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/events.h"
#include "puzzle/frame.h"
#include "puzzle/playback.h"
#include "screens/language.h"
#include "screens/play_field.h"

#include <cstdio>
#include <cstring>

static GhostFrame ghost_frames[GHOST_FRAMES_MAX];
int ghost_length;
int ghost_final_score;

static unsigned ghost_picture[GHOST_WIDTH * GHOST_HEIGHT];  // the ghost's frame at half size, 0xAARRGGBB
// What ghost_picture shows (picture_key); a frame that shows the same is not drawn again, so the
// back buffer keeps the live frame it painted last (the renderer paints only a frame whose calls
// changed).
static GhostFrame pictured;
static int picture_valid;
static unsigned long long picture_version;  // moves whenever ghost_picture changes

enum { PANEL_COLOR = 0xF4F4FA, PANEL_EDGE = 0xB8B8D0 };
constexpr int PACE_X = GHOST_X + GHOST_WIDTH + 14, PACE_TOP = GHOST_Y + 4, PACE_PITCH = 24;
enum { TEXT_COLOR = 0x000000, AHEAD_COLOR = 0x008800, BEHIND_COLOR = 0xCC0000 };

static int recording_frame;  // the frame record_layer fills

// The recorder's drawer: keeps, at each drawing point, what that point's layer reads.
static void record_layer(int layer)
{
    GhostFrame& frame = ghost_frames[recording_frame];
    switch (layer) {
    case DRAW_COUNTDOWN:
        keep_shown_state(&frame.field);
        frame.layers |= GHOST_DREW_COUNTDOWN;
        break;
    case DRAW_FIELD:
        keep_shown_state(&frame.field);
        frame.layers |= GHOST_DREW_FIELD;
        break;
    case DRAW_CLEAR:
        frame.layers |= GHOST_DREW_CLEAR;
        break;
    case DRAW_TOP:
        frame = GhostFrame{frame.field, frame.layers | GHOST_DREW_TOP, boost_gauge, boost_active, play_frame,
                           time_limit, combo, 0, 0};
        break;
    default:
        break;
    }
}

int record_ghost(const unsigned char* log, int seed)
{
    start_playback(log, seed);
    ghost_length = 0;
    picture_valid = 0;
    for (int played = 1; played <= PLAYBACK_FRAME_CAP; played++) {
        bool recorded = ghost_length < GHOST_FRAMES_MAX;
        if (recorded) {
            recording_frame = ghost_length;
            ghost_frames[recording_frame].layers = 0;
        }
        int outcome = playback_step(0, 1, recorded ? record_layer : nullptr);
        if (recorded) {
            ghost_frames[recording_frame].events = rule_events;
            ghost_frames[recording_frame].event_chain = event_chain;
            ghost_length++;
        }
        if (outcome == FRAME_ENDS) {
            ghost_final_score = score;
            return 0;
        }
    }
    return -1;
}

// The ghost's frame shown beside live frame `frame` (1 for the first): the same frame of its
// game, or its last once it has ended.
static const GhostFrame& ghost_frame_at(int frame)
{
    int index = frame < 1 ? 0 : frame > ghost_length ? ghost_length - 1 : frame - 1;
    return ghost_frames[index < 0 ? 0 : index];
}

// The frame's layers drawn as its game drew them, each from the state of its point.
static void draw_recorded_frame(const GhostFrame& frame)
{
    show_state(frame.field);
    if (frame.layers & GHOST_DREW_COUNTDOWN)
        draw_game_layer(DRAW_COUNTDOWN);
    if (frame.layers & GHOST_DREW_FIELD)
        draw_game_layer(DRAW_FIELD);
    if (frame.layers & GHOST_DREW_CLEAR)
        draw_game_layer(DRAW_CLEAR);
    if (frame.layers & GHOST_DREW_TOP) {
        ShownState top = frame.field;
        top.boost_gauge = frame.top_boost_gauge;
        top.boost_active = frame.top_boost_active;
        top.play_frame = frame.top_play_frame;
        top.time_limit = frame.top_time_limit;
        top.combo = frame.top_combo;
        show_state(top);
        draw_game_layer(DRAW_TOP);
    }
}

// Each pixel of the picture is the mean of the 2 x 2 pixels of the screen it stands for.
static void keep_half_size(void)
{
    const unsigned* screen = i_screen_pixels();
    for (int y = 0; y < GHOST_HEIGHT; y++) {
        for (int x = 0; x < GHOST_WIDTH; x++) {
            const unsigned* p = screen + y * GHOST_SCALE * SCREEN_WIDTH + GHOST_SOURCE_LEFT + x * GHOST_SCALE;
            unsigned quad[4] = {p[0], p[1], p[SCREEN_WIDTH], p[SCREEN_WIDTH + 1]};
            unsigned mean = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                unsigned sum = 0;
                for (unsigned pixel : quad)
                    sum += (pixel >> shift) & 0xFF;
                mean |= (sum / 4) << shift;
            }
            ghost_picture[y * GHOST_WIDTH + x] = mean | 0xFF000000u;
        }
    }
}

// A frame with what its picture does not depend on left out: the points, chain and clock show
// only in the status lines, right of the part kept, and the clock on top only as "TIME UP".
static GhostFrame picture_key(const GhostFrame& frame)
{
    GhostFrame key = frame;
    key.field.score = key.field.combo = key.field.play_frame = key.field.time_limit = 0;
    key.top_play_frame = key.top_play_frame > key.top_time_limit && key.top_combo == 0;
    key.top_time_limit = key.top_combo = 0;
    key.events = key.event_chain = 0;
    return key;
}

void prepare_ghost_picture(int frame)
{
    if (!i_drawing() || ghost_length == 0)
        return;
    const GhostFrame& shown = ghost_frame_at(frame);
    GhostFrame key = picture_key(shown);
    if (picture_valid && std::memcmp(&key, &pictured, sizeof key) == 0)
        return;
    ShownState live;
    keep_shown_state(&live);
    draw_recorded_frame(shown);
    show_state(live);
    keep_half_size();
    i_clear_screen();
    pictured = key;
    picture_valid = 1;
    picture_version++;
}

// The pace: the ghost's score now, the player's, the gap, and where the ghost ends.
static void draw_pace_lines(int ghost_score, int live_score)
{
    int y = PACE_TOP;
    i_draw_textf(PACE_X, y, TEXT_COLOR, tr("ゴースト %06d"), ghost_score);
    i_draw_textf(PACE_X, y += PACE_PITCH, TEXT_COLOR, tr("あなた   %06d"), live_score);
    int gap = live_score - ghost_score;
    y += PACE_PITCH;
    if (gap > 0)
        i_draw_textf(PACE_X, y, AHEAD_COLOR, tr("%d リード"), gap);
    else if (gap < 0)
        i_draw_textf(PACE_X, y, BEHIND_COLOR, tr("%d ビハインド"), -gap);
    else
        i_draw_text(PACE_X, y, TEXT_COLOR, tr("同点"));
    i_draw_textf(PACE_X, y + 2 * PACE_PITCH, TEXT_COLOR, tr("最終 %06d"), ghost_final_score);
}

void draw_ghost_panel(int frame, int live_score)
{
    if (!i_drawing() || ghost_length == 0)
        return;
    i_draw_box(GHOST_PANEL_LEFT, GHOST_PANEL_TOP, GHOST_PANEL_RIGHT, GHOST_PANEL_BOTTOM, PANEL_COLOR, BOX_FILLED);
    i_draw_box(GHOST_PANEL_LEFT, GHOST_PANEL_TOP, GHOST_PANEL_RIGHT, GHOST_PANEL_BOTTOM, PANEL_EDGE, BOX_OUTLINE);
    i_draw_pixels(GHOST_X, GHOST_Y, GHOST_WIDTH, GHOST_HEIGHT, ghost_picture, picture_version);
    draw_pace_lines(ghost_frame_at(frame).field.score, live_score);
}

const unsigned* ghost_picture_pixels(void) { return ghost_picture; }
