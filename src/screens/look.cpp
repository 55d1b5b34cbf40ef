// The look of the screens of our own, drawn in one place; and where a line of text may break.
#include "screens/look.h"

#include "platform/i_text.h"
#include "platform/i_video.h"
#include "platform/utf8.h"
#include "screens/assets.h"

#include <cstdio>
#include <cstring>

LookBox look_text_box;

// How dark the picture behind a screen of our own goes, and the plate over it (0..255).
enum { BACKDROP_DIM = 140, PLATE_ALPHA = 228, PLATE_COLOR = 0x10142C, PLATE_EDGE = 0x5A6490 };
enum { HINT_BAR_ALPHA = 230, HINT_BAR_COLOR = 0x060818, SELECTION_ALPHA = 90, SELECTION_COLOR = 0x5A6CC0 };
enum { RULE_COLOR = 0x5A6490, HEADING_RULE_Y = LOOK_CONTENT_Y - 6, HINT_TEXT_DY = 4 };
enum { HINT_RIGHT = 564 };  // the frame rate, when shown, has the bar's right end

static void translucent_box(int x1, int y1, int x2, int y2, int color, int alpha)
{
    i_set_blend(BLEND_ALPHA, alpha);
    i_draw_box(x1, y1, x2, y2, color, BOX_FILLED);
    i_set_blend(BLEND_NONE, 0);
}

void look_plate(LookBox box)
{
    translucent_box(box.x, box.y, box.x + box.w, box.y + box.h, PLATE_COLOR, PLATE_ALPHA);
    i_draw_box(box.x, box.y, box.x + box.w, box.y + box.h, PLATE_EDGE, BOX_OUTLINE);
}

enum { FRAME_W = SCREEN_WIDTH, FRAME_H = SCREEN_HEIGHT };
static const LookBox whole_plate = {LOOK_MARGIN, LOOK_MARGIN, FRAME_W - 2 * LOOK_MARGIN, FRAME_H - 2 * LOOK_MARGIN};

LookBox look_content_box(void)
{
    return LookBox{LOOK_LEFT, LOOK_CONTENT_Y, LOOK_RIGHT - LOOK_LEFT, int{LOOK_HINT_Y} - int{LOOK_CONTENT_Y}};
}

void look_text_in(LookBox box, int x, int y, int color, int font, const char* text)
{
    look_text_box = box;
    i_draw_font_text(x, y, color, font, LOOK_EDGE_COLOR, text);
    look_text_box = LookBox{};
}

void look_screen(const char* heading, const char* hint)
{
    i_draw_image(0, 0, title_back_image, IMAGE_TRANSPARENT);
    translucent_box(0, 0, FRAME_W, FRAME_H, 0x000000, BACKDROP_DIM);
    look_plate(whole_plate);
    LookBox heading_box = {LOOK_LEFT, LOOK_MARGIN, LOOK_RIGHT - LOOK_LEFT, int{HEADING_RULE_Y} - int{LOOK_MARGIN}};
    look_text_in(heading_box, LOOK_LEFT, LOOK_HEADING_Y, LOOK_HEADING_COLOR, font_small, heading);
    i_draw_box(LOOK_LEFT, HEADING_RULE_Y, LOOK_RIGHT, HEADING_RULE_Y + 1, RULE_COLOR, BOX_FILLED);
    translucent_box(LOOK_MARGIN + 1, LOOK_HINT_Y, int{FRAME_W} - LOOK_MARGIN - 1, LOOK_HINT_Y + LOOK_HINT_H,
                    HINT_BAR_COLOR, HINT_BAR_ALPHA);
    LookBox hint_box = {LOOK_LEFT, LOOK_HINT_Y, int{HINT_RIGHT} - LOOK_LEFT, LOOK_HINT_H};
    look_text_in(hint_box, LOOK_LEFT, int{LOOK_HINT_Y} + HINT_TEXT_DY, LOOK_TEXT_COLOR, font_small, hint);
}

void look_selection(int y, int h)
{
    translucent_box(LOOK_LEFT - 6, y, LOOK_RIGHT + 6, y + h, SELECTION_COLOR, SELECTION_ALPHA);
}

// --- Where a line may break ---

// The character at `c`; a stray byte breaks as the "?" it is drawn as.
static unsigned code_point(const char* c)
{
    int code;
    decode_utf8(reinterpret_cast<const unsigned char*>(c), &code);
    return code < 0 ? '?' : static_cast<unsigned>(code);
}

// Kinsoku: characters a line never starts with, and those it never ends with.
static const char no_line_start[] = "。、，．・：；？！）」』】〉》ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ…‥,.:;?!)]}";
static const char no_line_end[] = "「『（【〈《([{";

static bool listed(const char* list, unsigned point)
{
    for (const char* c = list; *c; c += utf8_char_length(c))
        if (code_point(c) == point)
            return true;
    return false;
}

static bool katakana(unsigned point) { return point >= 0x30A0 && point <= 0x30FF; }
static bool latin_word(unsigned point) { return point > 0x20 && point < 0x80; }

// Whether a line may end after `before` and the next begin with `after`.
static bool may_break_between(unsigned before, unsigned after)
{
    if (before == ' ' || after == ' ')
        return true;
    if (latin_word(before) && latin_word(after))
        return false;  // inside a word, a number or a key's name
    if (listed(no_line_start, after) || listed(no_line_end, before))
        return false;
    return !(katakana(before) && katakana(after));
}

static int width_of(int font, const char* text, int length)
{
    char part[512];
    if (length >= static_cast<int>(sizeof part))
        length = sizeof part - 1;
    std::memcpy(part, text, static_cast<size_t>(length));
    part[length] = '\0';
    return i_text_width(font, part);
}

int look_line_break(int font, const char* text, int width, int* next)
{
    int length = static_cast<int>(std::strlen(text));
    int best = -1;
    for (int at = 0; at < length;) {
        int after = at + utf8_char_length(text + at);
        bool ends_here = after >= length || may_break_between(code_point(text + at), code_point(text + after));
        if (ends_here) {
            int end = after;
            while (end > 0 && text[end - 1] == ' ')
                end--;
            if (best >= 0 && width_of(font, text, end) > width)
                break;
            best = after;
        }
        at = after;
    }
    if (best < 0)
        best = length;
    int end = best;
    while (end > 0 && text[end - 1] == ' ')
        end--;
    while (text[best] == ' ')
        best++;
    *next = best;
    return end;
}

int look_lines_in(LookBox box, int color, int font, int pitch, const char* text)
{
    int lines = 0;
    for (const char* rest = text; *rest; lines++) {
        int next = 0;
        int length = look_line_break(font, rest, box.w, &next);
        int y = box.y + lines * pitch;
        if (y + i_text_height(font) > box.y + box.h)
            break;
        char line[512];
        std::snprintf(line, sizeof line, "%.*s", length, rest);
        look_text_in(box, box.x, y, color, font, line);
        rest += next;
    }
    return lines;
}
