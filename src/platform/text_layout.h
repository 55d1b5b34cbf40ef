// Laying out a line of text from the glyph atlas: the characters are split into runs of one face,
// each run placed as the rasteriser that made the atlas places a whole string, and their ink
// stamped into a mask. Shared by the run-time text (text.cpp) and the atlas builder, which checks
// it against the rasteriser itself.
#pragma once

#include "platform/glyph_atlas.h"

// Text is cut at TEXT_PIXELS_WIDE, wider than any line the 640-pixel screen can show, so a long
// string costs bounded memory. The mask keeps two empty pixels all round: one for the outline of
// an edged font, one more so the outline's neighbours can be looked at without a bounds check.
// Its height leaves room for glyphs of a stand-in face that reach below the cell.
enum {
    FONT_SIZE_MAX = 200,
    TEXT_PIXELS_WIDE = 2048,
    MASK_MARGIN = 2,
    MASK_WIDE = TEXT_PIXELS_WIDE + 2 * MASK_MARGIN,
    MASK_HIGH = 2 * FONT_SIZE_MAX + 2 * MASK_MARGIN,
};

// A font's glyphs as the layout reads them: its row, and the tables its glyphs index into.
struct GlyphSource {
    const AtlasFont* font;
    const AtlasGlyph* glyphs;      // the whole glyph table (font->first_glyph indexes it)
    const AtlasKerning* kernings;  // the whole kerning table (font->first_kerning indexes it)
    const unsigned char* bits;     // the whole bitmap table
};

// Where text is stamped: 1 = ink, MASK_HIGH rows of MASK_WIDE; all zero outside the dirty part.
struct TextMask {
    unsigned char (*cells)[MASK_WIDE];
    int dirty_w;  // columns and rows [0, dirty) may hold ink
    int dirty_h;
};

// The glyph of `code` in a font, or nullptr when the
// atlas has none (such a character is drawn as '?').
const AtlasGlyph* find_glyph(const GlyphSource& source, int code);

// Called when a string is drawn the first time: stamps the characters of the first
// `bytes` bytes of `text` into `mask` (any without a glyph, or a bad UTF-8 byte, as '?'),
// cut at TEXT_PIXELS_WIDE. Sets the text's size, w wide and h high (the cell height at least).
void stamp_text(const GlyphSource& source, const char* text, int bytes, TextMask* mask, int* w, int* h);

// The width stamp_text would give, uncut.
int measure_text(const GlyphSource& source, const char* text, int bytes);

