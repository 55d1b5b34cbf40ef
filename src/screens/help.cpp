// The help pages: five illustrated pages whose three lines type out one character every third frame.
#include "screens/help.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "platform/utf8.h"
#include "screens/hints.h"
#include "screens/language.h"
#include "screens/look.h"
#include "screens/menu.h"
#include "screens/scene.h"
#include "screens/sounds.h"

#include <cstdio>
#include <cstring>

// The pages as written, one text each, its three lines separated by newlines; help_text holds
// them in the language in use. Kept in UTF-8; the reveal still counts Shift-JIS bytes, so the
// timing is the same.
static const char* const help_pages[HELP_PAGE_COUNT] = {
    TR_MARK("本ゲームの制作者のＱ．Ｚです。プレイして頂きありがとうございます。\n"
            "ここでは本ゲームの説明をしたいと思います。本ゲームは制限時間内で、\n"
            "多くのピースをつないで消して得点を稼ぐゲームです。"),
    TR_MARK("操作は十字キーでカーソル移動、Ｚキーでカーソル内のピースを右回転、\n"
            "Ｘキーで左回転させます。ピースを４つ以上つなげると消えます。\n"
            "消えるとその分を埋めるように上からピースが落ちます。"),
    TR_MARK("得点はピースを消したときに入ります。連鎖するとより多くの得点が入り\n"
            "ます。また、制限時間が増え、右にあるバーのゲージがたまります。\n"
            "（このゲージの上昇、制限時間の回復も連鎖するほど多くなります。）"),
    TR_MARK("ゲージが満タンになると、ＢＯＯＳＴモードに入ります。通常９色あるピ\n"
            "ースがゲージがなくなるまで５色になり大連鎖、同時消しが起こりやすく\n"
            "なります。この間、ゲージの上昇、制限時間の増減は起こりません。"),
    TR_MARK("制限時間がなくなると、ゲーム終了です。ハイスコアが出た場合はセーブ\n"
            "されます。また、リプレイも３つまでセーブできます。\n"
            "では本ゲーム「Ｖｉｒｅｅｌ」をお楽しみください!!"),
};
char help_text[HELP_LINE_COUNT][HELP_LINE_BYTES];
char help_line[HELP_PAGE_LINES][HELP_LINE_BYTES];
int help_page;
int help_tick;
int help_reveal;
int help_line_len[HELP_LINE_COUNT];

// Two Shift-JIS bytes, one full-width character, every third frame.
enum { REVEAL_FRAMES = 3, REVEAL_BYTES = 2 };
// The typing blips softly on every fourth character, not on each.
enum { BLIP_FRAMES = 4 * REVEAL_FRAMES };

enum { PLATE_X = 0, PLATE_Y = 330, PICTURE_X = 320, PICTURE_Y = 165 };
static const double PICTURE_SCALE = 0.6875;
enum { TEXT_X = 8, TEXT_COLOR = 0xFFFFFF, TEXT_EDGE = 0x000000 };
static const int text_y[HELP_PAGE_LINES] = {350, 385, 420};

// The "next page" marker blinks on for 60 frames and off for 60.
enum { MARKER_X = 615, MARKER_Y = 420, MARKER_COLOR = 0xFFFFFF, BLINK_PERIOD = 120, BLINK_ON = 60 };

// Half-width katakana, one byte each in Shift-JIS.
enum { HALF_KANA_FIRST = 0xFF61, HALF_KANA_LAST = 0xFF9F };

// The character at `text` and the Shift-JIS bytes it takes: one for ASCII, half-width katakana
// and a stray byte (a character of its own, shown as "?"), two for any other.
static int next_char(const char* text, int* sjis_bytes)
{
    int code;
    int length = decode_utf8(reinterpret_cast<const unsigned char*>(text), &code);
    *sjis_bytes = length == 1 || (code >= HALF_KANA_FIRST && code <= HALF_KANA_LAST) ? 1 : 2;
    return length;
}

int sjis_length(const char* utf8)
{
    int total = 0;
    while (*utf8) {
        int width;
        utf8 += next_char(utf8, &width);
        total += width;
    }
    return total;
}

// Copies up to `bytes` bytes of `text` into `out` (HELP_LINE_BYTES), cut before a character
// that would not fit whole.
static void copy_line(char* out, const char* text, int bytes)
{
    int length = 0;
    while (length < bytes) {
        int width;
        int step = next_char(text + length, &width);
        if (length + step > bytes || length + step >= HELP_LINE_BYTES)
            break;
        length += step;
    }
    std::memcpy(out, text, static_cast<size_t>(length));
    out[length] = 0;
}

// Line j of a page is the text up to its j-th newline; lines past the page's third are not shown.
static void lay_out_page(int page)
{
    const char* text = tr(help_pages[page]);
    for (int j = 0; j < HELP_PAGE_LINES; j++) {
        const char* end = std::strchr(text, '\n');
        int bytes = end ? static_cast<int>(end - text) : static_cast<int>(std::strlen(text));
        copy_line(help_text[HELP_PAGE_LINES * page + j], text, bytes);
        text += bytes + (end ? 1 : 0);
    }
}

void measure_help_lines(void)
{
    for (int page = 0; page < HELP_PAGE_COUNT; page++)
        lay_out_page(page);
    for (int k = 0; k < HELP_LINE_COUNT; k++)
        help_line_len[k] = sjis_length(help_text[k]);
}

// Number of UTF-8 bytes of `utf8` that make up its first `sjis_bytes` Shift-JIS bytes; a
// character only half inside is left out.
static int utf8_prefix_length(const char* utf8, int sjis_bytes)
{
    int length = 0, shown = 0;
    while (utf8[length]) {
        int width;
        int bytes = next_char(utf8 + length, &width);
        if (shown + width > sjis_bytes)
            break;
        shown += width;
        length += bytes;
    }
    return length;
}

// Each line starts when the one before it is complete and shows up to `revealed` bytes in all.
static void reveal_page(int page, int revealed)
{
    int start = 0;
    for (int j = 0; j < HELP_PAGE_LINES; j++) {
        int k = HELP_PAGE_LINES * page + j;
        int shown = revealed < start ? 0 : revealed - start;
        if (shown > help_line_len[k])
            shown = help_line_len[k];
        int length = utf8_prefix_length(help_text[k], shown);
        std::memcpy(help_line[j], help_text[k], static_cast<size_t>(length));
        help_line[j][length] = 0;
        start += help_line_len[k];
    }
}

static int page_length(int page)
{
    int total = 0;
    for (int j = 0; j < HELP_PAGE_LINES; j++)
        total += help_line_len[HELP_PAGE_LINES * page + j];
    return total;
}

// The first tick on which the page is complete: 2 x (tick / 3) exceeds its length.
static int completion_tick(int page) { return REVEAL_FRAMES * (page_length(page) / REVEAL_BYTES + 1); }

static void draw_help_page(int page)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    i_draw_image(PLATE_X, PLATE_Y, help_plate_image, IMAGE_TRANSPARENT);
    i_draw_image_rotated(PICTURE_X, PICTURE_Y, PICTURE_SCALE, 0.0, help_pictures[page], IMAGE_OPAQUE);
    for (int j = 0; j < HELP_PAGE_LINES; j++)
        i_draw_font_text(TEXT_X, text_y[j], TEXT_COLOR, font_text, TEXT_EDGE, help_line[j]);
}

static void turn_page(void)
{
    play_sound(SOUND_PAGE_TURN);
    help_page++;
    help_tick = 0;
    for (char* line : help_line)
        line[0] = 0;
}

static void leave_help(void)
{
    play_sound(SOUND_MENU_CONFIRM);
    scene = SCENE_TITLE;
}

// --- The page of our own after the five: every control of the game in one place ---

namespace {
struct ControlLine {
    const char* keys;  // a hint text: {pause} and the like name the player's keys
    const char* what;
};
}  // namespace
static const ControlLine control_lines[] = {
    {TR_MARK("{pause}（ゲーム中）"), TR_MARK("休憩 / 再開。休憩中に Q でやめる")},
    {TR_MARK("{z}、Enter、Space"), TR_MARK("決定。TIME UP のあと結果へ")},
    {"M", TR_MARK("音を消す / 戻す（どこでも）")},
    {TR_MARK("F11、Alt+Enter"), TR_MARK("全画面 / ウィンドウ")},
    {TR_MARK("←（タイトル）"), TR_MARK("デイリーチャレンジ（サーバー設定時）")},
    {TR_MARK("→、Tab（タイトル）"), TR_MARK("設定：キー、音、画面、ランキング")},
    {TR_MARK("→、Tab（リプレイ）"), TR_MARK("ゲームの履歴：全ゲームを見る")},
    {TR_MARK("U（結果、履歴）"), TR_MARK("ランキングに送る（サーバー設定時）")},
    {TR_MARK("Space（再生中）"), TR_MARK("一時停止 / 再生")},
    {TR_MARK("→、Shift+→（再生中）"), TR_MARK("4倍速、16倍速")},
    {TR_MARK("←、Shift+←（再生中）"), TR_MARK("5秒戻る、最初に戻る")},
    {TR_MARK(". と ,（停止中）"), TR_MARK("コマ送り、コマ戻し")},
    {TR_MARK("Tab（再生中）"), TR_MARK("表示を隠す / 出す")},
    {TR_MARK("設定の「初心者向けの表示」"), TR_MARK("ゲーム中に得点、時間、連鎖を表示")},
};
enum { CONTROLS_PAGE = HELP_PAGE_COUNT, PAGES_SHOWN = HELP_PAGE_COUNT + 1 };
enum { CONTROL_PITCH = 26, CONTROL_GAP = 14, PAGE_NUMBER_RIGHT = LOOK_RIGHT };

static const char controls_heading[] = TR_MARK("操作のまとめ");
static const char controls_hint[] = TR_MARK("←：前のページ　{z}：タイトルへ　{x}：戻る");

static void draw_controls_page(void)
{
    char hint[HINT_TEXT_MAX], number[16];
    hint_text(tr(controls_hint), hint, sizeof hint);
    look_screen(tr(controls_heading), hint);
    std::snprintf(number, sizeof number, "%d / %d", PAGES_SHOWN, PAGES_SHOWN);
    LookBox heading_line = {LOOK_LEFT, LOOK_MARGIN, LOOK_RIGHT - LOOK_LEFT, int{LOOK_CONTENT_Y} - LOOK_MARGIN - 6};
    look_text_in(heading_line, PAGE_NUMBER_RIGHT - i_text_width(font_text, number), LOOK_HEADING_Y,
                 LOOK_HEADING_COLOR, font_text, number);
    LookBox box = look_content_box();
    char keys[sizeof control_lines / sizeof control_lines[0]][HINT_TEXT_MAX];
    int widest = 0;
    for (size_t k = 0; k < sizeof control_lines / sizeof control_lines[0]; k++) {
        hint_text(tr(control_lines[k].keys), keys[k], sizeof keys[k]);
        int w = i_text_width(font_text, keys[k]);
        widest = w > widest ? w : widest;
    }
    for (size_t k = 0; k < sizeof control_lines / sizeof control_lines[0]; k++) {
        int y = box.y + static_cast<int>(k) * CONTROL_PITCH;
        look_text_in(box, box.x, y, LOOK_HEADING_COLOR, font_text, keys[k]);
        look_text_in(box, box.x + widest + CONTROL_GAP, y, TEXT_COLOR, font_text, tr(control_lines[k].what));
    }
}

// Left on a page goes back to the one before it, shown whole.
static bool page_back(void)
{
    if (!key_pressed(KEY_LEFT) || help_page == 0)
        return false;
    play_sound(SOUND_PAGE_TURN);
    help_page--;
    help_tick = completion_tick(help_page);
    return true;
}

static void controls_page_frame(void)
{
    draw_controls_page();
    if (page_back())
        return;
    if (menu_confirm_pressed()) {
        play_sound(SOUND_PAGE_TURN);
        help_page++;
        scene = SCENE_TITLE;
    } else if (menu_back_pressed()) {
        leave_help();
    }
}

// A page left to itself types out at its own pace; a press while it types shows it whole at
// once, and only a later press turns it, the last of the five to the controls. Left goes back a
// page; X or Escape leaves help from any page.
void help_screen(void)
{
    if (help_page < 0 || help_page > CONTROLS_PAGE)
        help_page = 0;  // only the title sets the page, to 0; never index past the texts
    if (help_page == CONTROLS_PAGE) {
        controls_page_frame();
        return;
    }
    int page = help_page;
    help_tick++;
    bool shown_whole = false;
    if (help_tick < completion_tick(page) && menu_confirm_pressed()) {
        help_tick = completion_tick(page);
        shown_whole = true;
    }
    help_reveal = help_tick / REVEAL_FRAMES;
    int revealed = REVEAL_BYTES * help_reveal;
    reveal_page(page, revealed);
    draw_help_page(page);
    if (help_tick % BLIP_FRAMES == 0 && revealed <= page_length(page))
        play_sound(SOUND_HELP_BLIP);
    if (revealed > page_length(page)) {
        if (help_tick % BLINK_PERIOD < BLINK_ON)
            i_draw_text(MARKER_X, MARKER_Y, MARKER_COLOR, "▼");
        if (!shown_whole && menu_confirm_pressed())
            turn_page();
    }
    if (help_page == page && menu_back_pressed())
        leave_help();
    else if (help_page == page)
        page_back();
}
