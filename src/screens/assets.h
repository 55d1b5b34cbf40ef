// Every image, tile set, font and colour the game draws with, made once at start-up.
#pragma once

#include "puzzle/game.h"

// The tile sheets in the asset folder, one row a sheet: its file, columns x rows of tiles, and a
// tile's size. The loader cuts them so, the picture generator draws them so, the tests check them.
struct TileSheetLayout {
    const char* file;
    int columns, rows, w, h;
};
enum { SHEET_PIECE, SHEET_EFFECT, SHEET_BOOST_BAR, SHEET_BREAK, SHEET_COUNTDOWN, TILE_SHEET_COUNT };
enum { PIECE_COLORS = TOP_COLOR + 1, LINK_MASKS = (LINK_UP | LINK_RIGHT | LINK_DOWN | LINK_LEFT) + 1, BREAK_STAGES = 6 };
inline constexpr TileSheetLayout TILE_SHEETS[TILE_SHEET_COUNT] = {
    {"piece.png", PIECE_COLORS, LINK_MASKS, 40, 40},         // a colour a column, a link mask a row
    {"effect.png", PIECE_COLORS, 1, 45, 15},                 // one glow per colour
    {"boost.png", 1, 40, 10, 5},                             // gauge stripes during BOOST
    {"break_effect.png", PIECE_COLORS, BREAK_STAGES, 40, 40}, // a colour a column, a stage a row
    {"countdown.png", 3, 1, 80, 100},                        // "1", "2", "3"
};
constexpr int sheet_tiles(int sheet) { return TILE_SHEETS[sheet].columns * TILE_SHEETS[sheet].rows; }

// The play field in the 640 x 480 frame, laid out by the tiles: the board is piece tiles side by
// side from the field's top-left corner, the gauge's channel right of it is a gauge stripe wide,
// and the side panel starts past the channel's 2-pixel edge. The play field draws them so, the
// ghost copies them, the picture generator paints back.png under them.
constexpr int CELL_SIZE = TILE_SHEETS[SHEET_PIECE].w;
constexpr int FIELD_LEFT = 10, FIELD_TOP = 0;
constexpr int FIELD_RIGHT = FIELD_LEFT + BOARD_COLUMNS * CELL_SIZE, FIELD_BOTTOM = FIELD_TOP + BOARD_ROWS * CELL_SIZE;
constexpr int GAUGE_LEFT = FIELD_RIGHT, GAUGE_RIGHT = GAUGE_LEFT + TILE_SHEETS[SHEET_BOOST_BAR].w;
constexpr int SIDE_PANEL_LEFT = GAUGE_RIGHT + 2;

enum {
    PIECE_TILE_COUNT = sheet_tiles(SHEET_PIECE),
    EFFECT_TILE_COUNT = sheet_tiles(SHEET_EFFECT),
    BOOST_BAR_TILE_COUNT = sheet_tiles(SHEET_BOOST_BAR),
    BREAK_TILE_COUNT = sheet_tiles(SHEET_BREAK),
    COUNTDOWN_TILE_COUNT = sheet_tiles(SHEET_COUNTDOWN),
    HELP_PAGE_COUNT = 5,
    HELP_LINE_COUNT = 15,      // three lines per page
};

extern int piece_tiles[PIECE_TILE_COUNT];
extern int effect_tiles[EFFECT_TILE_COUNT];
extern int boost_bar_tiles[BOOST_BAR_TILE_COUNT];
extern int break_tiles[BREAK_TILE_COUNT];
extern int countdown_tiles[COUNTDOWN_TILE_COUNT];
extern int boost_normal_image;
extern int cursor_image;
extern int back_image;
extern int title_image1;
extern int title_image2;
extern int title_back_image;
extern int help_plate_image;
extern int help_pictures[HELP_PAGE_COUNT];

// The fonts in use, chosen by the language (use_fonts_for_language).
extern int font_large;   // 35 px: the selected menu item, the result heading
extern int font_small;   // 20 px: other menu items, small result messages
extern int font_banner;  // 70 px: the name on the title, "BOOST!", "TIME UP", the pause text
extern int font_text;    // 17 px: the help text
// 16 px: the version line and the frame rate, in every language in the legible face, whose digits
// and full stops read as such (the gothic's bold full stop looks like an underscore).
extern int font_figures;

extern int color_red;    // the field frame
extern int color_white;  // result screen texts

enum { ASSET_FOLDER_MAX = 4096 };

// Before game_start: the folder that holds the asset folder, ASSET_FOLDER_NAME ("" or nullptr:
// the working folder, the default). Every picture and sound is read from there.
void set_asset_folder(const char* folder);

// The path of a file of the asset folder ("back.png", "sound/start.wav"); valid until the next call.
const char* asset_path(const char* path);

// Each once, after the platform has started: the title's at start-up, the others a step a pass after.
void load_play_images(void);
// Before the title's pictures are loaded: the play field's and help's
// pictures, loaded after the first frames, draw nothing until they are (a browser fetches them
// after its first frame), as a missing file draws nothing.
void forget_later_images(void);
void load_title_assets(void);
void load_help_assets(void);

// The fonts above, and the platform's default font, in the faces of
// Japanese (the brush everywhere) or of every other language (a legible face but for the banner).
void use_fonts_for_language(int japanese);
