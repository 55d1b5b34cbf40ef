// The fonts the game makes, one row a font: the asset loader makes them at start-up and the glyph
// atlas is built for exactly these rows, so a row added here is drawable without further work.
#pragma once

#include "platform/i_text.h"

// One font: the face asked for, cell height in pixels, stroke thickness (x 100 is the weight).
struct GameFontRow {
    const char* face;
    int size;
    int thickness;
    int font_type;
};

// The brush face the game fonts ask for in Japanese, and the big titles in every language; the
// atlas builder finds a brush face in its place when absent.
#define GAME_FONT_FACE "HGS行書体"
// The face of the smaller texts in every other language, and of the version line and the frame
// rate in all: hand-drawn like the brush, but its letters, digits and full stops read at 16 to
// 20 pixels (the brush's look scratched there, and the gothic's bold full stop like an underscore).
#define LEGIBLE_FONT_FACE "Comic Neue"

// The rows by name, in the order of game_font_rows.
enum {
    FONT_ROW_LARGE,
    FONT_ROW_SMALL,
    FONT_ROW_BANNER,
    FONT_ROW_TEXT,
    FONT_ROW_LARGE_LEGIBLE,
    FONT_ROW_SMALL_LEGIBLE,
    FONT_ROW_TEXT_LEGIBLE,
    FONT_ROW_FIGURES,
};

// In the order the asset loader makes them (assets.cpp chooses which rows the fonts in use are).
inline constexpr GameFontRow game_font_rows[] = {
    {GAME_FONT_FACE, 35, 4, FONT_TYPE_EDGE},       // font_large
    {GAME_FONT_FACE, 20, 2, FONT_TYPE_EDGE},       // font_small
    {GAME_FONT_FACE, 70, 5, FONT_TYPE_EDGE},       // font_banner, in every language
    {GAME_FONT_FACE, 17, 2, FONT_TYPE_EDGE},       // font_text
    {LEGIBLE_FONT_FACE, 35, 7, FONT_TYPE_EDGE},    // font_large outside Japanese
    {LEGIBLE_FONT_FACE, 20, 7, FONT_TYPE_EDGE},    // font_small outside Japanese
    {LEGIBLE_FONT_FACE, 17, 7, FONT_TYPE_EDGE},    // font_text outside Japanese
    {LEGIBLE_FONT_FACE, 16, 7, FONT_TYPE_NORMAL},  // font_figures; the default font outside Japanese
};
inline constexpr int GAME_FONT_COUNT = static_cast<int>(sizeof game_font_rows / sizeof game_font_rows[0]);
