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

// The face the four game fonts ask for; the atlas builder finds a brush face in its place when absent.
#define GAME_FONT_FACE "HGS行書体"

// In the order the asset loader makes them (assets.cpp keeps each row's handle at the same index).
inline constexpr GameFontRow game_font_rows[] = {
    {GAME_FONT_FACE, 35, 4, FONT_TYPE_EDGE},  // font_large
    {GAME_FONT_FACE, 20, 2, FONT_TYPE_EDGE},  // font_small
    {GAME_FONT_FACE, 70, 5, FONT_TYPE_EDGE},  // font_banner
    {GAME_FONT_FACE, 17, 2, FONT_TYPE_EDGE},  // font_text
};
inline constexpr int GAME_FONT_COUNT = static_cast<int>(sizeof game_font_rows / sizeof game_font_rows[0]);
