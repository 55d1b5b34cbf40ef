// Builds the glyph atlas the game draws its text from: gathers every character of every string
// the game can draw, rasterises it with SDL_ttf in every font the game makes, checks that drawing
// from the atlas gives the rasteriser's own pixels, and writes the tables as C++ source.
//
// usage: make_glyph_atlas --out FILE.cpp [--characters UTF8] [--po FILE.po]... SOURCE...
//   SOURCE      C++ files whose string literals the game may draw
//   --po        translations: every msgstr may be drawn
//   --characters characters to add whatever the sources say
// Fails (exit status 1) when a character has no glyph in any face, or when a string drawn from
// the atlas differs from the same string rendered whole; exit status 2 for a bad command line.
#include "platform/glyph_atlas.h"
#include "platform/text_faces.h"
#include "platform/text_layout.h"
#include "platform/utf8.h"
#include "screens/font_table.h"

#include <SDL_ttf.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

enum { BOLD_WEIGHT = 600 };

// A string the game may draw, and where it was found (for the messages).
struct GameString {
    std::string text;
    std::string where;
};

// --- Gathering the strings ---

static std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_glyph_atlas: cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

static void append_utf8(std::string* out, unsigned code)
{
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (code >> 18));
        *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

static int hex_value(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Reads a quoted literal's body from text[*at] (just after the opening quote) up to the closing
// `quote`, escapes resolved as C++ and gettext resolve them. Leaves *at after the closing quote.
static std::string read_quoted(const std::string& text, size_t* at, char quote)
{
    std::string out;
    size_t i = *at;
    while (i < text.size() && text[i] != quote && text[i] != '\n') {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        char e = text[i + 1];
        i += 2;
        static const std::map<char, char> simple = {{'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'a', '\a'}, {'b', '\b'},
                                                     {'f', '\f'}, {'v', '\v'}, {'0', '\0'}};
        if (e == 'x') {
            unsigned value = 0;
            while (i < text.size() && hex_value(text[i]) >= 0)
                value = value * 16 + static_cast<unsigned>(hex_value(text[i++]));
            out += static_cast<char>(value & 0xFF);
        } else if (e == 'u' || e == 'U') {
            unsigned value = 0;
            for (int n = 0; n < (e == 'u' ? 4 : 8) && i < text.size() && hex_value(text[i]) >= 0; n++)
                value = value * 16 + static_cast<unsigned>(hex_value(text[i++]));
            append_utf8(&out, value);
        } else if (e >= '0' && e <= '7') {
            unsigned value = static_cast<unsigned>(e - '0');
            for (int n = 0; n < 2 && i < text.size() && text[i] >= '0' && text[i] <= '7'; n++)
                value = value * 8 + static_cast<unsigned>(text[i++] - '0');
            out += static_cast<char>(value & 0xFF);
        } else {
            auto found = simple.find(e);
            out += found != simple.end() ? found->second : e;
        }
    }
    *at = i < text.size() ? i + 1 : i;
    return out;
}

// Every string literal of a C++ file, comments and character literals passed over.
static void gather_cpp_strings(const std::string& path, std::vector<GameString>* strings)
{
    std::string text = read_file(path);
    int line = 1;
    for (size_t at = 0; at < text.size();) {
        char c = text[at];
        if (c == '\n') {
            line++;
            at++;
        } else if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
        } else if (text.compare(at, 2, "/*") == 0) {
            size_t end = text.find("*/", at + 2);
            end = end == std::string::npos ? text.size() : end + 2;
            line += static_cast<int>(std::count(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end), '\n'));
            at = end;
        } else if (c == '\'' && (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])))) {
            at++;
            read_quoted(text, &at, '\'');
        } else if (c == '"') {
            at++;
            strings->push_back({read_quoted(text, &at, '"'), path + ":" + std::to_string(line)});
        } else {
            at++;
        }
        if (at == std::string::npos)
            break;
    }
}

// Every translation of a gettext catalogue: msgstr and msgstr[n] with their continuation lines.
static void gather_po_strings(const std::string& path, std::vector<GameString>* strings)
{
    std::istringstream lines(read_file(path));
    std::string line;
    int number = 0;
    GameString* current = nullptr;
    while (std::getline(lines, line)) {
        number++;
        size_t quote = line.find('"');
        bool starts_msgstr = line.rfind("msgstr", 0) == 0;
        if (starts_msgstr) {
            strings->push_back({"", path + ":" + std::to_string(number)});
            current = &strings->back();
        } else if (line.empty() || line[0] != '"') {
            current = nullptr;
        }
        if (current && quote != std::string::npos) {
            size_t at = quote + 1;
            current->text += read_quoted(line, &at, '"');
        }
    }
}

// The code points of a UTF-8 string (bytes that start no valid character passed over).
static std::vector<int> code_points(const std::string& text)
{
    std::vector<int> codes;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.c_str());
    for (size_t at = 0; at < text.size();) {
        int code = -1;
        int length = decode_utf8(s + at, &code);
        if (code >= 0 && at + static_cast<size_t>(length) <= text.size())
            codes.push_back(code);
        at += code >= 0 ? static_cast<size_t>(length) : 1;
    }
    return codes;
}

// Control characters are never drawn.
static bool drawable(int code) { return code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0); }

// --- Fonts as SDL_ttf makes them ---

// A font setting and the faces SDL_ttf draws it with: its own face, then the gothic; each
// face's file and the point size it is opened at.
struct TtfFont {
    AtlasFont row;
    TTF_Font* faces[ATLAS_FACES_PER_FONT];
    FaceFile files[ATLAS_FACES_PER_FONT];
    int point_sizes[ATLAS_FACES_PER_FONT];
};

// Opens a face at the largest point size whose line height still fits in the cell, and tells
// that size.
static TTF_Font* open_fitted_face(const FaceFile* file, int cell_height, int weight, int* point_size)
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
    *point_size = best;
    return face;
}

static bool same_file(const FaceFile& a, const FaceFile& b) { return a.index == b.index && std::strcmp(a.path, b.path) == 0; }

// Opens a font's own face and, when it is another file, the gothic after it.
static bool open_font(const char* face, const FaceFile& file, const FaceFile& gothic, int size, int weight, TtfFont* out)
{
    *out = {};
    out->row.face = face;
    out->row.size = size;
    out->row.weight = weight;
    const FaceFile* files[ATLAS_FACES_PER_FONT] = {&file, same_file(file, gothic) ? nullptr : &gothic};
    for (const FaceFile* f : files) {
        if (!f)
            continue;
        int point_size = 0;
        TTF_Font* opened = open_fitted_face(f, size, weight, &point_size);
        if (!opened) {
            if (out->row.face_count == 0)
                return false;
            continue;
        }
        out->row.faces[out->row.face_count] = {TTF_FontAscent(opened), TTF_FontHeight(opened)};
        out->files[out->row.face_count] = *f;
        out->point_sizes[out->row.face_count] = point_size;
        out->faces[out->row.face_count++] = opened;
    }
    out->row.ascent = out->row.faces[0].ascent;
    return true;
}

// The default font, then one font for each row of the game's font table; the gothic found for
// the default font stands in for what every other face lacks.
static std::vector<TtfFont> open_fonts(void)
{
    std::vector<TtfFont> fonts;
    FaceFile gothic;
    if (find_gothic_face(DEFAULT_WEIGHT, &gothic) != 0) {
        std::fprintf(stderr, "make_glyph_atlas: no font face installed (fonts-ipafont-gothic)\n");
        std::exit(1);
    }
    TtfFont font;
    if (!open_font("", gothic, gothic, DEFAULT_CELL_HEIGHT, DEFAULT_WEIGHT, &font)) {
        std::fprintf(stderr, "make_glyph_atlas: cannot open %s\n", gothic.path);
        std::exit(1);
    }
    fonts.push_back(font);
    for (const GameFontRow& row : game_font_rows) {
        int weight = std::clamp(row.thickness * 100, static_cast<int>(WEIGHT_LIGHTEST), static_cast<int>(WEIGHT_HEAVIEST));
        FaceFile own;
        if (find_named_face(row.face, weight, &own) != 0 || !open_font(row.face, own, gothic, row.size, weight, &font)) {
            std::fprintf(stderr, "make_glyph_atlas: no face for %s %d px\n", row.face, row.size);
            std::exit(1);
        }
        fonts.push_back(font);
    }
    return fonts;
}

static std::string utf8_of(int code)
{
    std::string text;
    append_utf8(&text, static_cast<unsigned>(code));
    return text;
}

static int ttf_width(TTF_Font* face, const std::string& text)
{
    int w = 0;
    int h = 0;
    return TTF_SizeUTF8(face, text.c_str(), &w, &h) == 0 ? w : 0;
}

// --- Rasterising the glyphs ---

// The atlas as it is built.
struct Atlas {
    std::vector<AtlasFont> fonts;
    std::vector<AtlasGlyph> glyphs;
    std::vector<AtlasKerning> kernings;
    std::vector<unsigned char> bits;
};

// One glyph as SDL_ttf draws it alone: its box from the glyph metrics, its pen step as the
// width two of it add over one, and its ink cut from the rendered surface. The surface starts
// at the pen, moved left and up by whatever of the box lies left of the pen or above the cell.
static AtlasGlyph rasterise_glyph(TTF_Font* face, int face_index, int code, std::vector<unsigned char>* bits)
{
    AtlasGlyph glyph = {};
    glyph.code = code;
    glyph.face = static_cast<short>(face_index);
    int min_x = 0, max_x = 0, min_y = 0, max_y = 0, advance = 0;
    TTF_GlyphMetrics32(face, static_cast<Uint32>(code), &min_x, &max_x, &min_y, &max_y, &advance);
    std::string one = utf8_of(code);
    glyph.advance = static_cast<short>(ttf_width(face, one + one) - ttf_width(face, one));
    glyph.box_left = static_cast<short>(min_x);
    glyph.box_right = static_cast<short>(max_x);
    glyph.box_top = static_cast<short>(TTF_FontAscent(face) - max_y);
    glyph.box_bottom = static_cast<short>(TTF_FontAscent(face) - min_y);
    glyph.bits = static_cast<int>(bits->size());
    static const SDL_Color white = {255, 255, 255, 255};
    SDL_Surface* surface = TTF_RenderUTF8_Solid(face, one.c_str(), white);
    if (!surface)
        return glyph;
    auto ink = [surface](int x, int y) { return static_cast<const Uint8*>(surface->pixels)[y * surface->pitch + x] != 0; };
    int left = surface->w, right = -1, top = surface->h, bottom = -1;
    for (int y = 0; y < surface->h; y++)
        for (int x = 0; x < surface->w; x++)
            if (ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right >= 0 && surface->format->BytesPerPixel == 1) {
        glyph.ink_left = static_cast<short>(left + std::min(0, min_x));
        glyph.ink_top = static_cast<short>(top + std::min(0, static_cast<int>(glyph.box_top)));
        glyph.ink_w = static_cast<short>(right - left + 1);
        glyph.ink_h = static_cast<short>(bottom - top + 1);
        int row_bytes = (glyph.ink_w + 7) / 8;
        for (int y = top; y <= bottom; y++) {
            std::vector<unsigned char> row(static_cast<size_t>(row_bytes), 0);
            for (int x = left; x <= right; x++)
                if (ink(x, y))
                    row[static_cast<size_t>((x - left) / 8)] |= static_cast<unsigned char>(0x80 >> ((x - left) % 8));
            bits->insert(bits->end(), row.begin(), row.end());
        }
    }
    SDL_FreeSurface(surface);
    return glyph;
}

// The face of a font that draws a character: its own when it has the glyph, else the gothic;
// -1 when neither has it.
static int face_for(const TtfFont& font, int code)
{
    for (int i = 0; i < font.row.face_count; i++)
        if (TTF_GlyphIsProvided32(font.faces[i], static_cast<Uint32>(code)))
            return i;
    return -1;
}

// A face as SDL_ttf shapes text in it: HarfBuzz over FreeType at the same point size (72 dpi)
// and hinting, so that advances and kerning come out in the same 64ths of a pixel.
struct Shaper {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
};

static bool open_shaper(const FaceFile& file, int point_size, Shaper* shaper)
{
    if (FT_Init_FreeType(&shaper->library) != 0 || FT_New_Face(shaper->library, file.path, file.index, &shaper->face) != 0
        || FT_Set_Char_Size(shaper->face, 0, point_size * 64, 72, 72) != 0)
        return false;
    shaper->font = hb_ft_font_create_referenced(shaper->face);
    hb_ft_font_set_load_flags(shaper->font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
    shaper->buffer = hb_buffer_create();
    return true;
}

static void close_shaper(Shaper* shaper)
{
    if (shaper->buffer)
        hb_buffer_destroy(shaper->buffer);
    if (shaper->font)
        hb_font_destroy(shaper->font);
    else if (shaper->face)
        FT_Done_Face(shaper->face);
    if (shaper->library)
        FT_Done_FreeType(shaper->library);
    *shaper = {};
}

// The pen step after the first character of `text` as shaped, in PEN_UNITS; -1 when shaping
// merged characters (a ligature, which the atlas cannot draw).
static int first_step(Shaper* shaper, const std::string& text, unsigned expected_glyphs)
{
    hb_buffer_clear_contents(shaper->buffer);
    hb_buffer_set_direction(shaper->buffer, HB_DIRECTION_LTR);
    hb_buffer_add_utf8(shaper->buffer, text.c_str(), -1, 0, -1);
    hb_buffer_guess_segment_properties(shaper->buffer);
    hb_shape(shaper->font, shaper->buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(shaper->buffer, &count);
    return count == expected_glyphs ? positions[0].x_advance : -1;
}

// Sets each glyph's pen step in PEN_UNITS as shaped alone (plus what SDL_ttf adds for a bold it
// fakes: the measured step of a glyph that does not kern with itself, less its shaped step), and
// lists the pairs the face kerns: the step after the first shaped together, against alone.
static void shape_glyphs(const TtfFont& font, AtlasGlyph* glyphs, int count, std::vector<AtlasKerning>* kernings)
{
    size_t first_of_font = kernings->size();
    for (int i = 0; i < count; i++)
        glyphs[i].advance = static_cast<short>(glyphs[i].advance * PEN_UNITS);  // as measured, until shaped
    for (int face = 0; face < font.row.face_count; face++) {
        Shaper shaper;
        if (!open_shaper(font.files[face], font.point_sizes[face], &shaper)) {
            close_shaper(&shaper);
            continue;
        }
        std::vector<int> alone(static_cast<size_t>(count), -1);
        int extra = -1;
        for (int i = 0; i < count; i++) {
            if (glyphs[i].face != face)
                continue;
            std::string one = utf8_of(glyphs[i].code);
            alone[static_cast<size_t>(i)] = first_step(&shaper, one, 1);
            if (extra < 0 && alone[static_cast<size_t>(i)] >= 0 && first_step(&shaper, one + one, 2) == alone[static_cast<size_t>(i)])
                extra = glyphs[i].advance - alone[static_cast<size_t>(i)];
        }
        for (int i = 0; i < count; i++) {
            int step = alone[static_cast<size_t>(i)];
            if (glyphs[i].face != face || step < 0 || extra < 0)
                continue;
            glyphs[i].advance = static_cast<short>(step + extra);
            std::string first = utf8_of(glyphs[i].code);
            for (int j = 0; j < count; j++) {
                if (glyphs[j].face != face)
                    continue;
                int together = first_step(&shaper, first + utf8_of(glyphs[j].code), 2);
                if (together >= 0 && together != step)
                    kernings->push_back({glyphs[i].code, glyphs[j].code, together - step});
            }
        }
        close_shaper(&shaper);
    }
    std::sort(kernings->begin() + static_cast<long>(first_of_font), kernings->end(), [](const AtlasKerning& a, const AtlasKerning& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
}

// Rasterises every character in every font. Characters no face has are listed in `missing`.
static Atlas build_atlas(const std::vector<TtfFont>& fonts, const std::set<int>& characters, std::set<int>* missing)
{
    Atlas atlas;
    for (const TtfFont& font : fonts) {
        AtlasFont row = font.row;
        row.first_glyph = static_cast<int>(atlas.glyphs.size());
        for (int code : characters) {
            int face = face_for(font, code);
            if (face < 0) {
                missing->insert(code);
                continue;
            }
            atlas.glyphs.push_back(rasterise_glyph(font.faces[face], face, code, &atlas.bits));
        }
        row.glyph_count = static_cast<int>(atlas.glyphs.size()) - row.first_glyph;
        row.first_kerning = static_cast<int>(atlas.kernings.size());
        shape_glyphs(font, atlas.glyphs.data() + row.first_glyph, row.glyph_count, &atlas.kernings);
        row.kerning_count = static_cast<int>(atlas.kernings.size()) - row.first_kerning;
        atlas.fonts.push_back(row);
    }
    return atlas;
}

// --- Checking the atlas against SDL_ttf ---

static unsigned char expected_mask[MASK_HIGH][MASK_WIDE];
static unsigned char atlas_mask[MASK_HIGH][MASK_WIDE];

// Renders a line as the game did before the atlas: runs of one face, each rendered whole by
// SDL_ttf and placed after the one before; sets w x h as stamp_text does.
static void render_with_ttf(const TtfFont& font, const std::vector<int>& codes, int* w, int* h)
{
    static const SDL_Color white = {255, 255, 255, 255};
    std::memset(expected_mask, 0, sizeof expected_mask);
    int pen = 0;
    int high = font.row.size;
    for (size_t at = 0; at < codes.size() && pen < TEXT_PIXELS_WIDE;) {
        int face = face_for(font, codes[at]);
        std::string run;
        for (; at < codes.size() && face_for(font, codes[at]) == face; at++)
            run += utf8_of(codes[at]);
        TTF_Font* ttf = font.faces[face];
        int extent = 0;
        int fitting = 0;
        if (TTF_MeasureUTF8(ttf, run.c_str(), TEXT_PIXELS_WIDE - pen, &extent, &fitting) != 0 || fitting <= 0)
            break;
        std::vector<int> kept = code_points(run);
        kept.resize(std::min(kept.size(), static_cast<size_t>(fitting)));
        std::string fitted;
        for (int code : kept)
            fitted += utf8_of(code);
        SDL_Surface* surface = TTF_RenderUTF8_Solid(ttf, fitted.c_str(), white);
        if (!surface)
            continue;
        int top = font.row.ascent - TTF_FontAscent(ttf);
        for (int y = 0; y < surface->h; y++) {
            int row = top + y + MASK_MARGIN;
            if (row < MASK_MARGIN || row >= MASK_HIGH - MASK_MARGIN)
                continue;
            const Uint8* pixels = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
            for (int x = 0; x < surface->w; x++)
                if (pixels[x] && pen + x < TEXT_PIXELS_WIDE)
                    expected_mask[row][pen + x + MASK_MARGIN] = 1;
        }
        high = std::max(high, top + surface->h);
        pen += surface->w;
        SDL_FreeSurface(surface);
    }
    *w = std::min(pen, static_cast<int>(TEXT_PIXELS_WIDE));
    *h = std::min(high, MASK_HIGH - 2 * MASK_MARGIN);
}

// Draws every string in every font both ways and reports each that differs. Returns the count;
// `compared` counts the drawings.
static int check_against_ttf(const Atlas& atlas, const std::vector<TtfFont>& fonts, const std::vector<GameString>& strings,
                             int* compared)
{
    int differing = 0;
    for (size_t f = 0; f < fonts.size(); f++) {
        GlyphSource source = {&atlas.fonts[f], atlas.glyphs.data(), atlas.kernings.data(), atlas.bits.data()};
        for (const GameString& s : strings) {
            std::vector<int> codes;
            std::string drawn;
            for (int code : code_points(s.text))
                if (drawable(code)) {
                    codes.push_back(code);
                    drawn += utf8_of(code);
                }
            if (codes.empty())
                continue;
            int expected_w = 0, expected_h = 0, w = 0, h = 0;
            render_with_ttf(fonts[f], codes, &expected_w, &expected_h);
            ++*compared;
            std::memset(atlas_mask, 0, sizeof atlas_mask);
            TextMask mask = {atlas_mask, 0, 0};
            stamp_text(source, drawn.c_str(), static_cast<int>(drawn.size()), &mask, &w, &h);
            if (w != expected_w || h != expected_h || std::memcmp(expected_mask, atlas_mask, sizeof atlas_mask) != 0) {
                if (differing++ < 20)
                    std::fprintf(stderr, "make_glyph_atlas: %s: \"%s\" in font %zu (%d px) draws %dx%d from the atlas, %dx%d whole\n",
                                 s.where.c_str(), drawn.c_str(), f, fonts[f].row.size, w, h, expected_w, expected_h);
            }
        }
    }
    return differing;
}

// --- Writing the tables ---

static std::string c_string(const char* text)
{
    std::string out = "\"";
    for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; s++) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", *s);
        out += *s >= 0x20 && *s < 0x7F && *s != '"' && *s != '\\' ? std::string(1, static_cast<char>(*s)) : octal;
    }
    return out + "\"";
}

static void write_atlas(const Atlas& atlas, const std::string& path)
{
    std::string tmp = path + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "make_glyph_atlas: cannot write %s\n", tmp.c_str());
        std::exit(1);
    }
    std::fprintf(out, "// The glyph atlas, made by tools/make_glyph_atlas.cpp at build time; not to be edited.\n");
    std::fprintf(out, "#include \"platform/glyph_atlas.h\"\n\nconst AtlasFont glyph_atlas_fonts[] = {\n");
    for (const AtlasFont& f : atlas.fonts) {
        std::fprintf(out, "    {%s, %d, %d, %d, %d, {", c_string(f.face).c_str(), f.size, f.weight, f.ascent, f.face_count);
        for (const AtlasFace& face : f.faces)
            std::fprintf(out, "{%d, %d}, ", face.ascent, face.height);
        std::fprintf(out, "}, %d, %d, %d, %d},\n", f.first_glyph, f.glyph_count, f.first_kerning, f.kerning_count);
    }
    std::fprintf(out, "};\nconst int glyph_atlas_font_count = %zu;\n\nconst AtlasGlyph glyph_atlas_glyphs[] = {\n",
                 atlas.fonts.size());
    for (const AtlasGlyph& g : atlas.glyphs)
        std::fprintf(out, "    {%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d},\n", g.code, g.face, g.advance, g.box_left,
                     g.box_right, g.box_top, g.box_bottom, g.ink_left, g.ink_top, g.ink_w, g.ink_h, g.bits);
    std::fprintf(out, "};\n\n// Kerned pairs: first, second, adjustment (the table is never empty).\nconst AtlasKerning glyph_atlas_kernings[] = {\n");
    for (const AtlasKerning& k : atlas.kernings)
        std::fprintf(out, "    {%d, %d, %d},\n", k.first, k.second, k.adjust);
    std::fprintf(out, "    {0, 0, 0},\n};\n\n// One bit a pixel, the leftmost in the high bit.\nconst unsigned char glyph_atlas_bits[] =\n");
    for (size_t at = 0; at < atlas.bits.size(); at += 32) {
        std::fprintf(out, "    \"");
        for (size_t i = at; i < std::min(at + 32, atlas.bits.size()); i++)
            std::fprintf(out, "\\%o", atlas.bits[i]);
        std::fprintf(out, "\"\n");
    }
    std::fprintf(out, "    \"\";\n");
    bool written = std::fclose(out) == 0;
    if (!written || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make_glyph_atlas: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// --- The command ---

static int usage(void)
{
    std::fprintf(stderr, "usage: make_glyph_atlas --out FILE.cpp [--characters UTF8] [--po FILE.po]... SOURCE...\n");
    return 2;
}

int main(int argc, char** argv)
{
    std::string out_path;
    std::vector<GameString> strings;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if ((arg == "--out" || arg == "--po" || arg == "--characters") && i + 1 >= argc)
            return usage();
        if (arg == "--out")
            out_path = argv[++i];
        else if (arg == "--po")
            gather_po_strings(argv[++i], &strings);
        else if (arg == "--characters")
            strings.push_back({argv[++i], "--characters"});
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
            gather_cpp_strings(arg, &strings);
    }
    if (out_path.empty())
        return usage();

    // Whatever the sources hold, numbers, names and paths come through formats: all of ASCII.
    std::set<int> characters;
    for (int code = 0x20; code < 0x7F; code++)
        characters.insert(code);
    for (const GameString& s : strings)
        for (int code : code_points(s.text))
            if (drawable(code))
                characters.insert(code);

    if (TTF_Init() != 0) {
        std::fprintf(stderr, "make_glyph_atlas: %s\n", TTF_GetError());
        return 1;
    }
    std::vector<TtfFont> fonts = open_fonts();
    std::set<int> missing;
    Atlas atlas = build_atlas(fonts, characters, &missing);
    for (int code : missing)
        for (const GameString& s : strings)
            if (s.text.find(utf8_of(code)) != std::string::npos) {
                std::fprintf(stderr, "make_glyph_atlas: %s: no font has a glyph for U+%04X \"%s\"\n", s.where.c_str(), code,
                             utf8_of(code).c_str());
                break;
            }
    int compared = 0;
    int differing = missing.empty() ? check_against_ttf(atlas, fonts, strings, &compared) : 0;
    if (differing > 0)
        std::fprintf(stderr, "make_glyph_atlas: %d strings draw differently from the atlas\n", differing);
    for (TtfFont& font : fonts)
        for (int i = 0; i < font.row.face_count; i++)
            TTF_CloseFont(font.faces[i]);
    TTF_Quit();
    if (!missing.empty() || differing > 0)
        return 1;
    write_atlas(atlas, out_path);
    std::printf("glyph atlas: %zu characters, %zu fonts, %zu glyphs, %zu kerned pairs, %zu bytes of bitmaps; "
                "%d drawings as SDL_ttf draws them\n",
                characters.size(), atlas.fonts.size(), atlas.glyphs.size(), atlas.kernings.size(), atlas.bits.size(), compared);
    return 0;
}
