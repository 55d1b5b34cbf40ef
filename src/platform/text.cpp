// Text drawn from the glyph atlas made at build time; rendered strings kept in a bounded cache.
#include "platform/i_text.h"

#include "platform/draw_internal.h"
#include "platform/glyph_atlas.h"
#include "platform/i_video.h"
#include "platform/text_layout.h"
#include "platform/utf8.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { MADE_FONT_MAX = 16 };
enum { DEFAULT_FONT = -1 };
enum { CACHE_ENTRIES = 256, CACHE_PIXEL_BUDGET = 2 * 1024 * 1024 };
static const unsigned OPAQUE = 0xFF000000u;
static const unsigned RGB_MASK = 0x00FFFFFFu;

// A font of the game: its glyphs in the atlas, and whether it is drawn with an outline.
namespace {
struct GameFont {
    GlyphSource glyphs;  // glyphs.font is nullptr: the font could not be made and draws nothing
    int edged;
};
}  // namespace

static int text_ready;  // i_text_init has run
static GameFont default_font;
static GameFont made_fonts[MADE_FONT_MAX];
static int made_font_count;
static int default_stand_in = -1;  // a made font the default font draws with, or -1 for the gothic
static TextWatcher text_watcher;    // set by tests

// A string rendered once in one font and colour pair, kept for the frames that draw it again.
namespace {
struct CachedText {
    int in_use;
    std::uint64_t hash;
    int font;
    int color;
    int edge_color;
    int text_bytes;
    int w;
    int h;
    int border;  // 1 when the pixels start one pixel left of and above the text (its outline)
    std::uint64_t last_used;
    void* block;       // one allocation: the pixels, then the text they show
    unsigned* pixels;  // 0xAARRGGBB, w x h
    char* text;
    unsigned long long stamp;  // new for every string filed, so the renderer knows a block by it
};
}  // namespace

// What a cached string is found by.
namespace {
struct TextKey {
    std::uint64_t hash;
    int font;
    int color;
    int edge_color;
    const char* text;
    int bytes;
};
}  // namespace

static CachedText cache[CACHE_ENTRIES];
static long cache_pixels;  // pixels held by all entries together, kept under the budget
static std::uint64_t cache_clock;
static unsigned long long text_stamp;  // the stamp of the string filed last
static int rasterised_count;

static char formatted_text[TEXT_FORMAT_MAX + 1];
static unsigned char text_mask[MASK_HIGH][MASK_WIDE];  // 1 = ink; all zero between uses

static int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// --- Fonts ---

static const GameFont* font_for_handle(int font)
{
    if (font == DEFAULT_FONT && default_stand_in >= 0)
        return &made_fonts[default_stand_in];
    if (font == DEFAULT_FONT)
        return &default_font;
    if (font < 0 || font >= made_font_count)
        return nullptr;
    return &made_fonts[font];
}

static GameFont atlas_font(const AtlasFont* font, int edged)
{
    return {{font, glyph_atlas_glyphs, glyph_atlas_kernings, glyph_atlas_bits}, edged};
}

// The atlas's font for a face, size and weight. A face the atlas was not built for is drawn by
// the first made font of the same size and weight (the game's own fonts come first: the brush
// face, which also stands in at build time for a face that is not installed).
static const AtlasFont* find_atlas_font(const char* face, int size, int weight)
{
    const AtlasFont* stand_in = nullptr;
    for (int i = 1; i < glyph_atlas_font_count; i++) {
        const AtlasFont* font = &glyph_atlas_fonts[i];
        if (font->size != size || font->weight != weight)
            continue;
        if (std::strcmp(font->face, face) == 0)
            return font;
        if (!stand_in)
            stand_in = font;
    }
    return stand_in;
}

// --- Rasterising ---

static int ink_around(int row, int column)
{
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (text_mask[row + dy][column + dx])
                return 1;
    return 0;
}

// Colours the mask into `out` ((w + 2 border) x (h + 2 border) pixels): ink in the text colour,
// with a border the one-pixel outline around the ink in the edge colour, the rest transparent.
static void colour_mask(int w, int h, int border, unsigned ink, unsigned edge, unsigned* out)
{
    int out_w = w + 2 * border;
    int out_h = h + 2 * border;
    for (int y = 0; y < out_h; y++) {
        int row = y + MASK_MARGIN - border;
        for (int x = 0; x < out_w; x++) {
            int column = x + MASK_MARGIN - border;
            unsigned pixel = 0;
            if (text_mask[row][column])
                pixel = ink;
            else if (border && ink_around(row, column))
                pixel = edge;
            out[y * out_w + x] = pixel;
        }
    }
}

static void clear_mask(int dirty_w, int dirty_h)
{
    for (int row = 0; row < dirty_h; row++)
        std::memset(text_mask[row], 0, static_cast<size_t>(dirty_w));
}

// --- The cache of rendered strings ---

// FNV-1a over the text, then the font and both colours folded in.
static TextKey text_key(int font, int color, int edge_color, const char* text, int bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (int i = 0; i < bytes; i++)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    std::uint64_t salt = (static_cast<std::uint64_t>(static_cast<unsigned>(font)) << 48)
                       ^ (static_cast<std::uint64_t>(color) << 24) ^ static_cast<std::uint64_t>(edge_color);
    return {(hash ^ salt) * 1099511628211ull, font, color, edge_color, text, bytes};
}

static CachedText* find_cached(const TextKey& key)
{
    for (CachedText& entry : cache) {
        if (entry.in_use && entry.hash == key.hash && entry.font == key.font && entry.color == key.color
            && entry.edge_color == key.edge_color && entry.text_bytes == key.bytes
            && std::memcmp(entry.text, key.text, static_cast<size_t>(key.bytes)) == 0)
            return &entry;
    }
    return nullptr;
}

static void release_entry(CachedText* entry)
{
    paint_draws_now();  // a pending draw may show this block
    std::free(entry->block);
    cache_pixels -= static_cast<long>(entry->w) * entry->h;
    std::memset(entry, 0, sizeof *entry);
}

static CachedText* least_recent_entry(void)
{
    CachedText* oldest = nullptr;
    for (CachedText& entry : cache)
        if (entry.in_use && (!oldest || entry.last_used < oldest->last_used))
            oldest = &entry;
    return oldest;
}

// An empty entry, after evicting the least recently drawn strings until `pixels` more fit
// under the budget and a slot is free.
static CachedText* make_room(long pixels)
{
    while (cache_pixels + pixels > CACHE_PIXEL_BUDGET) {
        CachedText* oldest = least_recent_entry();
        if (!oldest)
            break;
        release_entry(oldest);
    }
    for (CachedText& entry : cache)
        if (!entry.in_use)
            return &entry;
    CachedText* oldest = least_recent_entry();
    release_entry(oldest);
    return oldest;
}

static void clear_cache(void)
{
    for (CachedText& entry : cache)
        if (entry.in_use)
            release_entry(&entry);
    cache_pixels = 0;
}

// Files a string of w x h pixels (left for the caller to fill) under its key, evicting what
// has to go. Returns the entry, or nullptr when memory ran out.
static CachedText* file_entry(const TextKey& key, int w, int h, int border)
{
    long pixels = static_cast<long>(w) * h;
    CachedText* entry = make_room(pixels);
    void* block = std::malloc(static_cast<size_t>(pixels) * sizeof(unsigned) + static_cast<size_t>(key.bytes) + 1);
    if (!block)
        return nullptr;
    *entry = {};
    entry->in_use = 1;
    entry->hash = key.hash;
    entry->font = key.font;
    entry->color = key.color;
    entry->edge_color = key.edge_color;
    entry->text_bytes = key.bytes;
    entry->w = w;
    entry->h = h;
    entry->border = border;
    entry->block = block;
    entry->pixels = static_cast<unsigned*>(block);
    entry->stamp = ++text_stamp;
    entry->text = reinterpret_cast<char*>(entry->pixels + pixels);
    std::memcpy(entry->text, key.text, static_cast<size_t>(key.bytes));
    entry->text[key.bytes] = '\0';
    cache_pixels += pixels;
    return entry;
}

// Renders a string that is not in the cache yet and files it there (an empty string too, so
// it is not laid out again). Returns the entry, or nullptr when memory ran out.
static CachedText* rasterise_text(const GameFont* font, const TextKey& key)
{
    int w = 0;
    int h = 0;
    TextMask mask = {text_mask, 0, 0};
    stamp_text(font->glyphs, key.text, key.bytes, &mask, &w, &h);
    int border = font->edged && w > 0 ? 1 : 0;
    CachedText* entry = w > 0 ? file_entry(key, w + 2 * border, h + 2 * border, border) : file_entry(key, 0, 0, 0);
    if (entry && entry->w > 0)
        colour_mask(w, h, border, OPAQUE | static_cast<unsigned>(key.color),
                    OPAQUE | static_cast<unsigned>(key.edge_color), entry->pixels);
    clear_mask(mask.dirty_w, mask.dirty_h);
    if (entry)
        rasterised_count++;
    return entry;
}

static void draw_in_font(int x, int y, int color, int font_id, int edge_color, const char* text)
{
    const GameFont* font = font_for_handle(font_id);
    if (!i_drawing() || !font || !font->glyphs.font || !text)
        return;
    if (text_watcher)
        text_watcher(x, y, font_id, text);
    int bytes = static_cast<int>(strnlen(text, TEXT_FORMAT_MAX));
    color = static_cast<int>(static_cast<unsigned>(color) & RGB_MASK);
    edge_color = font->edged ? static_cast<int>(static_cast<unsigned>(edge_color) & RGB_MASK) : 0;
    TextKey key = text_key(font_id, color, edge_color, text, bytes);
    CachedText* entry = find_cached(key);
    if (!entry)
        entry = rasterise_text(font, key);
    if (!entry || entry->w == 0)
        return;
    entry->last_used = ++cache_clock;
    blit_text_block(x - entry->border, y - entry->border, entry->w, entry->h, entry->pixels, entry->stamp);
}

// Formats into formatted_text, cut safely at TEXT_FORMAT_MAX characters.
static const char* format_text(const char* format, va_list args)
{
    if (!format || std::vsnprintf(formatted_text, sizeof formatted_text, format, args) < 0)
        formatted_text[0] = '\0';
    return formatted_text;
}

// --- The interface ---

void i_text_init(void)
{
    i_text_shutdown();
    text_ready = 1;
    if (glyph_atlas_font_count > 0)
        default_font = atlas_font(&glyph_atlas_fonts[0], 0);
}

void i_text_shutdown(void)
{
    clear_cache();
    cache_clock = 0;
    rasterised_count = 0;
    std::memset(made_fonts, 0, sizeof made_fonts);
    made_font_count = 0;
    default_stand_in = -1;
    default_font = {};
    text_ready = 0;
}

int i_make_font(const char* face, int size, int thickness, int font_type)
{
    if (!text_ready || !face || made_font_count >= MADE_FONT_MAX || size <= 0 || size > FONT_SIZE_MAX)
        return -1;
    const AtlasFont* font = find_atlas_font(face, size, clamp(thickness * 100, WEIGHT_LIGHTEST, WEIGHT_HEAVIEST));
    if (!font)
        return -1;
    made_fonts[made_font_count] = atlas_font(font, font_type == FONT_TYPE_EDGE);
    return made_font_count++;
}

void i_use_default_font(int font)
{
    int stand_in = font >= 0 && font < made_font_count ? font : -1;
    if (stand_in != default_stand_in)
        clear_cache();  // what the default font drew before is in the other face
    default_stand_in = stand_in;
}

void i_draw_text(int x, int y, int color, const char* text) { draw_in_font(x, y, color, DEFAULT_FONT, 0, text); }

void i_draw_textf(int x, int y, int color, const char* format, ...)
{
    if (!i_drawing())
        return;
    va_list args;
    va_start(args, format);
    const char* text = format_text(format, args);
    va_end(args);
    draw_in_font(x, y, color, DEFAULT_FONT, 0, text);
}

void i_draw_font_text(int x, int y, int color, int font, int edge_color, const char* text)
{
    if (font == DEFAULT_FONT)
        return;
    draw_in_font(x, y, color, font, edge_color, text);
}

void i_draw_font_textf(int x, int y, int color, int font, int edge_color, const char* format, ...)
{
    if (!i_drawing() || font == DEFAULT_FONT)
        return;
    va_list args;
    va_start(args, format);
    const char* text = format_text(format, args);
    va_end(args);
    draw_in_font(x, y, color, font, edge_color, text);
}

int i_text_width(int font, const char* text)
{
    const GameFont* game_font = font_for_handle(font);
    if (!game_font || !game_font->glyphs.font || !text)
        return 0;
    return measure_text(game_font->glyphs, text, static_cast<int>(strnlen(text, TEXT_FORMAT_MAX)));
}

int i_text_height(int font)
{
    const GameFont* game_font = font_for_handle(font);
    return game_font && game_font->glyphs.font ? game_font->glyphs.font->size : 0;
}

int i_text_missing_glyphs(int font, const char* text)
{
    const GameFont* game_font = font_for_handle(font);
    if (!game_font || !game_font->glyphs.font || !text)
        return 0;
    int missing = 0;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    while (*at) {
        int code = -1;
        at += decode_utf8(at, &code);
        missing += code >= 0 && !find_glyph(game_font->glyphs, code);
    }
    return missing;
}

void i_watch_text(TextWatcher watcher) { text_watcher = watcher; }

int i_text_rasterised(void) { return rasterised_count; }
