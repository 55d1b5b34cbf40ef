// Fonts found with fontconfig and drawn with SDL_ttf; rendered strings kept in a bounded cache.
#include "platform/i_text.h"

#include "platform/i_video.h"
#include "platform/text_faces.h"

#include <SDL_ttf.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum { MADE_FONT_MAX = 16, FACES_PER_FONT = 2 };
enum { DEFAULT_FONT = -1, DEFAULT_CELL_HEIGHT = 16, DEFAULT_WEIGHT = 600, BOLD_WEIGHT = 600 };
enum { WEIGHT_LIGHTEST = 100, WEIGHT_HEAVIEST = 900 };
// Rendered text is cut at TEXT_PIXELS_WIDE, wider than any line the 640-pixel screen can show,
// so a long string costs bounded memory. The glyph mask keeps two empty pixels all round: one
// for the outline of an edged font, one more so the outline's neighbours can be looked at
// without a bounds check. Its height leaves room for glyphs of a stand-in face that reach
// below the cell.
enum {
    FONT_SIZE_MAX = 200,
    TEXT_PIXELS_WIDE = 2048,
    MASK_MARGIN = 2,
    MASK_WIDE = TEXT_PIXELS_WIDE + 2 * MASK_MARGIN,
    MASK_HIGH = 2 * FONT_SIZE_MAX + 2 * MASK_MARGIN,
};
enum { CACHE_ENTRIES = 256, CACHE_PIXEL_BUDGET = 2 * 1024 * 1024 };
static const unsigned OPAQUE = 0xFF000000u;
static const unsigned RGB_MASK = 0x00FFFFFFu;

// A font of the game: its own face, and the gothic after it for glyphs the face lacks.
namespace {
struct GameFont {
    int face_count;  // 0: the font could not be made and draws nothing
    int edged;
    int cell_height;
    int ascent;  // where every face's baseline sits, from the top of the cell
    TTF_Font* faces[FACES_PER_FONT];
};
}  // namespace

static int text_ready;  // SDL_ttf is up
static FaceFile gothic_file;
static int gothic_found;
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
static int rasterised_count;

// A stretch of the text that one face draws: bytes [start, end) of clean_text.
namespace {
struct TextRun {
    int face;
    int start;
    int end;
};
}  // namespace

static char clean_text[TEXT_FORMAT_MAX + 1];
static TextRun text_runs[TEXT_FORMAT_MAX];
static char run_text[TEXT_FORMAT_MAX + 1];
static char formatted_text[TEXT_FORMAT_MAX + 1];
static unsigned char text_mask[MASK_HIGH][MASK_WIDE];  // 1 = ink; all zero between uses

static int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// --- Faces and fonts ---

// Opens a face at the largest point size whose line height still fits in the cell.
static TTF_Font* open_fitted_face(const FaceFile* file, int cell_height, int weight)
{
    TTF_Font* face = TTF_OpenFontIndex(file->path, cell_height, file->index);
    if (!face)
        return nullptr;
    if (weight >= BOLD_WEIGHT && !file->heavy)
        TTF_SetFontStyle(face, TTF_STYLE_BOLD);
    TTF_SetFontHinting(face, TTF_HINTING_MONO);
    int best = 0;
    int low = 1;
    int high = 4 * cell_height;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (TTF_SetFontSize(face, middle) == 0 && TTF_FontHeight(face) <= cell_height) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (best == 0 || TTF_SetFontSize(face, best) != 0) {
        TTF_CloseFont(face);
        return nullptr;
    }
    return face;
}

static int same_file(const FaceFile* a, const FaceFile* b)
{
    return a->index == b->index && std::strcmp(a->path, b->path) == 0;
}

static int build_font(GameFont* font, const FaceFile* file, int cell_height, int weight, int edged)
{
    std::memset(font, 0, sizeof *font);
    TTF_Font* face = open_fitted_face(file, cell_height, weight);
    if (!face)
        return -1;
    font->edged = edged;
    font->cell_height = cell_height;
    font->ascent = TTF_FontAscent(face);
    font->faces[font->face_count++] = face;
    if (gothic_found && !same_file(file, &gothic_file)) {
        TTF_Font* stand_in = open_fitted_face(&gothic_file, cell_height, weight);
        if (stand_in)
            font->faces[font->face_count++] = stand_in;
    }
    return 0;
}

static void close_font(GameFont* font)
{
    for (int i = 0; i < font->face_count; i++)
        TTF_CloseFont(font->faces[i]);
    std::memset(font, 0, sizeof *font);
}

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

// --- Splitting a text into runs of one face ---

// Decodes one UTF-8 character; returns its length and stores its code point, or returns 1 and
// stores -1 for a byte that starts no valid character (stray, overlong, surrogate, cut short).
static int decode_utf8(const unsigned char* s, int* code)
{
    static const int minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    int length = s[0] < 0x80 ? 1 : (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3
               : (s[0] & 0xF8) == 0xF0 ? 4 : 0;
    *code = -1;
    if (length == 0)
        return 1;
    int value = length == 1 ? s[0] : s[0] & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        if ((s[i] & 0xC0) != 0x80)
            return 1;
        value = (value << 6) | (s[i] & 0x3F);
    }
    if (value < minimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 1;
    *code = value;
    return length;
}

// The first face of the font with a glyph for `code`, or -1 when none has one.
static int face_with_glyph(const GameFont* font, int code)
{
    for (int i = 0; i < font->face_count; i++)
        if (TTF_GlyphIsProvided32(font->faces[i], static_cast<Uint32>(code)))
            return i;
    return -1;
}

static int face_for_character(const GameFont* font, int code)
{
    int face = face_with_glyph(font, code);
    return face < 0 ? 0 : face;
}

// Copies the valid characters of the first `bytes` bytes into clean_text and splits them into
// runs that one face draws each. Returns the number of runs.
static int split_runs(const GameFont* font, const char* text, int bytes)
{
    const unsigned char* source = reinterpret_cast<const unsigned char*>(text);
    int kept = 0;
    int runs = 0;
    for (int at = 0; at < bytes;) {
        int code = -1;
        int length = decode_utf8(source + at, &code);
        if (code < 0 || at + length > bytes) {
            at++;
            continue;
        }
        int face = face_for_character(font, code);
        if (runs == 0 || text_runs[runs - 1].face != face)
            text_runs[runs++] = {face, kept, kept};
        std::memcpy(clean_text + kept, source + at, static_cast<size_t>(length));
        kept += length;
        text_runs[runs - 1].end = kept;
        at += length;
    }
    clean_text[kept] = '\0';
    return runs;
}

// Puts run `index` into run_text as a string of its own.
static const char* run_string(int index)
{
    const TextRun& run = text_runs[index];
    int bytes = run.end - run.start;
    std::memcpy(run_text, clean_text + run.start, static_cast<size_t>(bytes));
    run_text[bytes] = '\0';
    return run_text;
}

// Cuts run_text after its first `characters` characters.
static void keep_characters(int characters)
{
    int at = 0;
    for (int kept = 0; run_text[at] != '\0' && kept < characters; kept++) {
        at++;
        while ((run_text[at] & 0xC0) == 0x80)
            at++;
    }
    run_text[at] = '\0';
}

// --- Rasterising ---

// Marks the ink of a solid-rendered surface in text_mask at (left, top) of the text, clipped,
// and widens the dirty bounds to what it marked.
static void stamp_glyphs(const SDL_Surface* glyphs, int left, int top, int* dirty_w, int* dirty_h)
{
    if (glyphs->format->BytesPerPixel != 1)
        return;
    for (int y = 0; y < glyphs->h; y++) {
        int row = top + y + MASK_MARGIN;
        if (row < MASK_MARGIN || row >= MASK_HIGH - MASK_MARGIN)
            continue;
        const Uint8* source = static_cast<const Uint8*>(glyphs->pixels) + y * glyphs->pitch;
        for (int x = 0; x < glyphs->w; x++) {
            int column = left + x + MASK_MARGIN;
            if (!source[x] || column >= MASK_MARGIN + TEXT_PIXELS_WIDE)
                continue;
            text_mask[row][column] = 1;
            if (column + 1 > *dirty_w)
                *dirty_w = column + 1;
            if (row + 1 > *dirty_h)
                *dirty_h = row + 1;
        }
    }
}

// Renders the runs into text_mask. Sets the text's size (w wide, h high) and the part of the
// mask that holds ink (to be cleared after use).
static void rasterise_runs(const GameFont* font, int runs, int* w, int* h, int* dirty_w, int* dirty_h)
{
    static const SDL_Color white = {255, 255, 255, 255};
    int pen = 0;
    int high = font->cell_height;
    for (int i = 0; i < runs && pen < TEXT_PIXELS_WIDE; i++) {
        TTF_Font* face = font->faces[text_runs[i].face];
        run_string(i);
        int extent = 0;
        int fitting = 0;
        if (TTF_MeasureUTF8(face, run_text, TEXT_PIXELS_WIDE - pen, &extent, &fitting) != 0 || fitting <= 0)
            break;
        keep_characters(fitting);
        SDL_Surface* glyphs = TTF_RenderUTF8_Solid(face, run_text, white);
        if (!glyphs)
            continue;
        int top = font->ascent - TTF_FontAscent(face);
        stamp_glyphs(glyphs, pen, top, dirty_w, dirty_h);
        if (top + glyphs->h > high)
            high = top + glyphs->h;
        pen += glyphs->w;
        SDL_FreeSurface(glyphs);
    }
    *w = clamp(pen, 0, TEXT_PIXELS_WIDE);
    *h = clamp(high, 0, MASK_HIGH - 2 * MASK_MARGIN);
}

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
    int dirty_w = 0;
    int dirty_h = 0;
    rasterise_runs(font, split_runs(font, key.text, key.bytes), &w, &h, &dirty_w, &dirty_h);
    int border = font->edged && w > 0 ? 1 : 0;
    CachedText* entry = w > 0 ? file_entry(key, w + 2 * border, h + 2 * border, border) : file_entry(key, 0, 0, 0);
    if (entry && entry->w > 0)
        colour_mask(w, h, border, OPAQUE | static_cast<unsigned>(key.color),
                    OPAQUE | static_cast<unsigned>(key.edge_color), entry->pixels);
    clear_mask(dirty_w, dirty_h);
    if (entry)
        rasterised_count++;
    return entry;
}

static void draw_in_font(int x, int y, int color, int font_id, int edge_color, const char* text)
{
    const GameFont* font = font_for_handle(font_id);
    if (!i_drawing() || !font || font->face_count == 0 || !text)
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
    i_blit_argb(x - entry->border, y - entry->border, entry->w, entry->h, entry->pixels, entry->w);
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
    if (TTF_Init() != 0)
        return;
    text_ready = 1;
    gothic_found = find_gothic_face(DEFAULT_WEIGHT, &gothic_file) == 0;
    if (gothic_found)
        build_font(&default_font, &gothic_file, DEFAULT_CELL_HEIGHT, DEFAULT_WEIGHT, 0);
}

void i_text_shutdown(void)
{
    clear_cache();
    cache_clock = 0;
    rasterised_count = 0;
    for (int i = 0; i < made_font_count; i++)
        close_font(&made_fonts[i]);
    made_font_count = 0;
    default_stand_in = -1;
    close_font(&default_font);
    gothic_found = 0;
    if (text_ready)
        TTF_Quit();
    text_ready = 0;
}

int i_make_font(const char* face, int size, int thickness, int font_type)
{
    if (!text_ready || made_font_count >= MADE_FONT_MAX || size <= 0 || size > FONT_SIZE_MAX)
        return -1;
    int weight = clamp(thickness * 100, WEIGHT_LIGHTEST, WEIGHT_HEAVIEST);
    FaceFile file;
    if (find_named_face(face, weight, &file) != 0)
        return -1;
    if (build_font(&made_fonts[made_font_count], &file, size, weight, font_type == FONT_TYPE_EDGE) != 0)
        return -1;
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
    if (!game_font || game_font->face_count == 0 || !text)
        return 0;
    int runs = split_runs(game_font, text, static_cast<int>(strnlen(text, TEXT_FORMAT_MAX)));
    int width = 0;
    for (int i = 0; i < runs; i++) {
        int w = 0;
        int h = 0;
        if (TTF_SizeUTF8(game_font->faces[text_runs[i].face], run_string(i), &w, &h) == 0)
            width += w;
    }
    return width;
}

int i_text_height(int font)
{
    const GameFont* game_font = font_for_handle(font);
    return game_font && game_font->face_count > 0 ? game_font->cell_height : 0;
}

int i_text_missing_glyphs(int font, const char* text)
{
    const GameFont* game_font = font_for_handle(font);
    if (!game_font || game_font->face_count == 0 || !text)
        return 0;
    int missing = 0;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    while (*at) {
        int code = -1;
        at += decode_utf8(at, &code);
        missing += code >= 0 && face_with_glyph(game_font, code) < 0;
    }
    return missing;
}

void i_watch_text(TextWatcher watcher) { text_watcher = watcher; }

int i_text_rasterised(void) { return rasterised_count; }
