// Inside the renderer: image records, the current way of painting, and pixel mixing shared by its files.
#pragma once

#include "platform/frame_scale.h"
#include "platform/i_video.h"

// What a picture's alpha holds, which decides how fast its rows can go down.
enum {
    ALPHA_OPAQUE = 0,  // every alpha is 255: rows are copied
    ALPHA_CUTOUT = 1,  // every alpha is 0 or 255: each pixel is either taken or left
    ALPHA_SOFT = 2     // anything else: each pixel is mixed by its alpha
};

// Where one row of a picture shows: pixels outside [first, end) are fully transparent, and those
// in [solid_first, solid_end) (its longest run of them) fully opaque.
struct RowSpan {
    int first, solid_first, solid_end, end;
};

// One drawable picture: a window into pixels 0xAARRGGBB. Tiles of one sheet share the sheet's
// pixels; only the record that owns the block frees it.
struct ImageRecord {
    const unsigned* pixels;  // top-left pixel; null while a packed picture is not decoded
    int pitch;               // pixels from one row to the next
    int w, h;
    int alpha_kind;          // ALPHA_OPAQUE, ALPHA_CUTOUT or ALPHA_SOFT, found when it is made
    unsigned* block;         // the malloc'd block this record frees, or null
    RowSpan* spans;          // one a row, for pictures with alpha (malloc'd, this record's own); or null
    unsigned char* packed;   // a packed picture's PNG bytes (i_load_image_packed), or null
    long packed_size;
    unsigned long long last_painted;  // packed pictures: which to drop first
};

// How a draw call puts its pixels down, worked out once from the blend mode and the call.
struct PaintSetting {
    int add;        // 1: added to the screen; 0: mixed over it
    int strength;   // 0..255, the blend parameter (255 without blending)
    int use_alpha;  // 1: each source pixel's alpha weighs it too
};

// Widest row a draw call can touch: the screen's.
enum { ROW_MAX = SCREEN_WIDTH };

// The back buffer, row by row.
extern unsigned back_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];
// The rows a paint may touch, paint_top <= y < paint_bottom: a frame is painted again only where
// it changed.
extern int paint_top, paint_bottom;

// How a frame is painted. The plain way is what the renderer did before it knew better, kept so
// the tests can check that the quick way paints exactly the same pixels.
enum {
    PAINT_QUICK = 0,  // only the rows that changed, from the last opaque picture covering them; each
                      // picture's transparent ends skipped and its opaque inside copied
    PAINT_PLAIN = 1   // from black, every call, every pixel by its alpha; changed rows found by comparing
};
// For benchmarks: the way frames are painted from now on (the next one painted whole).
void set_paint_way(int way);
// For tests: the pending frame as the plain way paints it, into `out` (SCREEN_WIDTH x
// SCREEN_HEIGHT pixels); the back buffer and what the renderer knows of it stay as they were. A
// frame painted at once (after i_blit_argb) has no list: it is copied as it is.
void paint_plainly_into(unsigned* out);

// Puts n source pixels onto dst, one row.
// `alpha_kind` says what the source alphas can be (ALPHA_SOFT when unknown).
void paint_row(unsigned* dst, const unsigned* src, int n, PaintSetting paint, int alpha_kind);

// A cached string of the text renderer: w x h pixels 0xAARRGGBB (w a row) at (x, y),
// honouring alpha and the blend mode. `stamp` names what the block holds, never reused for other
// pixels, so a frame drawing the same strings again is known to be the same frame.
void blit_text_block(int x, int y, int w, int h, const unsigned* argb, unsigned long long stamp);
// Before a block a draw may still point at is freed, or when the list is full: what is pending
// is painted, and the rest of the frame paints as it is drawn.
void paint_draws_now(void);
// The rows painted since the present path last asked, runs closer than a few rows
// merged, into bands[0..CHANGED_BANDS_MAX); returns how many (0: the frame is the one it took
// before), or -1 when they are not known (painted at once, or the plain way): then the frame must
// be compared with the one sent.
int take_painted_rows(RowBand bands[CHANGED_BANDS_MAX]);
// A number that moves whenever the back buffer's pixels may have
// changed (the pending draws painted first), so a frame like the one sent before is not sent.
unsigned screen_version(void);

// Called when a frame is painted, for every scale and angle but the plain 1.0 and 0: the image
// centred on (cx, cy), scaled, turned clockwise by `angle` radians, sampled nearest-neighbour.
void warp_turned(const ImageRecord* image, int cx, int cy, double scale, double angle, PaintSetting paint);
// The image stretched over four corners (TL, TR, BR, BL).
void warp_quad(const ImageRecord* image, const int corner_x[4], const int corner_y[4], PaintSetting paint);

// Rounded v / 255 for v in 0..65025, without a division.
static inline unsigned div255(unsigned v)
{
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// src x s + dst x (1 - s), s in 0..255, all three channels at once (red and blue share a word).
static inline unsigned mix_rgb(unsigned dst, unsigned src, unsigned s)
{
    unsigned t = 255 - s;
    unsigned rb = (src & 0xFF00FFu) * s + (dst & 0xFF00FFu) * t + 0x800080u;
    unsigned g = (src & 0x00FF00u) * s + (dst & 0x00FF00u) * t + 0x008000u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
    return rb | g;
}

// min(255, dst + src x s) per channel.
static inline unsigned add_rgb(unsigned dst, unsigned src, unsigned s)
{
    unsigned part = mix_rgb(0, src, s);  // exact at 0 and 255 too
    unsigned rb = (dst & 0xFF00FFu) + (part & 0xFF00FFu);
    unsigned g = (dst & 0x00FF00u) + (part & 0x00FF00u);
    unsigned rb_over = rb & 0x1000100u;  // a carry out of red or blue
    unsigned g_over = g & 0x10000u;
    rb |= rb_over - (rb_over >> 8);      // a carried channel becomes 255
    g |= g_over - (g_over >> 8);
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}
