// The playback overlay: a progress bar, the playback time, the speed and the keys the log holds.
#include "screens/playback_overlay.h"
#include "screens/assets.h"
#include "screens/key_hints.h"
#include "screens/language.h"
#include "screens/look.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "puzzle/controls.h"
#include "puzzle/game.h"

#include <cstdio>

enum { SECONDS_PER_MINUTE = 60 };
enum {
    TRACK_COLOR = 0x505050,
    FILL_COLOR = 0xFF3080,
    TEXT_COLOR = 0x000000,
    KEY_LIT_COLOR = 0xFFD000,
    KEY_DARK_COLOR = 0x707070,
    KEY_FACE_COLOR = 0xFFFFFF,
    MARK_COLOR = 0x30C0FF,
};
// The take-over mark stands out above and below the bar.
enum { MARK_WIDTH = 3, MARK_OVERHANG = 3 };
enum { KEY_SIZE = 20, KEY_GAP = 2 };
enum { LABEL_DX = 5, LABEL_DY = 2 };

// The keys of the display, left to right, with their bit of a log entry.
namespace {
struct ShownKey {
    int log_bit;
    const char* label;
};
}  // namespace
static const ShownKey shown_keys[] = {
    {LOG_LEFT, "←"}, {LOG_UP, "↑"}, {LOG_DOWN, "↓"}, {LOG_RIGHT, "→"}, {LOG_Z, "Z"}, {LOG_X, "X"},
};

void draw_input_display(int x, int y, int keys_lit)
{
    for (const ShownKey& key : shown_keys) {
        bool lit = (keys_lit & key.log_bit) != 0;
        i_draw_box(x, y, x + KEY_SIZE, y + KEY_SIZE, lit ? KEY_LIT_COLOR : KEY_FACE_COLOR, BOX_FILLED);
        i_draw_box(x, y, x + KEY_SIZE, y + KEY_SIZE, lit ? TEXT_COLOR : KEY_DARK_COLOR, BOX_OUTLINE);
        i_draw_text(x + LABEL_DX, y + LABEL_DY, lit ? TEXT_COLOR : KEY_DARK_COLOR, key.label);
        x += KEY_SIZE + KEY_GAP;
    }
}

// The theatre's keys, one line each, on a plate over the panel right of the field.
static const char* const theatre_key_lines[] = {
    TR_MARK("Space：一時停止 / 再生"),
    TR_MARK("→：4倍速　Shift+→：16倍速"),
    TR_MARK("←：5秒戻る　Shift+←：最初に戻る"),
    TR_MARK(". と ,：コマ送り（停止中）"),
    TR_MARK("Tab：表示を隠す　Esc：休憩（Q で出る）"),
    TR_MARK("T：ここから自分で遊ぶ　H：このキーの説明"),
};
enum { KEYS_PLATE_X = 266, KEYS_PLATE_Y = 256, KEYS_PLATE_W = 362, KEYS_LINE_PITCH = 25, KEYS_PAD = 8 };
enum { KEYS_LINE_COUNT = sizeof theatre_key_lines / sizeof theatre_key_lines[0] };

void draw_theatre_keys(void)
{
    LookBox plate = {KEYS_PLATE_X, KEYS_PLATE_Y, KEYS_PLATE_W, int{KEYS_LINE_COUNT} * KEYS_LINE_PITCH + 2 * KEYS_PAD};
    LookBox box = {plate.x + KEYS_PAD, plate.y + KEYS_PAD, plate.w - 2 * KEYS_PAD, plate.h - 2 * KEYS_PAD};
    look_plate(plate);
    for (int k = 0; k < KEYS_LINE_COUNT; k++)
        look_text_in(box, box.x, box.y + k * KEYS_LINE_PITCH, LOOK_TEXT_COLOR, font_text, key_hint(tr(theatre_key_lines[k])));
}

static int whole_seconds(int frames) { return frames / FRAMES_PER_SECOND; }

void draw_playback_overlay(int frame, int length, int speed, int paused, int keys_lit)
{
    int shown = frame < length ? frame : length;
    int width = OVERLAY_RIGHT - OVERLAY_LEFT;
    int filled = length > 0 ? static_cast<int>(static_cast<long long>(width) * shown / length) : 0;
    i_draw_box(OVERLAY_LEFT, PROGRESS_TOP, OVERLAY_RIGHT, PROGRESS_TOP + PROGRESS_HEIGHT, TRACK_COLOR, BOX_FILLED);
    i_draw_box(OVERLAY_LEFT, PROGRESS_TOP, OVERLAY_LEFT + filled, PROGRESS_TOP + PROGRESS_HEIGHT, FILL_COLOR,
               BOX_FILLED);
    int now = whole_seconds(shown), total = whole_seconds(length);
    char mode[32] = "";
    if (paused)
        std::snprintf(mode, sizeof mode, "%s", tr("PAUSE"));
    else if (speed > 1)
        std::snprintf(mode, sizeof mode, tr(">> x%d"), speed);
    i_draw_textf(OVERLAY_LEFT, OVERLAY_TEXT_Y, TEXT_COLOR, "%d:%02d / %d:%02d %s", now / SECONDS_PER_MINUTE,
                 now % SECONDS_PER_MINUTE, total / SECONDS_PER_MINUTE, total % SECONDS_PER_MINUTE, mode);
    draw_input_display(INPUT_DISPLAY_X, INPUT_DISPLAY_Y, keys_lit);
}

void draw_progress_mark(int frame, int length)
{
    if (frame <= 0 || length <= 0)
        return;
    int shown = frame < length ? frame : length;
    int x = OVERLAY_LEFT + static_cast<int>(static_cast<long long>(OVERLAY_RIGHT - OVERLAY_LEFT) * shown / length);
    int overhang = MARK_OVERHANG;
    i_draw_box(x - MARK_WIDTH / 2, PROGRESS_TOP - overhang, x - MARK_WIDTH / 2 + MARK_WIDTH,
               PROGRESS_TOP + PROGRESS_HEIGHT + overhang, MARK_COLOR, BOX_FILLED);
}
