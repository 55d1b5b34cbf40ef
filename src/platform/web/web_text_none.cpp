// Text in the browser until the build-time glyph atlas arrives: fonts are made but nothing is drawn or measured.
#include "platform/i_text.h"

void i_text_init(void) {}
void i_text_shutdown(void) {}
int i_make_font(const char*, int, int, int) { return -1; }
void i_draw_text(int, int, int, const char*) {}
void i_draw_textf(int, int, int, const char*, ...) {}
void i_draw_font_text(int, int, int, int, int, const char*) {}
void i_draw_font_textf(int, int, int, int, int, const char*, ...) {}
int i_text_width(int, const char*) { return 0; }
int i_text_rasterised(void) { return 0; }
