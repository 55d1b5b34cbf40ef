// Draws every picture of the game into Vireel_Data/ and the window icon, the same bytes on every run.
//
// Usage: make_assets [picture-folder [icon-include [icon-folder]]]
//   defaults: Vireel_Data, src/platform/sdl/icon_pixels.inc and dist/icons, relative to the repository root.
//
// Everything is drawn from shapes given by signed distance functions (negative inside), filled
// with 4 x 4 supersampling so every edge is anti-aliased. No fonts: digits and the few letters
// the pictures need come from a small built-in stroke font. The only randomness is a fixed-seed
// generator of this file, so the output never changes from run to run.
#include "platform/i_video.h"
#include "platform/install_dirs.h"
#include "screens/assets.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Pixels and canvases

struct Rgba {
    float r, g, b, a;  // straight (not premultiplied) alpha; every channel 0..1
};

const int CANVAS_MAX_W = 640, CANVAS_MAX_H = 640;
const int SUPERSAMPLE = 4;  // samples per pixel along each axis

struct Canvas {
    int w, h;
    Rgba px[CANVAS_MAX_W * CANVAS_MAX_H];
};

static Canvas picture;    // the picture being made
static Canvas layer;      // translucent groups are drawn here first, then laid on `picture`
static Canvas big_piece;  // one piece drawn four times larger, cut into fragments for the break stages
static unsigned file_pixels[CANVAS_MAX_W * CANVAS_MAX_H];

enum { MIX_OVER, MIX_ADD };

static const float PI = 3.14159265f;

static float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
static float min2(float a, float b) { return a < b ? a : b; }
static float max2(float a, float b) { return a > b ? a : b; }
static float smoothstep(float edge0, float edge1, float v)
{
    float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

static Rgba rgb(int r, int g, int b, float a = 1)
{
    return {r / 255.f, g / 255.f, b / 255.f, a};
}
static Rgba mix(Rgba x, Rgba y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
static Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }
// Darker (k < 1) or brighter (k > 1) without touching alpha.
static Rgba shade(Rgba c, float k) { return {clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a}; }
static Rgba toward_white(Rgba c, float t) { return mix(c, {1, 1, 1, c.a}, t); }

static void canvas_start(Canvas& c, int w, int h, Rgba fill)
{
    c.w = w;
    c.h = h;
    for (int i = 0; i < w * h; i++)
        c.px[i] = fill;
}

static void blend_over(Rgba& d, Rgba s, float cover)
{
    float sa = s.a * cover;
    float out_a = sa + d.a * (1 - sa);
    if (out_a <= 0) {
        d = {0, 0, 0, 0};
        return;
    }
    float keep = d.a * (1 - sa);
    d.r = (s.r * sa + d.r * keep) / out_a;
    d.g = (s.g * sa + d.g * keep) / out_a;
    d.b = (s.b * sa + d.b * keep) / out_a;
    d.a = out_a;
}

// Light added on top: the colour brightens, and on a transparent sheet the glow becomes its own alpha.
static void blend_add(Rgba& d, Rgba s, float cover)
{
    float sa = s.a * cover;
    float out_a = max2(d.a, sa);
    if (out_a <= 0)
        return;
    d.r = clamp01((d.r * d.a + s.r * sa) / out_a);
    d.g = clamp01((d.g * d.a + s.g * sa) / out_a);
    d.b = clamp01((d.b * d.a + s.b * sa) / out_a);
    d.a = out_a;
}

// Lays `top` (same size) over `base` with an extra opacity.
static void lay_over(Canvas& base, const Canvas& top, float opacity)
{
    for (int i = 0; i < base.w * base.h; i++)
        if (top.px[i].a > 0)
            blend_over(base.px[i], top.px[i], opacity);
}

// Fills every pixel of the box x0..x1, y0..y1 whose area lies inside `distance` < 0, painting it
// with `paint(x, y)`. Distances are in pixels, so a pixel far from the edge skips the 16 samples.
template <class Distance, class Paint>
static void fill_shape(Canvas& c, float x0, float y0, float x1, float y1, Distance distance, Paint paint,
                       int mix_mode = MIX_OVER)
{
    int left = (int)floorf(max2(x0, 0)), top = (int)floorf(max2(y0, 0));
    int right = (int)ceilf(min2(x1, (float)c.w)), bottom = (int)ceilf(min2(y1, (float)c.h));
    for (int y = top; y < bottom; y++)
        for (int x = left; x < right; x++) {
            float cx = x + 0.5f, cy = y + 0.5f;
            float d = distance(cx, cy);
            if (d >= 0.75f)
                continue;
            float cover = 1;
            if (d > -0.75f) {
                int inside = 0;
                for (int sy = 0; sy < SUPERSAMPLE; sy++)
                    for (int sx = 0; sx < SUPERSAMPLE; sx++)
                        if (distance(x + (sx + 0.5f) / SUPERSAMPLE, y + (sy + 0.5f) / SUPERSAMPLE) < 0)
                            inside++;
                cover = (float)inside / (SUPERSAMPLE * SUPERSAMPLE);
            }
            if (cover <= 0)
                continue;
            if (mix_mode == MIX_ADD)
                blend_add(c.px[y * c.w + x], paint(cx, cy), cover);
            else
                blend_over(c.px[y * c.w + x], paint(cx, cy), cover);
        }
}

static auto solid(Rgba colour)
{
    return [colour](float, float) { return colour; };
}
static auto vertical(float y0, Rgba top, float y1, Rgba bottom)
{
    return [=](float, float y) { return mix(top, bottom, clamp01((y - y0) / (y1 - y0))); };
}

// A soft round light: full `colour` at the centre fading to nothing at `radius`.
static void glow(Canvas& c, float cx, float cy, float radius, Rgba colour, int mix_mode = MIX_OVER)
{
    fill_shape(
        c, cx - radius, cy - radius, cx + radius, cy + radius,
        [=](float x, float y) { return hypotf(x - cx, y - cy) - radius; },
        [=](float x, float y) {
            float t = clamp01(1 - hypotf(x - cx, y - cy) / radius);
            return with_alpha(colour, colour.a * t * t);
        },
        mix_mode);
}

// ---------------------------------------------------------------------------------------------
// Distance functions: negative inside, in the units of their arguments

static float circle_distance(float x, float y, float cx, float cy, float r)
{
    return hypotf(x - cx, y - cy) - r;
}

// Rectangle x0..x1, y0..y1 with corners rounded by `radius`.
static float box_distance(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    float qx = fabsf(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - radius);
    float qy = fabsf(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - radius);
    return hypotf(max2(qx, 0), max2(qy, 0)) + min2(max2(qx, qy), 0) - radius;
}

static float segment_distance(float x, float y, float ax, float ay, float bx, float by)
{
    float ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
    float len2 = ex * ex + ey * ey;
    float t = len2 > 0 ? clamp01((wx * ex + wy * ey) / len2) : 0;
    return hypotf(wx - ex * t, wy - ey * t);
}

// Closed polygon of n corners given as x, y pairs.
static float polygon_distance(float x, float y, const float* xy, int n)
{
    float best = 1e30f;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        float xi = xy[2 * i], yi = xy[2 * i + 1], xj = xy[2 * j], yj = xy[2 * j + 1];
        best = min2(best, segment_distance(x, y, xi, yi, xj, yj));
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside ? -best : best;
}

// Ellipse, close enough to a true distance near its edge for anti-aliasing.
static float ellipse_distance(float x, float y, float cx, float cy, float rx, float ry)
{
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    return (sqrtf(nx * nx + ny * ny) - 1) * min2(rx, ry);
}

// Regular polygon or star: `points` outer corners on radius `outer`, alternating with inner corners
// on radius `inner` when inner > 0. Turned so the first corner points up, plus `turn` radians.
static float star_distance(float x, float y, float cx, float cy, int points, float outer, float inner, float turn)
{
    float xy[40];
    int n = 0;
    int corners = inner > 0 ? points * 2 : points;
    for (int i = 0; i < corners; i++) {
        float radius = (inner > 0 && i % 2) ? inner : outer;
        float angle = turn - PI / 2 + 2 * PI * i / corners;
        xy[n++] = cx + radius * cosf(angle);
        xy[n++] = cy + radius * sinf(angle);
    }
    return polygon_distance(x, y, xy, corners);
}

// ---------------------------------------------------------------------------------------------
// Fixed-seed random numbers (xorshift), only for scattering decorations

static unsigned scatter_state = 0x2545F491u;

static void scatter_seed(unsigned seed) { scatter_state = seed ? seed : 1; }
static float scatter_unit()
{
    scatter_state ^= scatter_state << 13;
    scatter_state ^= scatter_state >> 17;
    scatter_state ^= scatter_state << 5;
    return (scatter_state >> 8) / 16777216.0f;
}
static int scatter_below(int n) { return (int)(scatter_unit() * n); }

// ---------------------------------------------------------------------------------------------
// Stroke font: digits and the few letters the pictures need, drawn as round-capped strokes

// A line from (a, b) to (c, d), or an arc around (a, b) with radii c, d from angle e to f degrees
// (0 = right, 90 = down). Units: the capital height is 1, y grows downward.
struct Stroke {
    char kind;  // 'L' line, 'A' arc, 0 unused
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

const int GLYPH_STROKES = 7;

struct Glyph {
    char ch;
    float width;
    Stroke strokes[GLYPH_STROKES];
};

static const Glyph GLYPHS[] = {
    {'0', 0.60f, {{'A', .30f, .50f, .30f, .50f, 0, 360}}},
    {'1', 0.36f, {{'L', .28f, 0, .28f, 1}, {'L', .02f, .20f, .28f, 0}}},
    {'2', 0.60f, {{'A', .30f, .28f, .28f, .28f, -165, 20}, {'L', .56f, .38f, 0, 1}, {'L', 0, 1, .60f, 1}}},
    {'3', 0.60f, {{'A', .30f, .25f, .26f, .25f, -160, 90}, {'A', .30f, .75f, .30f, .25f, -90, 160}}},
    {'4', 0.62f, {{'L', .46f, 1, .46f, 0}, {'L', .46f, 0, 0, .70f}, {'L', 0, .70f, .62f, .70f}}},
    {'5', 0.60f,
     {{'L', .56f, 0, .10f, 0}, {'L', .10f, 0, .10f, .45f}, {'A', .30f, .69f, .30f, .31f, -128, 150}}},
    {'6', 0.60f, {{'A', .30f, .68f, .29f, .32f, 0, 360}, {'L', .48f, 0, .05f, .52f}}},
    {'7', 0.60f, {{'L', 0, 0, .60f, 0}, {'L', .60f, 0, .18f, 1}}},
    {'8', 0.60f, {{'A', .30f, .25f, .25f, .25f, 0, 360}, {'A', .30f, .74f, .29f, .26f, 0, 360}}},
    {'9', 0.60f, {{'A', .30f, .32f, .29f, .32f, 0, 360}, {'L', .55f, .48f, .12f, 1}}},
    {'+', 0.60f, {{'L', .05f, .50f, .55f, .50f}, {'L', .30f, .25f, .30f, .75f}}},
    {'B', 0.60f,
     {{'L', 0, 0, 0, 1},
      {'L', 0, 0, .32f, 0},
      {'A', .32f, .25f, .24f, .25f, -90, 90},
      {'L', 0, .50f, .34f, .50f},
      {'A', .34f, .75f, .26f, .25f, -90, 90},
      {'L', .34f, 1, 0, 1}}},
    {'E', 0.55f, {{'L', .55f, 0, 0, 0}, {'L', 0, 0, 0, 1}, {'L', 0, 1, .55f, 1}, {'L', 0, .50f, .45f, .50f}}},
    {'I', 0.10f, {{'L', .05f, 0, .05f, 1}}},
    {'M', 0.74f, {{'L', 0, 1, 0, 0}, {'L', 0, 0, .37f, .62f}, {'L', .37f, .62f, .74f, 0}, {'L', .74f, 0, .74f, 1}}},
    {'O', 0.72f, {{'A', .36f, .50f, .36f, .50f, 0, 360}}},
    {'P', 0.58f,
     {{'L', 0, 1, 0, 0}, {'L', 0, 0, .32f, 0}, {'A', .32f, .26f, .26f, .26f, -90, 90}, {'L', .32f, .52f, 0, .52f}}},
    {'S', 0.60f, {{'A', .30f, .25f, .28f, .25f, -25, -270}, {'A', .30f, .75f, .30f, .25f, -90, 155}}},
    {'T', 0.64f, {{'L', 0, 0, .64f, 0}, {'L', .32f, 0, .32f, 1}}},
    {'U', 0.60f, {{'L', 0, 0, 0, .64f}, {'A', .30f, .64f, .30f, .36f, 180, 0}, {'L', .60f, .64f, .60f, 0}}},
    {'V', 0.70f, {{'L', 0, 0, .35f, 1}, {'L', .35f, 1, .70f, 0}}},
    {'X', 0.60f, {{'L', 0, 0, .60f, 1}, {'L', .60f, 0, 0, 1}}},
    {'Z', 0.60f, {{'L', 0, 0, .60f, 0}, {'L', .60f, 0, 0, 1}, {'L', 0, 1, .60f, 1}}},
    {'e', 0.60f, {{'L', .02f, .70f, .60f, .70f}, {'A', .31f, .70f, .29f, .30f, 0, -318}}},
    {'i', 0.10f, {{'L', .05f, .42f, .05f, 1}, {'L', .05f, .12f, .05f, .12f}}},
    {'l', 0.10f, {{'L', .05f, 0, .05f, 1}}},
    {'r', 0.42f, {{'L', 0, .42f, 0, 1}, {'A', .34f, .74f, .34f, .32f, 180, 282}}},
    {' ', 0.30f, {}},
};

static const float GLYPH_GAP = 0.16f;  // between letters, in capital heights, on top of the stroke width

static const Glyph* find_glyph(char ch)
{
    for (const Glyph& g : GLYPHS)
        if (g.ch == ch)
            return &g;
    return nullptr;
}

const int TEXT_MAX_SEGMENTS = 1024, ARC_STEPS_PER_TURN = 48;

struct Segment {
    float ax, ay, bx, by;
};

static Segment text_segments[TEXT_MAX_SEGMENTS];
static int text_segment_count;
static float text_left, text_top, text_right, text_bottom;  // the box the segments lie in

static void add_segment(float ax, float ay, float bx, float by)
{
    if (text_segment_count >= TEXT_MAX_SEGMENTS)
        return;
    text_segments[text_segment_count++] = {ax, ay, bx, by};
    text_left = min2(text_left, min2(ax, bx));
    text_right = max2(text_right, max2(ax, bx));
    text_top = min2(text_top, min2(ay, by));
    text_bottom = max2(text_bottom, max2(ay, by));
}

static float text_width(const char* text, float height, float stroke)
{
    float w = 0;
    for (const char* p = text; *p; p++) {
        const Glyph* g = find_glyph(*p);
        if (g)
            w += g->width * height + (p[1] ? GLYPH_GAP * height + stroke : 0);
    }
    return w;
}

// Turns `text` into straight segments, its capital box's top-left at (x, y), `height` tall.
static void layout_text(const char* text, float x, float y, float height, float stroke)
{
    text_segment_count = 0;
    text_left = text_top = 1e30f;
    text_right = text_bottom = -1e30f;
    for (const char* p = text; *p; p++) {
        const Glyph* g = find_glyph(*p);
        if (!g)
            continue;
        for (const Stroke& s : g->strokes) {
            if (s.kind == 'L')
                add_segment(x + s.a * height, y + s.b * height, x + s.c * height, y + s.d * height);
            if (s.kind != 'A')
                continue;
            int steps = 4 + (int)(fabsf(s.f - s.e) / 360 * ARC_STEPS_PER_TURN);
            for (int i = 0; i < steps; i++) {
                float a0 = (s.e + (s.f - s.e) * i / steps) * PI / 180;
                float a1 = (s.e + (s.f - s.e) * (i + 1) / steps) * PI / 180;
                add_segment(x + (s.a + s.c * cosf(a0)) * height, y + (s.b + s.d * sinf(a0)) * height,
                            x + (s.a + s.c * cosf(a1)) * height, y + (s.b + s.d * sinf(a1)) * height);
            }
        }
        x += g->width * height + GLYPH_GAP * height + stroke;
    }
}

static float text_distance(float x, float y)
{
    float best = 1e30f;
    for (int i = 0; i < text_segment_count; i++) {
        const Segment& s = text_segments[i];
        best = min2(best, segment_distance(x, y, s.ax, s.ay, s.bx, s.by));
    }
    return best;
}

// Fills the laid-out text with strokes `width` wide.
template <class Paint>
static void fill_text(Canvas& c, float width, Paint paint)
{
    float reach = width / 2 + 1;
    fill_shape(c, text_left - reach, text_top - reach, text_right + reach, text_bottom + reach,
               [=](float px, float py) { return text_distance(px, py) - width / 2; }, paint);
}

// Draws `text` with its capital box's top-left at (x, y): strokes `stroke` wide painted with
// `paint`, inside an edge `edge` wide in `edge_colour` (edge 0: none).
template <class Paint>
static void draw_text(Canvas& c, const char* text, float x, float y, float height, float stroke, float edge,
                      Rgba edge_colour, Paint paint)
{
    layout_text(text, x, y, height, stroke);
    if (edge > 0)
        fill_text(c, stroke + 2 * edge, solid(edge_colour));
    fill_text(c, stroke, paint);
}

// Same, centred on (cx, cy).
template <class Paint>
static void draw_text_centred(Canvas& c, const char* text, float cx, float cy, float height, float stroke,
                              float edge, Rgba edge_colour, Paint paint)
{
    draw_text(c, text, cx - text_width(text, height, stroke) / 2, cy - height / 2, height, stroke, edge,
              edge_colour, paint);
}

// ---------------------------------------------------------------------------------------------
// The house palette

static const Rgba NIGHT = rgb(12, 14, 34);        // deepest background, outlines of UI shapes
static const Rgba NAVY = rgb(24, 30, 66);         // field and panels
static const Rgba INDIGO = rgb(48, 40, 110);      // the lighter end of dark gradients
static const Rgba MIST = rgb(236, 238, 250);      // light panel behind the status texts
static const Rgba LAVENDER = rgb(208, 212, 240);  // frames and borders on dark ground
static const Rgba SKY = rgb(110, 210, 255);       // accents: lines, the gauge
static const Rgba GOLD = rgb(255, 200, 64);       // accents: points, the cursor
static const Rgba EMBER = rgb(255, 120, 40);      // the warm end of gold gradients
static const Rgba WHITE = rgb(255, 255, 255);
static const Rgba CLEAR = rgb(0, 0, 0, 0);

static auto gold_paint(float top, float bottom)
{
    return vertical(top, rgb(255, 244, 150), bottom, EMBER);
}

// ---------------------------------------------------------------------------------------------
// Pieces: one colour and one symbol each, so colour-blind players can tell them apart too

enum {
    SYMBOL_CIRCLE,
    SYMBOL_SQUARE,
    SYMBOL_TRIANGLE,
    SYMBOL_STAR,
    SYMBOL_DIAMOND,
    SYMBOL_CROSS,
    SYMBOL_HEXAGON,
    SYMBOL_HEART,
    SYMBOL_RING,
};

// The sheets' layouts and the link bits are the game's own (screens/assets.h, puzzle/game.h).
const int PIECE_COLOURS = TILE_SHEETS[SHEET_PIECE].columns, TILE = TILE_SHEETS[SHEET_PIECE].w;

struct PieceLook {
    int r, g, b;
    int symbol;
};

// Colour k of the board is entry k; the first five are the ones BOOST keeps, so they differ most.
static const PieceLook PIECE_LOOKS[PIECE_COLOURS] = {
    {232, 52, 64, SYMBOL_CIRCLE},     // red
    {48, 110, 240, SYMBOL_SQUARE},    // blue
    {46, 178, 76, SYMBOL_TRIANGLE},   // green
    {250, 210, 40, SYMBOL_STAR},      // yellow
    {152, 82, 226, SYMBOL_DIAMOND},   // purple
    {250, 118, 26, SYMBOL_CROSS},     // orange
    {34, 196, 212, SYMBOL_HEXAGON},   // cyan
    {246, 110, 184, SYMBOL_HEART},    // pink
    {192, 200, 216, SYMBOL_RING},     // silver
};

static Rgba piece_colour(int colour)
{
    const PieceLook& p = PIECE_LOOKS[colour];
    return rgb(p.r, p.g, p.b);
}

// Piece geometry in tile units (a tile is 40 across at scale 1).
static const float BODY_INSET = 2.0f;    // gap between a lone piece and its tile edge
static const float BODY_RADIUS = 9.0f;
static const float BODY_OUTLINE = 2.2f;
static const float SYMBOL_EDGE = 1.6f;
static const float REACH = 12.0f;        // how far a link bridge runs past the tile edge

// The body: a rounded square, widened to the tile edge on each linked side (and into the corner
// between two linked sides), so neighbours of one colour melt into one shape.
static float piece_body_distance(float u, float v, int links)
{
    const float lo = BODY_INSET, hi = TILE - BODY_INSET, mid = TILE / 2.0f;
    float d = box_distance(u, v, lo, lo, hi, hi, BODY_RADIUS);
    if (links & LINK_UP)
        d = min2(d, box_distance(u, v, lo, -REACH, hi, mid, 0));
    if (links & LINK_DOWN)
        d = min2(d, box_distance(u, v, lo, mid, hi, TILE + REACH, 0));
    if (links & LINK_LEFT)
        d = min2(d, box_distance(u, v, -REACH, lo, mid, hi, 0));
    if (links & LINK_RIGHT)
        d = min2(d, box_distance(u, v, mid, lo, TILE + REACH, hi, 0));
    if ((links & LINK_UP) && (links & LINK_LEFT))
        d = min2(d, box_distance(u, v, -REACH, -REACH, mid, mid, 0));
    if ((links & LINK_UP) && (links & LINK_RIGHT))
        d = min2(d, box_distance(u, v, mid, -REACH, TILE + REACH, mid, 0));
    if ((links & LINK_DOWN) && (links & LINK_LEFT))
        d = min2(d, box_distance(u, v, -REACH, mid, mid, TILE + REACH, 0));
    if ((links & LINK_DOWN) && (links & LINK_RIGHT))
        d = min2(d, box_distance(u, v, mid, mid, TILE + REACH, TILE + REACH, 0));
    return d;
}

static float heart_distance(float u, float v, float cx, float cy)
{
    const float tip[] = {cx - 8.8f, cy - 2.4f, cx + 8.8f, cy - 2.4f, cx, cy + 9.5f};
    float d = polygon_distance(u, v, tip, 3);
    d = min2(d, circle_distance(u, v, cx - 4.4f, cy - 3.6f, 4.9f));
    return min2(d, circle_distance(u, v, cx + 4.4f, cy - 3.6f, 4.9f));
}

// The symbol in the middle of a piece, in tile units.
static float symbol_distance(int symbol, float u, float v)
{
    const float cx = TILE / 2.0f, cy = TILE / 2.0f + 0.5f;
    switch (symbol) {
    case SYMBOL_CIRCLE:
        return circle_distance(u, v, cx, cy, 8);
    case SYMBOL_SQUARE:
        return box_distance(u, v, cx - 7.5f, cy - 7.5f, cx + 7.5f, cy + 7.5f, 1.5f);
    case SYMBOL_TRIANGLE:
        return star_distance(u, v, cx, cy + 2, 3, 11, 0, 0) - 0.5f;
    case SYMBOL_STAR:
        return star_distance(u, v, cx, cy + 0.5f, 5, 11, 4.8f, 0);
    case SYMBOL_DIAMOND:
        return star_distance(u, v, cx, cy, 4, 10.5f, 0, 0) - 0.3f;
    case SYMBOL_CROSS:
        return min2(box_distance(u, v, cx - 3.2f, cy - 9, cx + 3.2f, cy + 9, 1),
                    box_distance(u, v, cx - 9, cy - 3.2f, cx + 9, cy + 3.2f, 1));
    case SYMBOL_HEXAGON:
        return star_distance(u, v, cx, cy, 6, 9.5f, 0, PI / 6) - 0.3f;
    case SYMBOL_HEART:
        return heart_distance(u, v, cx, cy);
    default:  // SYMBOL_RING
        return max2(circle_distance(u, v, cx, cy, 9), -circle_distance(u, v, cx, cy, 4.6f));
    }
}

// Draws a piece of `colour` with link mask `links` into the size x size tile whose top-left is
// (x, y). The bridges stop at the tile edge, where the linked neighbour's bridge takes over.
static void draw_piece(Canvas& c, float x, float y, float size, int colour, int links)
{
    const float k = size / TILE;
    const float edge = max2(BODY_OUTLINE, 1.1f / k);  // never thinner than a pixel when small
    const Rgba base = piece_colour(colour);
    const Rgba dark = shade(base, 0.42f);
    const int symbol = PIECE_LOOKS[colour].symbol;
    auto body = [=](float px, float py) { return piece_body_distance((px - x) / k, (py - y) / k, links); };

    fill_shape(c, x, y, x + size, y + size, [=](float px, float py) { return body(px, py) * k; }, solid(dark));
    // Lit from the middle of each piece, dimmer towards its rim, so a linked group stays one surface
    // while each piece still shows where it sits.
    fill_shape(
        c, x, y, x + size, y + size, [=](float px, float py) { return (body(px, py) + edge) * k; },
        [=](float px, float py) {
            float from_centre = hypotf((px - x) / k - 20, (py - y) / k - 20);
            float light = 1.12f - 0.24f * clamp01(from_centre / 28);
            float rim = smoothstep(-edge - 3.5f, -edge, body(px, py));
            return shade(base, light - 0.16f * rim);
        });
    // A gloss across the top of the piece itself, not its bridges.
    fill_shape(
        c, x, y, x + size, y + size,
        [=](float px, float py) {
            float u = (px - x) / k, v = (py - y) / k;
            return max2(ellipse_distance(u, v, 20, 10.5f, 13, 6), body(px, py) + edge + 1) * k;
        },
        [=](float, float py) {
            float v = (py - y) / k;
            return rgb(255, 255, 255, 0.42f * clamp01((17 - v) / 12));
        });
    auto mark = [=](float px, float py) { return symbol_distance(symbol, (px - x) / k, (py - y) / k) * k; };
    fill_shape(c, x, y, x + size, y + size, [=](float px, float py) { return mark(px, py) - SYMBOL_EDGE * k; },
               solid(shade(base, 0.3f)));
    fill_shape(c, x, y, x + size, y + size, mark, vertical(y + 10 * k, WHITE, y + 31 * k, toward_white(base, 0.72f)));
}

// Links for a small board of colours (row by row, `cols` wide), as the game computes them.
static int board_links(const int* colours, int cols, int rows, int col, int row)
{
    int me = colours[row * cols + col], links = 0;
    if (me < 0)
        return 0;
    if (row > 0 && colours[(row - 1) * cols + col] == me)
        links |= LINK_UP;
    if (col + 1 < cols && colours[row * cols + col + 1] == me)
        links |= LINK_RIGHT;
    if (row + 1 < rows && colours[(row + 1) * cols + col] == me)
        links |= LINK_DOWN;
    if (col > 0 && colours[row * cols + col - 1] == me)
        links |= LINK_LEFT;
    return links;
}

// Draws a small board (-1 = empty) with the top-left cell at (x, y).
static void draw_board(Canvas& c, const int* colours, int cols, int rows, float x, float y, float size)
{
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++)
            if (colours[row * cols + col] >= 0)
                draw_piece(c, x + col * size, y + row * size, size, colours[row * cols + col],
                           board_links(colours, cols, rows, col, row));
}

// ---------------------------------------------------------------------------------------------
// Shared pieces of pictures

// The dark playing ground: a navy gradient with faint alternating cells.
static void draw_field_ground(Canvas& c, float x0, float y0, int cols, int rows, float size)
{
    float x1 = x0 + cols * size, y1 = y0 + rows * size;
    fill_shape(c, x0, y0, x1, y1, [=](float x, float y) { return box_distance(x, y, x0, y0, x1, y1, 0); },
               [=](float x, float y) {
                   int cell = (int)floorf((x - x0) / size) + (int)floorf((y - y0) / size);
                   Rgba ground = mix(rgb(30, 36, 78), rgb(14, 17, 42), clamp01((y - y0) / (y1 - y0)));
                   return cell % 2 ? shade(ground, 1.12f) : ground;
               });
}

// Four bright corner brackets around a w x h box, with a thin frame and a pivot dot in the middle.
static void draw_cursor_frame(Canvas& c, float x0, float y0, float w, float h, float scale)
{
    const float arm = 19 * scale, thick = 5 * scale, edge = 1.5f * scale;
    float x1 = x0 + w, y1 = y0 + h;
    fill_shape(c, x0, y0, x1, y1,
               [=](float x, float y) {
                   float frame = box_distance(x, y, x0 + scale, y0 + scale, x1 - scale, y1 - scale, 6 * scale);
                   return fabsf(frame + 0.9f * scale) - 0.9f * scale;
               },
               solid(rgb(255, 255, 255, 0.6f)));
    auto brackets = [=](float x, float y) {
        float outer = box_distance(x, y, x0, y0, x1, y1, 7 * scale);
        float band = max2(outer, -(outer + thick));
        float near_corner = min2(fabsf(x - x0), fabsf(x1 - x)) < arm && min2(fabsf(y - y0), fabsf(y1 - y)) < arm;
        return near_corner ? band : 1e9f;
    };
    fill_shape(c, x0 - edge, y0 - edge, x1 + edge, y1 + edge, [=](float x, float y) {
        float d = brackets(x, y);
        return d > 1e8f ? d : d - edge;
    }, solid(NIGHT));
    fill_shape(c, x0, y0, x1, y1, brackets, vertical(y0, rgb(255, 255, 255), y1, rgb(255, 226, 110)));
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    fill_shape(c, cx - 6 * scale, cy - 6 * scale, cx + 6 * scale, cy + 6 * scale,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, 4.2f * scale); }, solid(NIGHT));
    fill_shape(c, cx - 6 * scale, cy - 6 * scale, cx + 6 * scale, cy + 6 * scale,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, 2.8f * scale); }, solid(WHITE));
}

// A straight arrow from (x0, y0) to its tip at (x1, y1), its shaft `width` wide.
static float arrow_distance(float x, float y, float x0, float y0, float x1, float y1, float width)
{
    float len = hypotf(x1 - x0, y1 - y0), dx = (x1 - x0) / len, dy = (y1 - y0) / len;
    float head = width * 2.2f, bx = x1 - dx * head, by = y1 - dy * head, spread = width * 1.5f;
    const float tip[] = {x1, y1, bx - dy * spread, by + dx * spread, bx + dy * spread, by - dx * spread};
    return min2(segment_distance(x, y, x0, y0, bx + dx, by + dy) - width / 2, polygon_distance(x, y, tip, 3));
}

// The arrow with a dark edge.
static void draw_arrow(Canvas& c, float x0, float y0, float x1, float y1, float width, Rgba colour)
{
    auto shape = [=](float x, float y) { return arrow_distance(x, y, x0, y0, x1, y1, width); };
    float pad = width * 2 + 4;
    float left = min2(x0, x1) - pad, top = min2(y0, y1) - pad, right = max2(x0, x1) + pad, bottom = max2(y0, y1) + pad;
    fill_shape(c, left, top, right, bottom, [=](float x, float y) { return shape(x, y) - 2.5f; }, solid(NIGHT));
    fill_shape(c, left, top, right, bottom, shape, solid(colour));
}

// Four arrows out of (cx, cy), one shape: the keys that move the cursor.
static void draw_move_cross(Canvas& c, float cx, float cy, float reach, float width, Rgba colour)
{
    auto shape = [=](float x, float y) {
        float up = arrow_distance(x, y, cx, cy, cx, cy - reach, width);
        float down = arrow_distance(x, y, cx, cy, cx, cy + reach, width);
        float left = arrow_distance(x, y, cx, cy, cx - reach, cy, width);
        float right = arrow_distance(x, y, cx, cy, cx + reach, cy, width);
        return min2(min2(up, down), min2(left, right));
    };
    float pad = reach + width * 2 + 4;
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad, [=](float x, float y) { return shape(x, y) - 2.5f; },
               solid(NIGHT));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad, shape, solid(colour));
}

// An arrow along a circle around (cx, cy) from angle a0 to its tip at a1 (degrees, 0 = right,
// growing clockwise on screen).
static void draw_turn_arrow(Canvas& c, float cx, float cy, float radius, float a0, float a1, float width, Rgba colour)
{
    float dir = a1 > a0 ? 1.0f : -1.0f;
    float head_deg = (width * 2.4f / radius) * 180 / PI;
    float shaft_end = a1 - dir * head_deg;
    float e = shaft_end * PI / 180, t = a1 * PI / 180;
    float ex = cx + radius * cosf(e), ey = cy + radius * sinf(e);
    float tx = cx + radius * cosf(t), ty = cy + radius * sinf(t);
    const float spread = width * 1.5f;
    const float tip[] = {tx, ty, ex + cosf(e) * spread, ey + sinf(e) * spread, ex - cosf(e) * spread,
                         ey - sinf(e) * spread};
    auto shape = [=](float x, float y) {
        float d = polygon_distance(x, y, tip, 3);
        float angle = atan2f(y - cy, x - cx) * 180 / PI;
        float lo = min2(a0, shaft_end + dir), hi = max2(a0, shaft_end + dir);
        for (int turn = -1; turn <= 1; turn++) {
            float a = angle + 360.0f * turn;
            if (a >= lo && a <= hi)
                d = min2(d, fabsf(hypotf(x - cx, y - cy) - radius) - width / 2);
        }
        float ax = cx + radius * cosf(a0 * PI / 180), ay = cy + radius * sinf(a0 * PI / 180);
        return min2(d, circle_distance(x, y, ax, ay, width / 2));
    };
    float pad = radius + width * 2 + 4;
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad, [=](float x, float y) { return shape(x, y) - 2.5f; },
               solid(NIGHT));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad, shape, solid(colour));
}

// A four-pointed sparkle.
static void draw_sparkle(Canvas& c, float cx, float cy, float radius, Rgba colour)
{
    glow(c, cx, cy, radius * 1.2f, with_alpha(colour, 0.35f));
    fill_shape(c, cx - radius, cy - radius, cx + radius, cy + radius,
               [=](float x, float y) { return star_distance(x, y, cx, cy, 4, radius, radius * 0.22f, 0); },
               solid(colour));
}

// A round clock face showing a quarter past.
static void draw_clock(Canvas& c, float cx, float cy, float radius)
{
    float pad = radius + 4;
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, radius + 2.5f); }, solid(NIGHT));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, radius); }, solid(SKY));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, radius * 0.8f); },
               vertical(cy - radius, WHITE, cy + radius, MIST));
    for (int i = 0; i < 12; i++) {
        float a = i * PI / 6, r0 = radius * (i % 3 ? 0.66f : 0.58f), r1 = radius * 0.72f;
        fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
                   [=](float x, float y) {
                       return segment_distance(x, y, cx + r0 * cosf(a), cy + r0 * sinf(a), cx + r1 * cosf(a),
                                               cy + r1 * sinf(a)) - radius * 0.03f;
                   },
                   solid(NAVY));
    }
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) {
                   float hand = min2(segment_distance(x, y, cx, cy, cx, cy - radius * 0.6f),
                                     segment_distance(x, y, cx, cy, cx + radius * 0.42f, cy));
                   return hand - radius * 0.06f;
               },
               solid(NIGHT));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, radius * 0.09f); },
               solid(piece_colour(0)));
}

// A keyboard key with a letter on it.
static void draw_key(Canvas& c, float x, float y, float size, const char* letter)
{
    fill_shape(c, x - 3, y - 3, x + size + 3, y + size + 3,
               [=](float px, float py) { return box_distance(px, py, x, y, x + size, y + size, size * 0.18f) - 2; },
               solid(NIGHT));
    fill_shape(c, x, y, x + size, y + size,
               [=](float px, float py) { return box_distance(px, py, x, y, x + size, y + size, size * 0.18f); },
               solid(rgb(150, 156, 188)));
    fill_shape(c, x, y, x + size, y + size,
               [=](float px, float py) {
                   return box_distance(px, py, x + size * 0.08f, y + size * 0.05f, x + size * 0.92f, y + size * 0.84f,
                                       size * 0.14f);
               },
               vertical(y, WHITE, y + size, LAVENDER));
    float h = size * 0.44f;
    draw_text_centred(c, letter, x + size / 2, y + size * 0.45f, h, size * 0.1f, 0, NIGHT, solid(NAVY));
}

// The gauge as a glass tube, filled from the bottom to `level` (0..1); `boosting` shows the stripes.
static void draw_gauge(Canvas& c, float x0, float y0, float w, float h, float level, bool boosting)
{
    float x1 = x0 + w, y1 = y0 + h, fill_top = y1 - h * level;
    fill_shape(c, x0 - 4, y0 - 4, x1 + 4, y1 + 4,
               [=](float x, float y) { return box_distance(x, y, x0 - 3, y0 - 3, x1 + 3, y1 + 3, 6); },
               solid(LAVENDER));
    fill_shape(c, x0, y0, x1, y1, [=](float x, float y) { return box_distance(x, y, x0, y0, x1, y1, 4); },
               solid(NIGHT));
    fill_shape(c, x0, fill_top, x1, y1,
               [=](float x, float y) { return max2(box_distance(x, y, x0, y0, x1, y1, 4), fill_top - y); },
               [=](float x, float y) {
                   float across = (x - x0) / w;
                   float tube = 0.7f + 0.45f * sinf(PI * clamp01(across * 1.25f));
                   if (!boosting)
                       return shade(mix(rgb(110, 90, 255), SKY, clamp01((y - fill_top) / (y1 - fill_top + 1))), tube);
                   float phase = fmodf(y - y0 + (x - x0) * 0.8f + 1000, 28) / 28;
                   Rgba band = phase < 0.5f ? rgb(255, 236, 96) : rgb(255, 70, 150);
                   return shade(band, tube);
               });
}

// ---------------------------------------------------------------------------------------------
// The pictures, one function each

// piece.png: 9 colours across, one row per link mask.
static void make_piece_sheet()
{
    canvas_start(picture, PIECE_COLOURS * TILE, LINK_MASKS * TILE, CLEAR);
    for (int links = 0; links < LINK_MASKS; links++)
        for (int colour = 0; colour < PIECE_COLOURS; colour++)
            draw_piece(picture, colour * TILE, links * TILE, TILE, colour, links);
}

// The break-up: a piece cracks along fixed lines into shards that fly outward, shrink and fade.
const int SHARDS = 7;
const int BIG = 4;  // the large piece is drawn this many times bigger

// One shard round the middle of the piece and six in a ring about it.
static const float SHARD_SEEDS[SHARDS][2] = {
    {20, 20.5f}, {20.5f, 9}, {30.5f, 14}, {31, 26.5f}, {20, 32}, {9.5f, 27}, {9, 14},
};

struct BreakStage {
    float spread;  // how far the shards have moved out: their distance from the middle times this
    float spin;    // radians, alternating in sign from shard to shard
    float size;    // shard scale; shrinking keeps them inside the tile as they spread
    float alpha;
    float heat;    // blend toward white
    float crack;   // width of the glowing cracks while the shards still touch, tile units
};

static const BreakStage BREAK_STAGES_LOOK[BREAK_STAGES] = {
    {1.00f, 0.00f, 1.00f, 1.00f, 0.05f, 1.2f},
    {1.06f, 0.06f, 0.90f, 1.00f, 0.20f, 0},
    {1.16f, 0.20f, 0.74f, 0.92f, 0.36f, 0},
    {1.28f, 0.40f, 0.58f, 0.72f, 0.50f, 0},
    {1.40f, 0.60f, 0.42f, 0.45f, 0.64f, 0},
    {1.50f, 0.80f, 0.30f, 0.16f, 0.78f, 0},
};

static int nearest_shard(float u, float v, float* gap)
{
    int best = 0;
    float d1 = 1e30f, d2 = 1e30f;
    for (int i = 0; i < SHARDS; i++) {
        float d = hypotf(u - SHARD_SEEDS[i][0], v - SHARD_SEEDS[i][1]);
        if (d < d1) {
            d2 = d1;
            d1 = d;
            best = i;
        } else if (d < d2) {
            d2 = d;
        }
    }
    *gap = d2 - d1;
    return best;
}

// The colour of the whole piece at tile point (u, v), read from the large drawing.
static Rgba big_piece_at(float u, float v)
{
    int x = (int)(u * BIG), y = (int)(v * BIG);
    if (x < 0 || y < 0 || x >= big_piece.w || y >= big_piece.h)
        return CLEAR;
    return big_piece.px[y * big_piece.w + x];
}

// What one sample point (u, v) of a break tile shows: the first shard that has landed there.
static Rgba shard_sample(const BreakStage& s, float u, float v)
{
    for (int i = 0; i < SHARDS; i++) {
        float sx = SHARD_SEEDS[i][0], sy = SHARD_SEEDS[i][1];
        float cx = 20 + (sx - 20) * s.spread, cy = 20 + (sy - 20) * s.spread;
        float spin = (i % 2 ? s.spin : -s.spin), cs = cosf(-spin), sn = sinf(-spin);
        float dx = (u - cx) / s.size, dy = (v - cy) / s.size;
        float su = sx + dx * cs - dy * sn, sv = sy + dx * sn + dy * cs;
        float gap;
        if (nearest_shard(su, sv, &gap) != i)
            continue;
        Rgba p = big_piece_at(su, sv);
        if (p.a <= 0)
            continue;
        if (gap < s.crack)
            p = mix(p, rgb(255, 255, 240), 0.85f);
        return p;
    }
    return CLEAR;
}

static void make_break_tile(int colour, int stage)
{
    const BreakStage& s = BREAK_STAGES_LOOK[stage];
    const int x0 = colour * TILE, y0 = stage * TILE;
    for (int y = 0; y < TILE; y++)
        for (int x = 0; x < TILE; x++) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SUPERSAMPLE; sy++)
                for (int sx = 0; sx < SUPERSAMPLE; sx++) {
                    Rgba p = shard_sample(s, x + (sx + 0.5f) / SUPERSAMPLE, y + (sy + 0.5f) / SUPERSAMPLE);
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            if (a <= 0)
                continue;
            Rgba p = {r / a, g / a, b / a, a / (SUPERSAMPLE * SUPERSAMPLE)};
            p = toward_white(p, s.heat);
            p.a *= s.alpha;
            picture.px[(y0 + y) * picture.w + x0 + x] = p;
        }
}

// break_effect.png: 9 colours across, stages 0 to 5 down.
static void make_break_sheet()
{
    canvas_start(picture, PIECE_COLOURS * TILE, BREAK_STAGES * TILE, CLEAR);
    for (int colour = 0; colour < PIECE_COLOURS; colour++) {
        canvas_start(big_piece, TILE * BIG, TILE * BIG, CLEAR);
        draw_piece(big_piece, 0, 0, TILE * BIG, colour, 0);
        for (int stage = 0; stage < BREAK_STAGES; stage++)
            make_break_tile(colour, stage);
    }
}

// effect.png: a soft streak of light per colour, white-hot in the middle, gone at the tile edge.
static void make_glow_sheet()
{
    const int w = TILE_SHEETS[SHEET_EFFECT].w, h = TILE_SHEETS[SHEET_EFFECT].h;
    canvas_start(picture, w * PIECE_COLOURS, h, CLEAR);
    for (int colour = 0; colour < PIECE_COLOURS; colour++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
                float fade = clamp01(1 - dx * dx) * clamp01(1 - dy * dy);
                float core = expf(-(dx * dx * 5 + dy * dy * 6));
                Rgba light = toward_white(toward_white(piece_colour(colour), 0.25f), 0.75f * core);
                picture.px[y * picture.w + colour * w + x] = with_alpha(light, clamp01(core * fade * 1.15f));
            }
}

// boost.png: 40 strips of 10 x 5 making a 200-row column of slanted stripes. The stripes repeat
// every BOOST_PERIOD rows and 200 is a multiple of it, so strip 39 runs on into strip 0 exactly
// as any strip runs into the next.
const int BOOST_W = TILE_SHEETS[SHEET_BOOST_BAR].w, BOOST_PERIOD = 40;
const int BOOST_H = TILE_SHEETS[SHEET_BOOST_BAR].rows * TILE_SHEETS[SHEET_BOOST_BAR].h;

static Rgba boost_stripe_colour(float x, float row)
{
    float phase = fmodf(row + x * 1.2f + BOOST_PERIOD * 4, BOOST_PERIOD) / BOOST_PERIOD;  // 0..1 along one period
    // Hot yellow, then a magenta band, with soft edges between them.
    float magenta = smoothstep(0.38f, 0.48f, phase) * (1 - smoothstep(0.88f, 0.98f, phase));
    Rgba c = mix(rgb(255, 232, 84), rgb(255, 52, 150), magenta);
    float shine = expf(-powf((phase - 0.18f) / 0.09f, 2));
    c = toward_white(c, 0.6f * shine);
    float tube = 0.72f + 0.4f * sinf(PI * clamp01((x + 0.5f) / BOOST_W));
    return with_alpha(shade(c, tube), 1);
}

static void make_boost_strips()
{
    canvas_start(picture, BOOST_W, BOOST_H, CLEAR);
    for (int y = 0; y < BOOST_H; y++)
        for (int x = 0; x < BOOST_W; x++) {
            int row = y % BOOST_PERIOD;  // whole rows only, so every period is bit-identical
            float r = 0, g = 0, b = 0;
            for (int sy = 0; sy < SUPERSAMPLE; sy++)
                for (int sx = 0; sx < SUPERSAMPLE; sx++) {
                    Rgba p = boost_stripe_colour(x + (sx + 0.5f) / SUPERSAMPLE, row + (sy + 0.5f) / SUPERSAMPLE);
                    r += p.r;
                    g += p.g;
                    b += p.b;
                }
            const float n = SUPERSAMPLE * SUPERSAMPLE;
            picture.px[y * BOOST_W + x] = {r / n, g / n, b / n, 1};
        }
}

// boost_normal.png: the gauge's fill, violet at the top to sky blue at the bottom, shaded as a tube.
static void make_gauge_fill()
{
    const int w = 10, h = 480;
    canvas_start(picture, w, h, CLEAR);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float across = (x + 0.5f) / w;
            float tube = 0.68f + 0.42f * sinf(PI * across);
            Rgba c = mix(rgb(150, 96, 255), SKY, (y + 0.5f) / h);
            c = toward_white(c, 0.45f * expf(-powf((across - 0.32f) / 0.12f, 2)));
            picture.px[y * w + x] = with_alpha(shade(c, tube), 1);
        }
}

// countdown.png: "1", "2", "3" in tiles of 80 x 100 (tile 0 is "1").
static void make_countdown_sheet()
{
    const int w = TILE_SHEETS[SHEET_COUNTDOWN].w, h = TILE_SHEETS[SHEET_COUNTDOWN].h;
    canvas_start(picture, w * TILE_SHEETS[SHEET_COUNTDOWN].columns, h, CLEAR);
    const char* digits[3] = {"1", "2", "3"};
    for (int i = 0; i < 3; i++) {
        float cx = i * w + w / 2.0f, cy = h / 2.0f;
        draw_text_centred(picture, digits[i], cx + 3, cy + 4, 70, 14, 5, rgb(0, 0, 0, 0.35f), solid(CLEAR));
        draw_text_centred(picture, digits[i], cx, cy, 70, 14, 5, NIGHT, gold_paint(cy - 35, cy + 35));
    }
}

// pointing.png: bright brackets round the four cells under the cursor, the middle left open.
static void make_cursor()
{
    canvas_start(picture, 84, 84, CLEAR);
    draw_cursor_frame(picture, 2, 2, 80, 80, 1);
}

// A light wallpaper of faint symbols for the status side of the play screen.
static void draw_symbol_wallpaper(Canvas& c, float x0, float y0, float x1, float y1, float opacity)
{
    const float step = 48;
    int n = 0;
    for (float y = y0 + step / 2; y < y1; y += step, n++)
        for (float x = x0 + step / 2 + (n % 2) * step / 2; x < x1; x += step) {
            int colour = (int)((x + y * 3) / step) % PIECE_COLOURS;
            int symbol = PIECE_LOOKS[colour].symbol;
            float k = 0.7f;
            fill_shape(c, x - 16, y - 16, x + 16, y + 16,
                       [=](float px, float py) {
                           return symbol_distance(symbol, (px - x) / k + 20, (py - y) / k + 20) * k;
                       },
                       solid(with_alpha(piece_colour(colour), opacity)));
        }
}

// back.png: the dark field on the left, the gauge channel, and a light panel for the status.
static void make_play_back()
{
    canvas_start(picture, 640, 480, MIST);
    fill_shape(picture, SIDE_PANEL_LEFT, 0, 640, 480, [](float x, float y) { return box_distance(x, y, SIDE_PANEL_LEFT, 0, 640, 480, 0); },
               vertical(0, rgb(242, 244, 252), 480, rgb(214, 218, 240)));
    draw_symbol_wallpaper(picture, SIDE_PANEL_LEFT, 0, 640, 480, 0.09f);
    // A soft shadow where the dark column meets the panel.
    for (int x = SIDE_PANEL_LEFT; x < SIDE_PANEL_LEFT + 18; x++)
        for (int y = 0; y < 480; y++)
            blend_over(picture.px[y * 640 + x], rgb(20, 24, 60), 0.25f * powf(1 - (x - SIDE_PANEL_LEFT) / 18.0f, 2));

    // The bezel round the field and the gauge channel.
    fill_shape(picture, 0, 0, SIDE_PANEL_LEFT, 480, [](float x, float y) { return box_distance(x, y, 0, 0, SIDE_PANEL_LEFT, 480, 0); },
               solid(NIGHT));
    draw_field_ground(picture, FIELD_LEFT, FIELD_TOP, BOARD_COLUMNS, BOARD_ROWS, CELL_SIZE);
    fill_shape(picture, GAUGE_LEFT, 0, GAUGE_RIGHT, 480, [](float x, float y) { return box_distance(x, y, GAUGE_LEFT, 0, GAUGE_RIGHT, 480, 0); },
               vertical(0, rgb(8, 9, 22), 480, rgb(20, 22, 48)));
    for (int i = 1; i < 4; i++) {  // quarter marks on the gauge channel
        float y = 480 - 120.0f * i;
        fill_shape(picture, GAUGE_LEFT, y - 2, GAUGE_RIGHT, y + 2,
                   [=](float x, float py) { return box_distance(x, py, GAUGE_LEFT + 1, y - 0.5f, GAUGE_RIGHT - 1, y + 0.5f, 0); },
                   solid(with_alpha(SKY, 0.4f)));
    }
    fill_shape(picture, GAUGE_RIGHT, 0, SIDE_PANEL_LEFT, 480, [](float x, float y) { return box_distance(x, y, GAUGE_RIGHT, 0, SIDE_PANEL_LEFT - 0.5f, 480, 0); },
               solid(with_alpha(SKY, 0.55f)));

    // The status card: black text stands at x 380, y 70 to 146.
    const float cx0 = 364, cy0 = 54, cx1 = 624, cy1 = 164;
    fill_shape(picture, cx0 - 10, cy0 - 10, cx1 + 16, cy1 + 16,
               [=](float x, float y) { return box_distance(x, y, cx0 + 4, cy0 + 6, cx1 + 4, cy1 + 6, 16) - 3; },
               solid(rgb(30, 34, 80, 0.16f)));
    fill_shape(picture, cx0 - 2, cy0 - 2, cx1 + 2, cy1 + 2,
               [=](float x, float y) { return box_distance(x, y, cx0, cy0, cx1, cy1, 14) + 0.5f; }, solid(LAVENDER));
    fill_shape(picture, cx0, cy0, cx1, cy1,
               [=](float x, float y) { return box_distance(x, y, cx0 + 2, cy0 + 2, cx1 - 2, cy1 - 2, 12); },
               vertical(cy0, WHITE, cy1, rgb(246, 247, 253)));
    // A strip of the nine piece colours down the card's left side.
    for (int i = 0; i < PIECE_COLOURS; i++) {
        float y0 = cy0 + 14 + i * 9.2f;
        fill_shape(picture, cx0 + 6, y0, cx0 + 12, y0 + 9,
                   [=](float x, float y) { return box_distance(x, y, cx0 + 6.5f, y0 + 1, cx0 + 11.5f, y0 + 8, 2); },
                   solid(piece_colour(i)));
    }

    // The nine pieces as a key of colours and symbols, lower right.
    const float key_x = 402, key_y = 236, key_size = 56;
    const float key_x1 = key_x + 3 * key_size, key_y1 = key_y + 3 * key_size;
    fill_shape(picture, key_x - 24, key_y - 24, key_x1 + 24, key_y1 + 24,
               [=](float x, float y) { return box_distance(x, y, key_x - 16, key_y - 16, key_x1 + 16, key_y1 + 16, 20); },
               solid(rgb(255, 255, 255, 0.55f)));
    for (int i = 0; i < PIECE_COLOURS; i++)
        draw_piece(picture, key_x + (i % 3) * key_size + 6, key_y + (i / 3) * key_size + 6, key_size - 12, i, 0);
}

// Soft coloured lights scattered over a dark backdrop.
static void draw_bokeh(Canvas& c, unsigned seed, int count, float x0, float y0, float x1, float y1, float strength)
{
    scatter_seed(seed);
    for (int i = 0; i < count; i++) {
        float x = x0 + scatter_unit() * (x1 - x0), y = y0 + scatter_unit() * (y1 - y0);
        float r = 20 + scatter_unit() * 70;
        Rgba col = piece_colour(scatter_below(PIECE_COLOURS));
        glow(c, x, y, r, with_alpha(col, strength * (0.5f + scatter_unit() * 0.5f)));
    }
}

// The menu backdrop: deep indigo to night, soft lights, a few linked pieces resting low on the left.
static void draw_menu_backdrop(Canvas& c)
{
    canvas_start(c, 640, 480, NIGHT);
    fill_shape(c, 0, 0, 640, 480, [](float x, float y) { return box_distance(x, y, 0, 0, 640, 480, 0); },
               [](float x, float y) {
                   Rgba top = mix(INDIGO, NAVY, clamp01(x / 640));
                   return mix(top, NIGHT, clamp01(y / 480));
               });
    draw_bokeh(c, 0x51DE5u, 26, 0, 0, 640, 480, 0.16f);
    // Slanted light beams.
    for (int i = 0; i < 4; i++) {
        float x0 = 60 + i * 150.0f;
        fill_shape(c, 0, 0, 640, 480,
                   [=](float x, float y) {
                       float across = (x - x0) + y * 0.45f;
                       return fabsf(across) - (14 + 10 * (i % 2));
                   },
                   [=](float, float y) { return rgb(160, 170, 255, 0.05f * (1 - clamp01(y / 480))); });
    }
}

// title_back.png: the menu, help, result and replay screens all stand on it.
static void make_title_back()
{
    draw_menu_backdrop(picture);
    // A few linked pieces resting at the bottom, between the best score on the left and the menu
    // on the right, dimmed so they stay scenery.
    static const int heap[4 * 4] = {
        -1, 3, -1, -1,
        -1, 3, 3, -1,
        0, 0, 4, 1,
        2, 0, 4, 1,
    };
    canvas_start(layer, 640, 480, CLEAR);
    draw_board(layer, heap, 4, 4, 196, 480 - 4 * 44, 44);
    lay_over(picture, layer, 0.3f);
}

// explanation_plate.png: a dark translucent panel for three lines of white edged text.
static void make_help_plate()
{
    canvas_start(picture, 640, 150, CLEAR);
    fill_shape(picture, 0, 0, 640, 150, [](float x, float y) { return box_distance(x, y, 2, 4, 638, 148, 14); },
               [](float, float y) { return mix(rgb(30, 36, 82, 0.9f), rgb(12, 14, 36, 0.92f), clamp01(y / 150)); });
    fill_shape(picture, 0, 0, 640, 150,
               [](float x, float y) {
                   float d = box_distance(x, y, 2, 4, 638, 148, 14);
                   return fabsf(d + 1) - 1;
               },
               vertical(0, with_alpha(SKY, 0.9f), 150, with_alpha(LAVENDER, 0.35f)));
    // Dots of the piece colours in the top right corner, clear of the text.
    for (int i = 0; i < PIECE_COLOURS; i++) {
        float x = 500 + i * 13.0f;
        fill_shape(picture, x - 5, 11, x + 5, 21,
                   [=](float px, float py) { return circle_distance(px, py, x, 16, 3.2f); }, solid(piece_colour(i)));
    }
}

// title_image1.png: a card of linked pieces that tumbles on the white intro screen.
static void make_title_card()
{
    const int w = 400, h = 300, cols = 9, rows = 6;
    const float x0 = 20, y0 = 30;
    canvas_start(picture, w, h, NIGHT);
    fill_shape(picture, 0, 0, w, h, [=](float x, float y) { return box_distance(x, y, 0, 0, w, h, 0); },
               [=](float x, float y) { return mix(mix(INDIGO, NAVY, x / w), NIGHT, y / h); });
    draw_field_ground(picture, x0, y0, cols, rows, TILE);
    // Diagonal bands of colour, a few pieces pushed into the next band so the groups have ragged,
    // joined edges.
    int board[rows * cols];
    scatter_seed(0xCA4Du);
    for (int row = 0; row < rows; row++)
        for (int col = 0; col < cols; col++) {
            int band = (col + row) / 2;
            if (scatter_unit() < 0.18f)
                band += 1;
            board[row * cols + col] = band % PIECE_COLOURS;
        }
    draw_board(picture, board, cols, rows, x0, y0, TILE);
    // Light sweeping across, and a gold rim so the card reads as a card.
    fill_shape(picture, 0, 0, w, h, [=](float x, float y) { return box_distance(x, y, 0, 0, w, h, 0); },
               [=](float x, float y) {
                   float beam = expf(-powf((x - y * 0.8f - 130) / 60, 2));
                   return rgb(255, 255, 255, 0.16f * beam);
               });
    fill_shape(picture, 0, 0, w, h,
               [=](float x, float y) { return fabsf(box_distance(x, y, 7, 7, w - 7, h - 7, 14)) - 1.8f; }, solid(GOLD));
    for (int i = 0; i < 4; i++)  // small sparkles on the margin
        draw_sparkle(picture, i % 2 ? w - 30.0f : 30.0f, i < 2 ? 16.0f : h - 16.0f, 6, rgb(255, 240, 170));
}

// The name in gold strokes with a white and a dark rim, centred on (cx, cy); the dot of its i is
// a small purple diamond piece.
static void draw_logo(Canvas& c, float cx, float cy, float height)
{
    const char* name = "Vireel";
    const float stroke = height * 0.2f, white_rim = height * 0.05f, dark_rim = height * 0.07f;
    float x = cx - text_width(name, height, stroke) / 2, y = cy - height / 2;
    layout_text(name, x + height * 0.05f, y + height * 0.06f, height, stroke);
    fill_text(c, stroke + 2 * (white_rim + dark_rim), solid(rgb(0, 0, 0, 0.3f)));
    layout_text(name, x, y, height, stroke);
    fill_text(c, stroke + 2 * (white_rim + dark_rim), solid(NIGHT));
    fill_text(c, stroke + 2 * white_rim, solid(WHITE));
    fill_text(c, stroke, gold_paint(y, y + height));
    float dot_x = x + (find_glyph('V')->width + GLYPH_GAP) * height + stroke + 0.05f * height;
    float dot_y = y + 0.12f * height, size = height * 0.4f;
    fill_shape(c, dot_x - size, dot_y - size, dot_x + size, dot_y + size,
               [=](float px, float py) { return circle_distance(px, py, dot_x, dot_y, size * 0.62f); }, solid(NIGHT));
    draw_piece(c, dot_x - size / 2, dot_y - size / 2, size, 4, 0);
}

// title_image2.png: the logo that shakes into view over the tumbling card.
static void make_logo()
{
    canvas_start(picture, 400, 160, CLEAR);
    draw_logo(picture, 200, 86, 80);
    draw_sparkle(picture, 300, 30, 16, WHITE);
    draw_sparkle(picture, 340, 44, 8, rgb(255, 240, 170));
}

// The dark page every help picture is drawn on, with a light frame.
static void draw_help_page(Canvas& c)
{
    canvas_start(c, 640, 480, NIGHT);
    fill_shape(c, 0, 0, 640, 480, [](float x, float y) { return box_distance(x, y, 0, 0, 640, 480, 0); },
               [](float x, float y) { return mix(mix(INDIGO, NAVY, clamp01(x / 640)), NIGHT, clamp01(y / 480)); });
    draw_bokeh(c, 0x4E1Bu, 10, 0, 0, 640, 480, 0.1f);
    fill_shape(c, 0, 0, 640, 480, [](float x, float y) { return fabsf(box_distance(x, y, 8, 8, 632, 472, 18)) - 2.5f; },
               solid(LAVENDER));
    fill_shape(c, 0, 0, 640, 480, [](float x, float y) { return -box_distance(x, y, 5, 5, 635, 475, 20); },
               solid(NIGHT));
}

// A field frame like the game's: a red line round a patch of the dark ground.
static void draw_help_field(Canvas& c, const int* colours, int cols, int rows, float x, float y, float size)
{
    draw_field_ground(c, x, y, cols, rows, size);
    draw_board(c, colours, cols, rows, x, y, size);
    float x1 = x + cols * size, y1 = y + rows * size;
    fill_shape(c, x - 4, y - 4, x1 + 4, y1 + 4,
               [=](float px, float py) {
                   return fabsf(box_distance(px, py, x - 1.5f, y - 1.5f, x1 + 1.5f, y1 + 1.5f, 0)) - 1.5f;
               },
               solid(rgb(255, 40, 40)));
}

// A bright outline hugging a group of cells (those of `colours` equal to `colour`).
static void draw_group_halo(Canvas& c, const int* colours, int cols, int rows, float x, float y, float size, int colour)
{
    auto inside = [=](float px, float py) {
        float d = 1e9f;
        for (int row = 0; row < rows; row++)
            for (int col = 0; col < cols; col++)
                if (colours[row * cols + col] == colour)
                    d = min2(d, box_distance(px, py, x + col * size, y + row * size, x + (col + 1) * size,
                                             y + (row + 1) * size, size * 0.2f));
        return d;
    };
    fill_shape(c, x - 20, y - 20, x + cols * size + 20, y + rows * size + 20,
               [=](float px, float py) { return fabsf(inside(px, py) - 4) - 3; }, solid(rgb(255, 255, 230, 0.95f)));
    fill_shape(c, x - 20, y - 20, x + cols * size + 20, y + rows * size + 20,
               [=](float px, float py) { return fabsf(inside(px, py) - 4) - 8; },
               solid(rgb(255, 240, 120, 0.25f)), MIX_ADD);
}

// Shards of a clearing piece flying out from (cx, cy).
static void draw_burst(Canvas& c, float cx, float cy, float radius, int colour)
{
    scatter_seed(0xB0057u + colour);
    glow(c, cx, cy, radius * 1.3f, with_alpha(toward_white(piece_colour(colour), 0.5f), 0.55f), MIX_ADD);
    for (int i = 0; i < 12; i++) {
        float a = i * 2 * PI / 12 + scatter_unit() * 0.4f, r = radius * (0.55f + scatter_unit() * 0.45f);
        float x = cx + r * cosf(a), y = cy + r * sinf(a), s = 5 + scatter_unit() * 6;
        fill_shape(c, x - s - 3, y - s - 3, x + s + 3, y + s + 3,
                   [=](float px, float py) { return star_distance(px, py, x, y, 3, s, 0, a) - 0.5f; },
                   solid(toward_white(piece_colour(colour), 0.2f)));
    }
    draw_sparkle(c, cx, cy, radius * 0.45f, WHITE);
    draw_sparkle(c, cx + radius * 0.7f, cy - radius * 0.6f, radius * 0.2f, rgb(255, 250, 200));
}

// explanation_graph1.png: link pieces of one colour and clear them.
static void make_help_linking()
{
    draw_help_page(picture);
    static const int field[7 * 6] = {
        1, 5, 3, 3, 6, 0,
        1, 4, 4, 3, 6, 8,
        7, 2, 4, 0, 0, 8,
        7, 2, 2, 2, 0, 5,
        6, 1, 2, 5, 3, 5,
        6, 1, 0, 7, 3, 3,
        8, 4, 0, 7, 7, 1,
    };
    const float size = 52, fx = 44, fy = 58;
    draw_help_field(picture, field, 6, 7, fx, fy, size);
    draw_group_halo(picture, field, 6, 7, fx, fy, size, 2);
    draw_arrow(picture, fx + 6 * size + 22, fy + 3.5f * size, 470, fy + 3.5f * size, 18, GOLD);
    draw_burst(picture, 540, fy + 3.5f * size, 62, 2);
    draw_clock(picture, 540, 92, 36);
    draw_text_centred(picture, "+40", 540, 352, 40, 9, 3.5f, NIGHT, gold_paint(332, 372));
}

// 2 x 2 pieces under a cursor, `size` per cell, top-left at (x, y).
static void draw_turn_square(Canvas& c, const int quad[4], float x, float y, float size)
{
    draw_field_ground(c, x - size * 0.25f, y - size * 0.25f, 1, 1, size * 2.5f);
    draw_board(c, quad, 2, 2, x, y, size);
    draw_cursor_frame(c, x - 3, y - 3, size * 2 + 6, size * 2 + 6, size / 40);
}

// explanation_graph2.png: Z turns the four pieces under the cursor clockwise, X the other way.
static void make_help_turning()
{
    draw_help_page(picture);
    static const int start[4] = {0, 1, 3, 2};  // top-left, top-right, bottom-left, bottom-right
    static const int clockwise[4] = {3, 0, 2, 1};
    static const int anticlockwise[4] = {1, 2, 0, 3};
    const float size = 60;
    const float rows_y[2] = {52, 272};
    for (int i = 0; i < 2; i++) {
        float y = rows_y[i], mid = y + size;
        Rgba accent = i == 0 ? GOLD : SKY;
        draw_turn_square(picture, start, 56, y, size);
        draw_key(picture, 222, mid - 14, 56, i == 0 ? "Z" : "X");
        if (i == 0)
            draw_turn_arrow(picture, 250, mid + 14, 50, -160, -20, 11, accent);
        else
            draw_turn_arrow(picture, 250, mid + 14, 50, -20, -160, 11, accent);
        draw_arrow(picture, 316, mid + 14, 414, mid + 14, 16, accent);
        draw_turn_square(picture, i == 0 ? clockwise : anticlockwise, 464, y, size);
    }
    // The arrow keys move the cursor: a cross of arrows between the two rows.
    draw_move_cross(picture, 320, 242, 42, 8, WHITE);
}

// explanation_graph3.png: a group of four clears and pays points, time and gauge.
static void make_help_scoring()
{
    draw_help_page(picture);
    static const int group[3 * 3] = {
        -1, 0, -1,
        0, 0, 0,
        -1, -1, -1,
    };
    const float size = 64, gx = 60, gy = 170;
    draw_group_halo(picture, group, 3, 3, gx, gy, size, 0);
    draw_board(picture, group, 3, 3, gx, gy, size);
    draw_sparkle(picture, gx + 2.7f * size, gy + 0.3f * size, 18, WHITE);
    draw_sparkle(picture, gx + 0.2f * size, gy + 0.4f * size, 12, rgb(255, 240, 170));
    draw_text_centred(picture, "+40", gx + 1.5f * size, 110, 56, 12, 4.5f, NIGHT, gold_paint(82, 138));
    draw_arrow(picture, 278, 230, 330, 230, 14, GOLD);
    draw_clock(picture, 400, 230, 46);
    draw_text_centred(picture, "+", 448, 178, 40, 10, 3.5f, NIGHT, solid(SKY));  // time added
    draw_gauge(picture, 520, 60, 44, 360, 0.62f, false);
    draw_arrow(picture, 598, 330, 598, 150, 14, SKY);
}

// explanation_graph4.png: a full gauge starts BOOST, and only five colours come down.
static void make_help_boost()
{
    draw_help_page(picture);
    static const int field[6 * 5] = {
        0, 0, 3, 1, 1,
        2, 4, 3, 3, 1,
        2, 4, 4, 0, 2,
        1, 1, 0, 0, 2,
        3, 2, 2, 4, 4,
        3, 3, 1, 4, 0,
    };
    const float size = 52, fx = 56, fy = 112;
    draw_help_field(picture, field, 5, 6, fx, fy, size);
    draw_text_centred(picture, "BOOST", 220, 60, 54, 12, 4.5f, NIGHT,
                      vertical(33, rgb(255, 250, 170), 87, rgb(255, 70, 150)));
    // The five colours BOOST keeps.
    for (int i = 0; i < 5; i++)
        draw_piece(picture, 392, 92 + i * 66, 56, i, 0);
    draw_gauge(picture, 500, 60, 44, 360, 1.0f, true);
    glow(picture, 522, 240, 140, rgb(255, 120, 200, 0.35f), MIX_ADD);
    draw_sparkle(picture, 522, 52, 20, WHITE);
}

// A replay slot card with a play sign and its number.
static void draw_slot(Canvas& c, float x, float y, const char* number, bool chosen)
{
    const float w = 150, h = 112;
    Rgba rim = chosen ? GOLD : LAVENDER;
    fill_shape(c, x - 4, y - 4, x + w + 4, y + h + 4,
               [=](float px, float py) { return box_distance(px, py, x, y, x + w, y + h, 16) - 2; }, solid(rim));
    fill_shape(c, x, y, x + w, y + h, [=](float px, float py) { return box_distance(px, py, x, y, x + w, y + h, 16); },
               vertical(y, rgb(40, 46, 100), y + h, NAVY));
    const float play[] = {x + 26, y + 34, x + 26, y + 78, x + 62, y + 56};
    fill_shape(c, x + 20, y + 28, x + 70, y + 84,
               [=](float px, float py) { return polygon_distance(px, py, play, 3) - 3; }, solid(chosen ? GOLD : SKY));
    if (chosen)
        draw_text_centred(c, number, x + 106, y + h / 2, 56, 11, 3.5f, NIGHT, gold_paint(y + 28, y + 84));
    else
        draw_text_centred(c, number, x + 106, y + h / 2, 56, 11, 3.5f, NIGHT, solid(WHITE));
}

// A gold medal with a star: the best score.
static void draw_medal(Canvas& c, float cx, float cy, float radius)
{
    const float left_ribbon[] = {cx - radius * 0.9f, cy - radius * 1.8f, cx - radius * 0.2f, cy - radius * 1.8f,
                                 cx + radius * 0.2f, cy - radius * 0.5f, cx - radius * 0.5f, cy - radius * 0.5f};
    const float right_ribbon[] = {cx + radius * 0.9f, cy - radius * 1.8f, cx + radius * 0.2f, cy - radius * 1.8f,
                                  cx - radius * 0.2f, cy - radius * 0.5f, cx + radius * 0.5f, cy - radius * 0.5f};
    float pad = radius * 2.5f;
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return polygon_distance(x, y, left_ribbon, 4) - 2; }, solid(rgb(232, 52, 64)));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return polygon_distance(x, y, right_ribbon, 4) - 2; }, solid(rgb(48, 110, 240)));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, radius + 2.5f); }, solid(NIGHT));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) { return circle_distance(x, y, cx, cy, radius); },
               gold_paint(cy - radius, cy + radius));
    fill_shape(c, cx - pad, cy - pad, cx + pad, cy + pad,
               [=](float x, float y) {
                   return star_distance(x, y, cx, cy + radius * 0.05f, 5, radius * 0.62f, radius * 0.26f, 0);
               },
               solid(rgb(255, 250, 220)));
}

// explanation_graph5.png: time runs out, and up to three games can be kept as replays.
static void make_help_ending()
{
    draw_help_page(picture);
    // The banner.
    fill_shape(picture, 40, 60, 600, 190, [](float x, float y) { return box_distance(x, y, 50, 70, 590, 180, 22); },
               vertical(70, rgb(255, 90, 90, 0.95f), 180, rgb(170, 20, 40, 0.95f)));
    fill_shape(picture, 40, 60, 600, 190,
               [](float x, float y) { return fabsf(box_distance(x, y, 50, 70, 590, 180, 22)) - 2.5f; }, solid(NIGHT));
    draw_text_centred(picture, "TIME UP", 320, 125, 62, 13, 4.5f, NIGHT, vertical(94, WHITE, 156, rgb(255, 220, 220)));
    draw_clock(picture, 76, 72, 34);
    for (int i = 0; i < 3; i++) {
        const char* numbers[3] = {"1", "2", "3"};
        draw_slot(picture, 56 + i * 186.0f, 272, numbers[i], i == 0);
    }
    draw_arrow(picture, 320, 200, 320, 254, 14, GOLD);
    draw_medal(picture, 470, 234, 24);
}

// The window and desktop icon, `size` pixels square: four pieces of different colours under the
// cursor's brackets, drawn for 32 and scaled in shape, not in pixels.
static void make_icon(int size)
{
    const float k = size / 32.0f;
    canvas_start(picture, size, size, CLEAR);
    fill_shape(picture, 0, 0, 32 * k, 32 * k,
               [=](float x, float y) { return box_distance(x, y, 0, 0, 32 * k, 32 * k, 6 * k); }, solid(NAVY));
    static const int quad[4] = {0, 1, 3, 2};
    draw_board(picture, quad, 2, 2, 2 * k, 2 * k, 14 * k);
    draw_cursor_frame(picture, 1 * k, 1 * k, 30 * k, 30 * k, 0.42f * k);
}

// The sizes of the desktop icons (share/icons/hicolor/NxN/apps).
static const int desktop_icon_sizes[] = {16, 32, 48, 64, 128, 256};

// ---------------------------------------------------------------------------------------------
// Writing the files

// The picture as 0xAARRGGBB words in file_pixels; fully clear pixels are 0 throughout.
static void picture_to_words()
{
    for (int i = 0; i < picture.w * picture.h; i++) {
        const Rgba& p = picture.px[i];
        unsigned a = (unsigned)lroundf(clamp01(p.a) * 255);
        unsigned r = (unsigned)lroundf(clamp01(p.r) * 255);
        unsigned g = (unsigned)lroundf(clamp01(p.g) * 255);
        unsigned b = (unsigned)lroundf(clamp01(p.b) * 255);
        file_pixels[i] = a ? (a << 24 | r << 16 | g << 8 | b) : 0;
    }
}

static int save_picture(const char* folder, const char* name)
{
    picture_to_words();
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    if (i_write_png(path, picture.w, picture.h, file_pixels) != 0) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", path);
        return -1;
    }
    return 0;
}

// The icon as C array text that the window code includes.
static int save_icon(const char* path)
{
    make_icon(32);
    picture_to_words();
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", path);
        return -1;
    }
    std::fprintf(f, "// 32 x 32 window icon, 0xAARRGGBB row by row; written by tools/make_assets.cpp.\n");
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            std::fprintf(f, "0x%08X,%s", file_pixels[y * 32 + x], x < 31 ? " " : "\n");
    return std::fclose(f) == 0 ? 0 : -1;
}

static int save_desktop_icons(const char* folder)
{
    int failed = 0;
    for (int size : desktop_icon_sizes) {
        char name[32];
        std::snprintf(name, sizeof name, "%dx%d.png", size, size);
        make_icon(size);
        failed |= save_picture(folder, name) != 0;
    }
    return failed ? -1 : 0;
}

struct Picture {
    const char* name;
    void (*make)();
};

static const Picture PICTURES[] = {
    {"piece.png", make_piece_sheet},
    {"effect.png", make_glow_sheet},
    {"boost.png", make_boost_strips},
    {"break_effect.png", make_break_sheet},
    {"countdown.png", make_countdown_sheet},
    {"boost_normal.png", make_gauge_fill},
    {"pointing.png", make_cursor},
    {"back.png", make_play_back},
    {"title_image1.png", make_title_card},
    {"title_image2.png", make_logo},
    {"title_back.png", make_title_back},
    {"explanation_plate.png", make_help_plate},
    {"explanation_graph1.png", make_help_linking},
    {"explanation_graph2.png", make_help_turning},
    {"explanation_graph3.png", make_help_scoring},
    {"explanation_graph4.png", make_help_boost},
    {"explanation_graph5.png", make_help_ending},
};

int main(int argc, char** argv)
{
    const char* folder = argc > 1 ? argv[1] : ASSET_FOLDER_NAME;
    const char* icon = argc > 2 ? argv[2] : "src/platform/sdl/icon_pixels.inc";
    const char* icon_folder = argc > 3 ? argv[3] : "dist/icons";
    int failed = 0;
    for (const Picture& p : PICTURES) {
        p.make();
        if (save_picture(folder, p.name) != 0)
            failed = 1;
    }
    if (save_icon(icon) != 0 || save_desktop_icons(icon_folder) != 0)
        failed = 1;
    return failed;
}
