// Checks the committed pictures of the asset folder and the window icon: sizes, opacity, tile layout.
#include "platform/i_video.h"
#include "platform/install_dirs.h"
#include "platform/png.h"
#include "screens/assets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned> px;  // 0xAARRGGBB row by row

    unsigned at(int x, int y) const { return px[y * w + x]; }
    int alpha(int x, int y) const { return at(x, y) >> 24; }
};

// Decodes FOLDER/NAME of the repository (the asset folder by default); an empty picture when it cannot.
Picture load(const std::string& name, const char* folder = ASSET_FOLDER_NAME)
{
    Picture p;
    unsigned* argb = nullptr;
    std::string path = std::string(VIREEL_SOURCE_DIR) + "/" + folder + "/" + name;
    if (read_png_argb(path.c_str(), &p.w, &p.h, &argb) != 0)
        return Picture{};
    p.px.assign(argb, argb + p.w * p.h);
    std::free(argb);
    return p;
}

const int TILE = TILE_SHEETS[SHEET_PIECE].w, COLOURS = TILE_SHEETS[SHEET_PIECE].columns, MASKS = TILE_SHEETS[SHEET_PIECE].rows;

struct Sized {
    const char* name;
    int w, h;
};

// The pictures besides the tile sheets, whose sizes follow from TILE_SHEETS.
const Sized FILES[] = {
    {"boost_normal.png", 10, 480},
    {"pointing.png", 84, 84},
    {"back.png", 640, 480},
    {"title_image1.png", 400, 300},
    {"title_image2.png", 400, 160},
    {"title_back.png", 640, 480},
    {"explanation_plate.png", 640, 150},
    {"explanation_graph1.png", 640, 480},
    {"explanation_graph2.png", 640, 480},
    {"explanation_graph3.png", 640, 480},
    {"explanation_graph4.png", 640, 480},
    {"explanation_graph5.png", 640, 480},
};

// Each file decodes at its size, both here and through the game's own image loader; a tile sheet
// is exactly its columns x rows of tiles, as the loader cuts it.
TEST(Assets, EveryFileDecodesAtItsSize)
{
    i_video_init();
    std::vector<Sized> files(std::begin(FILES), std::end(FILES));
    for (const TileSheetLayout& sheet : TILE_SHEETS)
        files.push_back({sheet.file, sheet.columns * sheet.w, sheet.rows * sheet.h});
    for (const Sized& f : files) {
        Picture p = load(f.name);
        EXPECT_EQ(p.w, f.w) << f.name;
        EXPECT_EQ(p.h, f.h) << f.name;
        std::string path = std::string(VIREEL_SOURCE_DIR) + "/" + ASSET_FOLDER_NAME + "/" + f.name;
        int handle = i_load_image(path.c_str()), w = 0, h = 0;
        ASSERT_GE(handle, 0) << f.name;
        EXPECT_EQ(i_image_size(handle, &w, &h), 0) << f.name;
        EXPECT_EQ(w, f.w) << f.name;
        EXPECT_EQ(h, f.h) << f.name;
    }
    i_video_shutdown();
}

// Backdrops, the help pictures, the title card and the gauge pictures are drawn as opaque
// rectangles: a clear pixel there would show as black.
TEST(Assets, PicturesDrawnOpaqueHaveNoClearPixels)
{
    const char* opaque[] = {"back.png", "title_back.png", "boost.png", "boost_normal.png", "title_image1.png",
                            "explanation_graph1.png", "explanation_graph2.png", "explanation_graph3.png",
                            "explanation_graph4.png", "explanation_graph5.png"};
    for (const char* name : opaque) {
        Picture p = load(name);
        ASSERT_FALSE(p.px.empty()) << name;
        int clear = 0;
        for (unsigned v : p.px)
            clear += (v >> 24) != 255;
        EXPECT_EQ(clear, 0) << name;
    }
}

// Sprites sit on the field and the title: their surround is clear and their middle is not.
TEST(Assets, SpritesHaveClearSurroundAndVisibleMiddle)
{
    struct Sprite {
        const char* name;
        int x0, y0, w, h;  // one tile of the sheet
        bool middle_shows;
    };
    const Sprite sprites[] = {
        {"piece.png", 0, 0, 40, 40, true},          {"piece.png", 320, 0, 40, 40, true},
        {"break_effect.png", 0, 0, 40, 40, true},   {"effect.png", 0, 0, 45, 15, true},
        {"effect.png", 360, 0, 45, 15, true},       {"countdown.png", 0, 0, 80, 100, true},
        {"countdown.png", 160, 0, 80, 100, true},   {"title_image2.png", 0, 0, 400, 160, true},
        {"pointing.png", 0, 0, 84, 84, true},
    };
    for (const Sprite& s : sprites) {
        Picture p = load(s.name);
        ASSERT_FALSE(p.px.empty()) << s.name;
        int right = s.x0 + s.w - 1, bottom = s.y0 + s.h - 1;
        EXPECT_EQ(p.alpha(s.x0, s.y0), 0) << s.name << " tile at " << s.x0;
        EXPECT_EQ(p.alpha(right, s.y0), 0) << s.name << " tile at " << s.x0;
        EXPECT_EQ(p.alpha(s.x0, bottom), 0) << s.name << " tile at " << s.x0;
        EXPECT_EQ(p.alpha(right, bottom), 0) << s.name << " tile at " << s.x0;
        int opaque = 0;
        for (int y = s.y0; y <= bottom; y++)
            for (int x = s.x0; x <= right; x++)
                opaque += p.alpha(x, y) > 128;
        EXPECT_GT(opaque, s.w * s.h / 20) << s.name << " tile at " << s.x0 << " shows almost nothing";
    }
    // The glow is scaled up to 3.2 times: any alpha on its border would show as a hard edge.
    Picture glow = load("effect.png");
    for (int x = 0; x < glow.w; x++) {
        EXPECT_EQ(glow.alpha(x, 0), 0) << x;
        EXPECT_EQ(glow.alpha(x, glow.h - 1), 0) << x;
    }
    // The cursor must not hide the four pieces it frames.
    Picture cursor = load("pointing.png");
    const int cell_middles[][2] = {{22, 22}, {62, 22}, {22, 62}, {62, 62}};
    for (const auto& m : cell_middles)
        EXPECT_EQ(cursor.alpha(m[0], m[1]), 0) << m[0] << "," << m[1];
}

// Tile = colour + 9 x mask, mask bits 1 up, 2 right, 4 below, 8 left: a linked side runs solid to
// the tile edge (to meet the neighbour), an unlinked side leaves a clear gap.
TEST(Assets, PieceTilesReachTheEdgeExactlyOnLinkedSides)
{
    Picture p = load("piece.png");
    ASSERT_EQ(p.w, COLOURS * TILE);
    struct Side {
        int bit, x, y;  // the middle pixel of that edge within a tile
    };
    const Side sides[] = {{1, 20, 0}, {2, 39, 20}, {4, 20, 39}, {8, 0, 20}};
    for (int mask = 0; mask < MASKS; mask++)
        for (int colour = 0; colour < COLOURS; colour++)
            for (const Side& s : sides) {
                int a = p.alpha(colour * TILE + s.x, mask * TILE + s.y);
                EXPECT_EQ(a, (mask & s.bit) ? 255 : 0) << "colour " << colour << " mask " << mask << " side " << s.bit;
            }
}

// The body colour of a tile, read beside its symbol, where every link mask has solid body.
int body_channel(const Picture& p, int colour, int mask, int shift)
{
    return (p.at(colour * TILE + 6, mask * TILE + 20) >> shift) & 255;
}

TEST(Assets, PieceColoursAreFarApartInEveryLinkRow)
{
    Picture p = load("piece.png");
    ASSERT_EQ(p.h, MASKS * TILE);
    for (int mask = 0; mask < MASKS; mask++)
        for (int a = 0; a < COLOURS; a++)
            for (int b = a + 1; b < COLOURS; b++) {
                int diff = 0;
                for (int shift : {16, 8, 0})
                    diff += std::abs(body_channel(p, a, mask, shift) - body_channel(p, b, mask, shift));
                EXPECT_GT(diff, 80) << "colours " << a << " and " << b << " in mask row " << mask;
            }
}

// The stripes repeat every 40 rows (8 strips) and the sheet is 200 rows, so strip k and strip
// k + 8 are the same pixels. Then strip 39 followed by strip 0 is exactly strip 31 followed by
// strip 32: the column the gauge draws wraps without a seam.
TEST(Assets, BoostStripesRepeatEveryEightStripsSoTheWrapIsSeamless)
{
    Picture p = load("boost.png");
    ASSERT_EQ(p.w, 10);
    ASSERT_EQ(p.h, 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(p.at(x, y), p.at(x, (y + 40) % 200)) << "row " << y << " column " << x;
    // And within one period there is a pattern to see move.
    int differing_rows = 0;
    for (int y = 1; y < 40; y++)
        differing_rows += p.at(5, y) != p.at(5, 0);
    EXPECT_GT(differing_rows, 20);
}

// Stage 0 is the cracked piece, later stages fly apart and fade: each shows less than the last.
TEST(Assets, BreakStagesFadeFromStageToStage)
{
    Picture p = load("break_effect.png");
    ASSERT_EQ(p.h, BREAK_STAGES * TILE);
    for (int colour = 0; colour < COLOURS; colour++) {
        long previous = -1;
        for (int stage = 0; stage < 6; stage++) {
            long cover = 0;
            for (int y = stage * TILE; y < (stage + 1) * TILE; y++)
                for (int x = colour * TILE; x < (colour + 1) * TILE; x++)
                    cover += p.alpha(x, y);
            if (previous >= 0) {
                EXPECT_LT(cover, previous) << "colour " << colour << " stage " << stage;
            }
            previous = cover;
        }
    }
}

const unsigned ICON[] = {
#include "platform/sdl/icon_pixels.inc"
};
static_assert(sizeof ICON / sizeof ICON[0] == 32 * 32, "the icon is 32 x 32 pixels");

TEST(Assets, IconShowsSomething)
{
    int solid = 0, colours_seen = 0;
    unsigned first = 0;
    for (unsigned v : ICON) {
        if ((v >> 24) != 255)
            continue;
        solid++;
        if (!first)
            first = v;
        else if (v != first)
            colours_seen = 1;
    }
    EXPECT_GT(solid, 32 * 32 / 2);
    EXPECT_EQ(colours_seen, 1);
}

// The desktop's icons are drawn by the same generator: each the size its name says, rounded
// (clear corners, where the cursor's brackets leave room: from 32 up), solid in the middle,
// and the 32 x 32 one the very window icon.
TEST(Assets, DesktopIconsMatchTheWindowIcon)
{
    for (int size : {16, 32, 48, 64, 128, 256}) {
        std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
        Picture icon = load(name, "dist/icons");
        ASSERT_EQ(icon.w, size) << name;
        ASSERT_EQ(icon.h, size) << name;
        if (size >= 32) {
            EXPECT_EQ(icon.alpha(0, 0), 0) << name;
            EXPECT_EQ(icon.alpha(size - 1, size - 1), 0) << name;
        }
        EXPECT_EQ(icon.alpha(size / 4, size / 4), 255) << name;
        if (size == 32) {
            EXPECT_EQ(icon.px, std::vector<unsigned>(ICON, ICON + 32 * 32));
        }
    }
}

}  // namespace
