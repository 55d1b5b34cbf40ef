// Every image, tile set, font and colour the game draws with, made once at start-up.
#pragma once

enum {
    PIECE_TILE_COUNT = 144,    // 9 colours x 16 link masks
    EFFECT_TILE_COUNT = 9,     // one glow per colour
    BOOST_BAR_TILE_COUNT = 40, // gauge stripes during BOOST
    BREAK_TILE_COUNT = 54,     // 9 colours x 6 break stages
    COUNTDOWN_TILE_COUNT = 3,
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

// Called by start-up before game_start: the folder that holds Vireel_Data ("" or nullptr: the
// working folder, the default). Every picture and sound is read from there.
void set_asset_folder(const char* folder);

// Called by the loaders of pictures and sounds: a path under Vireel_Data ("Vireel_Data/back.png")
// inside the asset folder; valid until the next call.
const char* asset_path(const char* path);

// Called by game_start, in this order, once, after the platform has started.
void load_play_images(void);
void load_title_assets(void);
void load_help_assets(void);

// Called by use_language: the fonts above, and the platform's default font, in the faces of
// Japanese (the brush everywhere) or of every other language (a legible face but for the banner).
void use_fonts_for_language(int japanese);
