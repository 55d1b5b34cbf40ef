// Text in the game's fonts: UTF-8 strings drawn from a glyph atlas made at build time, rendered
// strings cached.
#pragma once

enum { FONT_TYPE_NORMAL = 0, FONT_TYPE_EDGE = 1 };
enum { TEXT_FORMAT_MAX = 2047 };

// Makes the default font, the stand-in for a 16-pixel,
// weight-600, not anti-aliased Japanese gothic. Characters the atlas lacks show as '?'.
void i_text_init(void);
// Releases every font and the cache.
void i_text_shutdown(void);

// A font of cell height `size` pixels and weight thickness x 100.
// The atlas holds the fonts of src/screens/font_table.h; a `face` it was not built for is drawn
// by the face that stood in at build time (a brush face) at the same size and weight, and a size
// or weight it lacks gives -1. FONT_TYPE_EDGE gives glyphs a one-pixel outline in the edge colour
// given when drawing, not anti-aliased. Returns a handle, or -1.
int i_make_font(const char* face, int size, int thickness, int font_type);

// Called when the game's language changes: the default font draws with made font `font` from
// now on, or with the gothic again for -1.
void i_use_default_font(int font);

// Default font, top-left at (x, y), colour 0xRRGGBB.
void i_draw_text(int x, int y, int color, const char* text);
void i_draw_textf(int x, int y, int color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A made font with its edge colour; font -1 draws nothing.
void i_draw_font_text(int x, int y, int color, int font, int edge_color, const char* text);
void i_draw_font_textf(int x, int y, int color, int font, int edge_color, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// Width in pixels of a text in a font (-1 for the default font); 0 when it cannot be measured.
int i_text_width(int font, const char* text);

// Cell height in pixels of a font (-1 for the default font); 0 for a font that draws nothing.
int i_text_height(int font);
// Characters of a text that no face of a font has a glyph for (-1 for the default font).
int i_text_missing_glyphs(int font, const char* text);

// Tests: `watcher` is called for every text drawn from now on (nullptr: none), with its place,
// its font (-1 for the default font) and the text as drawn, formatted.
typedef void (*TextWatcher)(int x, int y, int font, const char* text);
void i_watch_text(TextWatcher watcher);

// Tests and benchmarks: how many strings have been rasterised since i_text_init (cache misses).
int i_text_rasterised(void);
