// Laying out a line from the glyph atlas, glyph by glyph, where the rasteriser puts them.
#include "platform/text_layout.h"

#include "platform/utf8.h"

#include <cstring>

// A stretch of the text that one face draws: its glyphs, in order.
namespace {
struct GlyphRun {
    int face;
    int first;  // into line_glyphs
    int count;
};

// Where a run's glyphs land: the box the rasteriser would make for the run as one string (w x h)
// and the pen's start inside it.
struct RunBox {
    int w;
    int h;
    int x_start;
    int y_start;
};
}  // namespace

enum { LINE_GLYPHS_MAX = 2047 };  // a line never holds more characters than bytes
enum { MISSING_GLYPH_STAND_IN = '?' };  // drawn for a character (or a bad byte) no face has

static const AtlasGlyph* line_glyphs[LINE_GLYPHS_MAX];
static int line_steps[LINE_GLYPHS_MAX];  // each glyph's pen step with the glyph after it in its run, in PEN_UNITS
static GlyphRun line_runs[LINE_GLYPHS_MAX];

static int min_of(int a, int b) { return a < b ? a : b; }
// The whole pixel at or left of a pen position in PEN_UNITS: where a glyph lands.
static int pixel_of(int pen) { return pen >= 0 ? pen / PEN_UNITS : -((-pen + PEN_UNITS - 1) / PEN_UNITS); }

static int max_of(int a, int b) { return a > b ? a : b; }

const AtlasGlyph* find_glyph(const GlyphSource& source, int code)
{
    const AtlasGlyph* glyphs = source.glyphs + source.font->first_glyph;
    int low = 0;
    int high = source.font->glyph_count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (glyphs[middle].code == code)
            return &glyphs[middle];
        if (glyphs[middle].code < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

// The kerning between two glyphs of a font, 0 for most pairs.
static int kerning(const GlyphSource& source, const AtlasGlyph* first, const AtlasGlyph* second)
{
    const AtlasKerning* pairs = source.kernings + source.font->first_kerning;
    int low = 0;
    int high = source.font->kerning_count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        const AtlasKerning& pair = pairs[middle];
        if (pair.first == first->code && pair.second == second->code)
            return pair.adjust;
        if (pair.first < first->code || (pair.first == first->code && pair.second < second->code))
            low = middle + 1;
        else
            high = middle - 1;
    }
    return 0;
}

// Looks up the drawable characters of the text and splits them into runs of one face, each
// glyph's pen step kerned with the next of its run. Returns the number of runs.
static int split_runs(const GlyphSource& source, const char* text, int bytes)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    int glyphs = 0;
    int runs = 0;
    for (int at = 0; at < bytes && glyphs < LINE_GLYPHS_MAX;) {
        int code = -1;
        int length = decode_utf8(s + at, &code);
        bool whole = code >= 0 && at + length <= bytes;
        const AtlasGlyph* glyph = whole ? find_glyph(source, code) : nullptr;
        at += whole ? length : 1;
        if (!glyph)
            glyph = find_glyph(source, MISSING_GLYPH_STAND_IN);  // a character no face draws still shows
        if (!glyph)
            continue;
        if (runs == 0 || line_runs[runs - 1].face != glyph->face)
            line_runs[runs++] = {glyph->face, glyphs, 0};
        else
            line_steps[glyphs - 1] += kerning(source, line_glyphs[glyphs - 1], glyph);
        line_glyphs[glyphs] = glyph;
        line_steps[glyphs++] = glyph->advance;
        line_runs[runs - 1].count++;
    }
    return runs;
}

// The pen step after glyph i of the first `count` glyphs of a run drawn as one string: the last
// is not kerned, whatever followed it in the line.
static int pen_step(const AtlasGlyph* const* glyphs, const int* steps, int i, int count)
{
    return i == count - 1 ? glyphs[i]->advance : steps[i];
}

// The box of the first `count` glyphs of a run, as the rasteriser lays out a string: the pen
// moves in PEN_UNITS and each glyph sits on the whole pixel at or left of it; the box takes in
// every glyph's box, the pen's end and the face's line height, and the pen starts far enough in
// that nothing lies left of or above it.
static RunBox run_box(const AtlasFace& face, const AtlasGlyph* const* glyphs, const int* steps, int count)
{
    int pen = 0, min_x = 0, max_x = 0, min_y = 0, max_y = face.height;
    for (int i = 0; i < count; i++) {
        min_x = min_of(min_x, pixel_of(pen) + glyphs[i]->box_left);
        max_x = max_of(max_x, pixel_of(pen) + glyphs[i]->box_right);
        min_y = min_of(min_y, glyphs[i]->box_top);
        max_y = max_of(max_y, glyphs[i]->box_bottom);
        pen += pen_step(glyphs, steps, i, count);
    }
    max_x = max_of(max_x, pixel_of(pen));
    return {max_x - min_x, max_y - min_y, -min_x, -min_y};
}

// How many glyphs of a run fit in `room` pixels: glyphs are taken while the run so far fits,
// and taking stops at the first that fills or overflows it (the run's width grown as run_box
// does, for the whole run laid out: each step kerned with the glyph after it).
static int glyphs_fitting(const AtlasGlyph* const* glyphs, const int* steps, int count, int room)
{
    int fitting = 0;
    int pen = 0, min_x = 0, max_x = 0;
    for (int i = 0; i < count; i++) {
        min_x = min_of(min_x, pixel_of(pen) + glyphs[i]->box_left);
        max_x = max_of(max_x, pixel_of(pen) + glyphs[i]->box_right);
        pen += steps[i];
        int w = max_of(max_x, pixel_of(pen)) - min_x;
        if (w <= room)
            fitting = i + 1;
        if (w >= room)
            break;
    }
    return fitting;
}

// Stamps one glyph's ink with its top-left at (left, top) of the text, clipped to the run's box
// (clip: left, top, right, bottom, the last two outside) and to the mask, widening the dirty part.
static void stamp_glyph(const GlyphSource& source, const AtlasGlyph* glyph, int left, int top,
                        const int clip[4], TextMask* mask)
{
    const unsigned char* bits = source.bits + glyph->bits;
    int row_bytes = (glyph->ink_w + 7) / 8;
    for (int y = 0; y < glyph->ink_h; y++) {
        int row = top + y + MASK_MARGIN;
        if (top + y < clip[1] || top + y >= clip[3] || row < MASK_MARGIN || row >= MASK_HIGH - MASK_MARGIN)
            continue;
        for (int x = 0; x < glyph->ink_w; x++) {
            int column = left + x + MASK_MARGIN;
            if (!(bits[y * row_bytes + x / 8] & (0x80 >> (x % 8))))
                continue;
            if (left + x < clip[0] || left + x >= clip[2] || column >= MASK_MARGIN + TEXT_PIXELS_WIDE)
                continue;
            mask->cells[row][column] = 1;
            mask->dirty_w = max_of(mask->dirty_w, column + 1);
            mask->dirty_h = max_of(mask->dirty_h, row + 1);
        }
    }
}

// Stamps a run of glyphs whose box has its top-left at (left, top).
static void stamp_run(const GlyphSource& source, const AtlasGlyph* const* glyphs, const int* steps, int count,
                      const RunBox& box, int left, int top, TextMask* mask)
{
    const int clip[4] = {left, top, left + box.w, top + box.h};
    int pen = 0;
    for (int i = 0; i < count; i++) {
        int x = left + box.x_start + pixel_of(pen) + glyphs[i]->ink_left;
        stamp_glyph(source, glyphs[i], x, top + box.y_start + glyphs[i]->ink_top, clip, mask);
        pen += pen_step(glyphs, steps, i, count);
    }
}

void stamp_text(const GlyphSource& source, const char* text, int bytes, TextMask* mask, int* w, int* h)
{
    const AtlasFont* font = source.font;
    int runs = split_runs(source, text, bytes);
    int pen = 0;
    int high = font->size;
    for (int i = 0; i < runs && pen < TEXT_PIXELS_WIDE; i++) {
        const AtlasFace& face = font->faces[line_runs[i].face];
        const AtlasGlyph* const* glyphs = line_glyphs + line_runs[i].first;
        const int* steps = line_steps + line_runs[i].first;
        int count = glyphs_fitting(glyphs, steps, line_runs[i].count, TEXT_PIXELS_WIDE - pen);
        if (count <= 0)
            break;
        RunBox box = run_box(face, glyphs, steps, count);
        if (box.w == 0)
            continue;  // nothing the rasteriser would draw
        int top = font->ascent - face.ascent;
        stamp_run(source, glyphs, steps, count, box, pen, top, mask);
        high = max_of(high, top + box.h);
        pen += box.w;
    }
    *w = min_of(max_of(pen, 0), TEXT_PIXELS_WIDE);
    *h = min_of(max_of(high, 0), MASK_HIGH - 2 * MASK_MARGIN);
}

int measure_text(const GlyphSource& source, const char* text, int bytes)
{
    int runs = split_runs(source, text, bytes);
    int width = 0;
    for (int i = 0; i < runs; i++) {
        const GlyphRun& run = line_runs[i];
        width += run_box(source.font->faces[run.face], line_glyphs + run.first, line_steps + run.first, run.count).w;
    }
    return width;
}
