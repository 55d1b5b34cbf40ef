// The look of the screens of our own (settings, key list, history, questions, notes): the
// dimmed backdrop, the plate behind text, the heading, the hint bar, the selected row, and
// texts kept inside the box they belong to. A new screen drawn with these looks like the rest.
#pragma once

struct LookBox {
    int x, y, w, h;
};

// At 640 x 480: the plate leaves LOOK_MARGIN on every side; inside it, the heading's line, the
// content, and the hint bar along its foot.
enum { LOOK_MARGIN = 16, LOOK_PAD = 12 };
enum { LOOK_HEADING_Y = LOOK_MARGIN + 6, LOOK_CONTENT_Y = LOOK_MARGIN + 36 };
enum { LOOK_HINT_H = 28, LOOK_HINT_Y = 480 - LOOK_MARGIN - LOOK_HINT_H };
enum { LOOK_LEFT = LOOK_MARGIN + LOOK_PAD, LOOK_RIGHT = 640 - LOOK_MARGIN - LOOK_PAD };
enum { LOOK_TEXT_COLOR = 0xFFFFFF, LOOK_NOTE_COLOR = 0xC8C8D0, LOOK_HEADING_COLOR = 0xFFAA00 };
enum { LOOK_SELECTED_COLOR = 0xFFFF00, LOOK_EDGE_COLOR = 0x000000 };

// The box texts drawn now belong to, for the screen checks (w 0: none, the frame); set by the
// helpers below while they draw, and by look_text_in.
extern LookBox look_text_box;

// The whole screen of our own: the title's picture dimmed, the plate over it (every decorative
// piece under it), the heading at the top left of the plate and the hint bar at its foot.
void look_screen(const char* heading, const char* hint);
// A plate of its own (a question, a note over a screen of the game's).
void look_plate(LookBox box);
// The box of the content between the heading and the hint bar.
LookBox look_content_box(void);
// The highlight behind the selected row of a list at y, `h` pixels tall, across the content.
void look_selection(int y, int h);
// Text in `font` at (x, y) belonging to `box`, with the black edge of the game's menus.
void look_text_in(LookBox box, int x, int y, int color, int font, const char* text);
// Text laid out in `box` from its top-left, broken into lines where the language allows (a
// Japanese line never breaks inside a katakana word nor before 。、」ー or small kana) and drawn
// `pitch` apart. Returns the lines drawn; lines past the box's foot are not drawn.
int look_lines_in(LookBox box, int color, int font, int pitch, const char* text);

// The byte length of the first line of `text` that fits
// `width` pixels in `font` (a whole word or character at least; 0 only for empty text), and in
// *next where the next line starts (the blanks at the break skipped).
int look_line_break(int font, const char* text, int width, int* next);
