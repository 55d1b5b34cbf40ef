// Loading every image, tile set and font once at start-up.
#include "screens/assets.h"

#include "screens/font_table.h"

#include "platform/i_text.h"
#include "platform/install_dirs.h"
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

static char asset_folder[ASSET_FOLDER_MAX];  // the folder holding ASSET_FOLDER_NAME; "" for the working folder; set by start-up

void set_asset_folder(const char* folder)
{
    if (!folder || std::snprintf(asset_folder, sizeof asset_folder, "%s", folder) >= static_cast<int>(sizeof asset_folder))
        asset_folder[0] = '\0';
}

const char* asset_path(const char* path)
{
    static char full[ASSET_FOLDER_MAX + sizeof ASSET_FOLDER_NAME + 64];
    std::snprintf(full, sizeof full, "%s%s%s/%s", asset_folder, asset_folder[0] ? "/" : "", ASSET_FOLDER_NAME, path);
    return full;
}

// Where each sheet's tiles go, in TILE_SHEETS' order.
static int* const sheet_handles[TILE_SHEET_COUNT] = {piece_tiles, effect_tiles, boost_bar_tiles, break_tiles,
                                                     countdown_tiles};

// Each font in use: the row it is drawn in, in Japanese and in every other language.
namespace {
struct FontChoice {
    int* handle;
    int japanese_row;
    int other_row;
};
}  // namespace
static const FontChoice font_choices[] = {
    {&font_large, FONT_ROW_LARGE, FONT_ROW_LARGE_LEGIBLE},
    {&font_small, FONT_ROW_SMALL, FONT_ROW_SMALL_LEGIBLE},
    {&font_banner, FONT_ROW_BANNER, FONT_ROW_BANNER},
    {&font_text, FONT_ROW_TEXT, FONT_ROW_TEXT_LEGIBLE},
    {&font_figures, FONT_ROW_FIGURES, FONT_ROW_FIGURES},
};

static int made_fonts[GAME_FONT_COUNT];  // the handle of each row of game_font_rows

static const char* const help_picture_paths[HELP_PAGE_COUNT] = {
    "explanation_graph1.png", "explanation_graph2.png",
    "explanation_graph3.png", "explanation_graph4.png",
    "explanation_graph5.png",
};

void load_play_images(void)
{
    for (int k = 0; k < TILE_SHEET_COUNT; k++) {
        const TileSheetLayout& sheet = TILE_SHEETS[k];
        i_load_divided_image(asset_path(sheet.file), sheet_tiles(k), sheet.columns, sheet.rows, sheet.w, sheet.h,
                             sheet_handles[k]);
    }
    boost_normal_image = i_load_image(asset_path("boost_normal.png"));
    cursor_image = i_load_image(asset_path("pointing.png"));
    back_image = i_load_image(asset_path("back.png"));
    color_red = i_rgb(255, 0, 0);
    color_white = i_rgb(255, 255, 255);
}

void forget_later_images(void)
{
    for (int k = 0; k < TILE_SHEET_COUNT; k++)
        for (int t = 0; t < sheet_tiles(k); t++)
            sheet_handles[k][t] = -1;
    boost_normal_image = cursor_image = back_image = help_plate_image = -1;
    for (int& picture : help_pictures)
        picture = -1;
}

void load_title_assets(void)
{
    title_image1 = i_load_image(asset_path("title_image1.png"));
    title_image2 = i_load_image(asset_path("title_image2.png"));
    title_back_image = i_load_image(asset_path("title_back.png"));
    for (int i = 0; i < GAME_FONT_COUNT; i++) {
        const GameFontRow& row = game_font_rows[i];
        made_fonts[i] = i_make_font(row.face, row.size, row.thickness, row.font_type);
    }
    use_fonts_for_language(1);
}

void use_fonts_for_language(int japanese)
{
    for (const FontChoice& choice : font_choices)
        *choice.handle = made_fonts[japanese ? choice.japanese_row : choice.other_row];
    i_use_default_font(japanese ? -1 : font_figures);
}

void load_help_assets(void)
{
    help_plate_image = i_load_image(asset_path("explanation_plate.png"));
    for (int p = 0; p < HELP_PAGE_COUNT; p++)
        help_pictures[p] = i_load_image_packed(asset_path(help_picture_paths[p]));
}
