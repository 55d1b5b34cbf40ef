// Loading every image, tile set and font once at start-up.
#include "screens/assets.h"

#include "screens/font_table.h"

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

// Where each row of game_font_rows keeps its handle, row by row.
static int* const game_font_handles[] = {&font_large, &font_small, &font_banner, &font_text};
static_assert(sizeof game_font_handles / sizeof game_font_handles[0] == GAME_FONT_COUNT,
              "every font row needs its handle");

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
    for (int i = 0; i < GAME_FONT_COUNT; i++) {
        const GameFontRow& row = game_font_rows[i];
        *game_font_handles[i] = i_make_font(row.face, row.size, row.thickness, row.font_type);
    }
}

void load_help_assets(void)
{
    help_plate_image = i_load_image(asset_path("Vireel_Data/explanation_plate.png"));
    for (int p = 0; p < HELP_PAGE_COUNT; p++)
        help_pictures[p] = i_load_image(asset_path(help_picture_paths[p]));
}
