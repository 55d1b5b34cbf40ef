// Fonts found with fontconfig and drawn with SDL_ttf; rendered strings kept in a bounded cache.
#include "platform/i_text.h"

// Stub until the text renderer lands: draws nothing.
void i_text_init(void) {}
void i_text_shutdown(void) {}
int i_make_font(const char*, int, int, int) { return -1; }
void i_draw_text(int, int, int, const char*) {}
void i_draw_textf(int, int, int, const char*, ...) {}
void i_draw_font_text(int, int, int, int, int, const char*) {}
void i_draw_font_textf(int, int, int, int, int, const char*, ...) {}
int i_text_width(int, const char*) { return 0; }
