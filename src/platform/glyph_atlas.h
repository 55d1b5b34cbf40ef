// The glyph atlas the text is drawn from: every glyph the game can draw, rasterised at build
// time for every font it makes, with the metrics that place it. The tables are generated code
// (tools/make_glyph_atlas.cpp writes them); text.cpp draws from them, text_layout.cpp lays them out.
#pragma once

// The default font, not made by the asset loader: the gothic in a 16-pixel cell at weight 600.
enum { DEFAULT_CELL_HEIGHT = 16, DEFAULT_WEIGHT = 600 };
enum { WEIGHT_LIGHTEST = 100, WEIGHT_HEAVIEST = 900 };
// A font draws with its own face first and the gothic for what that face lacks.
enum { ATLAS_FACES_PER_FONT = 2 };
// The pen moves in 64ths of a pixel; each glyph lands on the whole pixel nearest it.
enum { PEN_UNITS = 64 };

// One glyph of one font. The layout box is the glyph's box as the rasteriser reports it, in
// pixels from the pen (x) and from the top of the cell (y); the ink is where the bitmap's pixels
// are, in the same units, one bit a pixel, rows padded to whole bytes, from `bits` on.
struct AtlasGlyph {
    int code;       // Unicode code point; a font's glyphs are sorted by it
    short face;     // index into the font's faces
    short advance;  // pen step to the next glyph, in PEN_UNITS
    short box_left, box_right, box_top, box_bottom;
    short ink_left, ink_top, ink_w, ink_h;
    int bits;  // offset into glyph_atlas_bits
};

// A pair of glyphs set closer or further apart than their advances say (the face's kerning):
// the pen step after `first` when `second` follows is its advance plus `adjust` (PEN_UNITS).
struct AtlasKerning {
    int first;
    int second;
    int adjust;
};

// Vertical metrics of one face of a font, in pixels.
struct AtlasFace {
    int ascent;  // baseline below the top of the face's line
    int height;  // the face's line height
};

// One font setting: what i_make_font is asked for, and its glyphs.
struct AtlasFont {
    const char* face;  // the family asked for; "" for the default font
    int size;          // cell height
    int weight;        // thickness x 100, clamped to WEIGHT_LIGHTEST..WEIGHT_HEAVIEST
    int ascent;        // where every face's baseline sits, from the top of the cell
    int face_count;
    AtlasFace faces[ATLAS_FACES_PER_FONT];
    int first_glyph;  // into glyph_atlas_glyphs
    int glyph_count;
    int first_kerning;  // into glyph_atlas_kernings, sorted by first, then second
    int kerning_count;
};

// The generated tables; font 0 is the default font.
extern const AtlasFont glyph_atlas_fonts[];
extern const int glyph_atlas_font_count;
extern const AtlasGlyph glyph_atlas_glyphs[];
extern const AtlasKerning glyph_atlas_kernings[];
extern const unsigned char glyph_atlas_bits[];
