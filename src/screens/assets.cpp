// Loading every image, tile set and font once at start-up.
#include "screens/assets.h"

#include "platform/i_text.h"
#include "platform/i_video.h"

#include <cstdio>

int piece_tiles[PIECE_TILE_COUNT];
int effect_tiles[EFFECT_TILE_COUNT];
int boost_bar_tiles[BOOST_BAR_TILE_COUNT];
int break_tiles[BREAK_TILE_COUNT];
int countdown_tiles[COUNTDOWN_TILE_COUNT];
int boost_normal_image;
int cursor_image;
int back_image;
int title_image1;
int title_image2;
int title_back_image;
int help_plate_image;
int help_pictures[HELP_PAGE_COUNT];
int font_large;
int font_small;
int font_banner;
int font_text;
int font_figures;
int color_red;
int color_white;

static char asset_folder[ASSET_FOLDER_MAX];  // the folder holding Vireel_Data; "" for the working folder; set by start-up

void set_asset_folder(const char* folder)
{
    if (!folder || std::snprintf(asset_folder, sizeof asset_folder, "%s", folder) >= static_cast<int>(sizeof asset_folder))
        asset_folder[0] = '\0';
}

const char* asset_path(const char* path)
{
    static char full[ASSET_FOLDER_MAX + 64];
    if (asset_folder[0] == '\0')
        return path;
    std::snprintf(full, sizeof full, "%s/%s", asset_folder, path);
    return full;
}

// The tile sheets, one row a sheet: file, tiles, columns x rows, tile size.
namespace {
struct TileSheet {
    const char* path;
    int* handles;
    int count, columns, rows, w, h;
};
}  // namespace
static const TileSheet tile_sheets[] = {
    {"Vireel_Data/piece.png", piece_tiles, PIECE_TILE_COUNT, 9, 16, 40, 40},
    {"Vireel_Data/effect.png", effect_tiles, EFFECT_TILE_COUNT, 9, 1, 45, 15},
    {"Vireel_Data/boost.png", boost_bar_tiles, BOOST_BAR_TILE_COUNT, 1, 40, 10, 5},
    {"Vireel_Data/break_effect.png", break_tiles, BREAK_TILE_COUNT, 9, 6, 40, 40},
    {"Vireel_Data/countdown.png", countdown_tiles, COUNTDOWN_TILE_COUNT, 3, 1, 80, 100},
};

// The brush face every font asks for in Japanese, and the big titles in every language; the
// platform finds a brush face in its place when absent.
static const char brush_face[] = "HGS行書体";
// The face of the smaller texts in the other languages: hand-drawn like the brush, but its
// letters, digits and full stops read at 16 to 20 pixels.
static const char legible_face[] = "Comic Neue";

// The game fonts, in the order they are made: handle, size, thickness in the brush face, and in
// the legible face, which the other languages draw them in (0: the brush face stays).
namespace {
struct GameFont {
    int* handle;
    int size, thickness;
    int legible_thickness;
};
}  // namespace
static const GameFont game_fonts[] = {
    {&font_large, 35, 4, 7},
    {&font_small, 20, 2, 7},
    {&font_banner, 70, 5, 0},
    {&font_text, 17, 2, 7},
};
enum { GAME_FONT_COUNT = sizeof game_fonts / sizeof game_fonts[0] };
// The figures font, which is also the platform's default font outside Japanese: size and thickness.
enum { FIGURES_SIZE = 16, FIGURES_THICKNESS = 7 };

static int brush_fonts[GAME_FONT_COUNT];    // each font in the brush face
static int legible_fonts[GAME_FONT_COUNT];  // in the legible face, or -1 where the brush stays
static const char* const help_picture_paths[HELP_PAGE_COUNT] = {
    "Vireel_Data/explanation_graph1.png", "Vireel_Data/explanation_graph2.png",
    "Vireel_Data/explanation_graph3.png", "Vireel_Data/explanation_graph4.png",
    "Vireel_Data/explanation_graph5.png",
};

void load_play_images(void)
{
    for (const TileSheet& sheet : tile_sheets)
        i_load_divided_image(asset_path(sheet.path), sheet.count, sheet.columns, sheet.rows, sheet.w, sheet.h,
                             sheet.handles);
    boost_normal_image = i_load_image(asset_path("Vireel_Data/boost_normal.png"));
    cursor_image = i_load_image(asset_path("Vireel_Data/pointing.png"));
    back_image = i_load_image(asset_path("Vireel_Data/back.png"));
    color_red = i_rgb(255, 0, 0);
    color_white = i_rgb(255, 255, 255);
}

void load_title_assets(void)
{
    title_image1 = i_load_image(asset_path("Vireel_Data/title_image1.png"));
    title_image2 = i_load_image(asset_path("Vireel_Data/title_image2.png"));
    title_back_image = i_load_image(asset_path("Vireel_Data/title_back.png"));
    for (int k = 0; k < GAME_FONT_COUNT; k++) {
        const GameFont& font = game_fonts[k];
        brush_fonts[k] = i_make_font(brush_face, font.size, font.thickness, FONT_TYPE_EDGE);
        *font.handle = brush_fonts[k];
    }
    for (int k = 0; k < GAME_FONT_COUNT; k++) {
        const GameFont& font = game_fonts[k];
        legible_fonts[k] = font.legible_thickness > 0
                             ? i_make_font(legible_face, font.size, font.legible_thickness, FONT_TYPE_EDGE)
                             : -1;
    }
    font_figures = i_make_font(legible_face, FIGURES_SIZE, FIGURES_THICKNESS, FONT_TYPE_NORMAL);
}

void use_fonts_for_language(int japanese)
{
    for (int k = 0; k < GAME_FONT_COUNT; k++)
        *game_fonts[k].handle = japanese || legible_fonts[k] < 0 ? brush_fonts[k] : legible_fonts[k];
    i_use_default_font(japanese ? -1 : font_figures);
}

void load_help_assets(void)
{
    help_plate_image = i_load_image(asset_path("Vireel_Data/explanation_plate.png"));
    for (int p = 0; p < HELP_PAGE_COUNT; p++)
        help_pictures[p] = i_load_image(asset_path(help_picture_paths[p]));
}
