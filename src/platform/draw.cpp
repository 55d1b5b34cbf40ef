// The software renderer behind every draw call: images, tiles, boxes and blending into the back buffer.
#include "platform/draw_internal.h"
#include "platform/png.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The game loads about 270 images and tiles; tools and tests make more.
enum { IMAGE_LIMIT = 4096 };

unsigned back_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];

static ImageRecord images[IMAGE_LIMIT];
static int image_count;  // handles 0..image_count-1 are in use; none is ever given back singly
static int drawing_on = 1;
static int blend_mode = BLEND_NONE;
static int blend_param = 255;

void i_video_init(void)
{
    i_video_shutdown();
    std::memset(back_buffer, 0, sizeof back_buffer);
    drawing_on = 1;
    blend_mode = BLEND_NONE;
    blend_param = 255;
}

void i_video_shutdown(void)
{
    for (int i = 0; i < image_count; i++)
        std::free(images[i].block);
    std::memset(images, 0, sizeof images);
    image_count = 0;
}

const unsigned* i_screen_pixels(void) { return back_buffer; }

int i_screen_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT)
        return 0;
    return static_cast<int>(back_buffer[y * SCREEN_WIDTH + x] & 0xFFFFFFu);
}

int i_clear_screen(void)
{
    std::memset(back_buffer, 0, sizeof back_buffer);
    return 0;
}

void i_set_drawing(int on) { drawing_on = on ? 1 : 0; }
int i_drawing(void) { return drawing_on; }

int i_rgb(int red, int green, int blue) { return red * 65536 + green * 256 + blue; }

void i_set_blend(int mode, int param)
{
    blend_mode = (mode == BLEND_ALPHA || mode == BLEND_ADD) ? mode : BLEND_NONE;
    blend_param = param < 0 ? 0 : param > 255 ? 255 : param;
}

PaintSetting current_paint(int use_alpha)
{
    PaintSetting paint;
    paint.add = blend_mode == BLEND_ADD;
    paint.strength = blend_mode == BLEND_NONE ? 255 : blend_param;
    paint.use_alpha = use_alpha ? 1 : 0;
    return paint;
}

// ---- Image records -------------------------------------------------------------------------

const ImageRecord* image_record(int handle)
{
    if (handle < 0 || handle >= image_count)
        return nullptr;
    return &images[handle];
}

// Looked at once when an image is made, so plain draws of it can take the quickest loop.
static int alpha_kind_of(const unsigned* pixels, int pitch, int w, int h)
{
    int kind = ALPHA_OPAQUE;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            unsigned a = pixels[y * pitch + x] >> 24;
            if (a == 0)
                kind = ALPHA_CUTOUT;
            else if (a != 255)
                return ALPHA_SOFT;
        }
    return kind;
}

// Fills the next record; the caller has checked there is room.
static int add_record(const unsigned* pixels, int pitch, int w, int h, unsigned* block)
{
    ImageRecord* image = &images[image_count];
    image->pixels = pixels;
    image->pitch = pitch;
    image->w = w;
    image->h = h;
    image->alpha_kind = alpha_kind_of(pixels, pitch, w, h);
    image->block = block;
    return image_count++;
}

int i_load_image(const char* path)
{
    int w = 0, h = 0;
    unsigned* pixels = nullptr;
    if (!path || image_count >= IMAGE_LIMIT || read_png_argb(path, &w, &h, &pixels) != 0)
        return -1;
    if (w <= 0 || h <= 0) {
        std::free(pixels);
        return -1;
    }
    return add_record(pixels, w, w, h, pixels);
}

// Whether a sheet of sheet_w x sheet_h holds the whole grid the call asks for.
static int grid_fits(int count, int columns, int rows, int w, int h, int sheet_w, int sheet_h)
{
    if (count <= 0 || columns <= 0 || rows <= 0 || w <= 0 || h <= 0)
        return 0;
    if (static_cast<long long>(columns) * rows < count)
        return 0;
    return static_cast<long long>(columns) * w <= sheet_w && static_cast<long long>(rows) * h <= sheet_h;
}

int i_load_divided_image(const char* path, int count, int columns, int rows, int w, int h, int* handles)
{
    if (!handles || count <= 0)
        return -1;
    for (int j = 0; j < count; j++)
        handles[j] = -1;
    int sheet_w = 0, sheet_h = 0;
    unsigned* sheet = nullptr;
    if (!path || count > IMAGE_LIMIT - image_count || read_png_argb(path, &sheet_w, &sheet_h, &sheet) != 0)
        return -1;
    if (!grid_fits(count, columns, rows, w, h, sheet_w, sheet_h)) {
        std::free(sheet);
        return -1;
    }
    for (int j = 0; j < count; j++) {
        const unsigned* corner = sheet + (j / columns) * h * sheet_w + (j % columns) * w;
        handles[j] = add_record(corner, sheet_w, w, h, j == 0 ? sheet : nullptr);
    }
    return 0;
}

int i_make_image(int w, int h, const unsigned* argb)
{
    if (!argb || w <= 0 || h <= 0 || image_count >= IMAGE_LIMIT)
        return -1;
    size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(unsigned);
    unsigned* copy = static_cast<unsigned*>(std::malloc(bytes));
    if (!copy)
        return -1;
    std::memcpy(copy, argb, bytes);
    return add_record(copy, w, w, h, copy);
}

int i_image_size(int handle, int* w, int* h)
{
    const ImageRecord* image = image_record(handle);
    if (!image)
        return -1;
    if (w)
        *w = image->w;
    if (h)
        *h = image->h;
    return 0;
}

// ---- Painting rows -------------------------------------------------------------------------

void paint_row(unsigned* __restrict dst, const unsigned* __restrict src, int n, PaintSetting paint, int alpha_kind)
{
    // No tests per pixel in any loop below, so each runs several pixels at a time.
    unsigned strength = static_cast<unsigned>(paint.strength);
    int every_alpha_full = !paint.use_alpha || alpha_kind == ALPHA_OPAQUE;
    if (strength == 0)
        return;
    if (!paint.add && strength == 255) {
        if (every_alpha_full) {
            for (int i = 0; i < n; i++)
                dst[i] = src[i] & 0xFFFFFFu;
        } else if (alpha_kind == ALPHA_CUTOUT) {
            for (int i = 0; i < n; i++) {
                unsigned taken = static_cast<unsigned>(static_cast<int>(src[i]) >> 31);  // all ones when alpha is 255
                dst[i] = (src[i] & 0xFFFFFFu & taken) | (dst[i] & ~taken);
            }
        } else {
            for (int i = 0; i < n; i++)
                dst[i] = mix_rgb(dst[i], src[i], src[i] >> 24);  // exact at alpha 0 and 255
        }
        return;
    }
    // Blending on: one loop per case so the inner loops carry no mode tests.
    if (every_alpha_full) {
        if (paint.add)
            for (int i = 0; i < n; i++)
                dst[i] = add_rgb(dst[i], src[i], strength);
        else
            for (int i = 0; i < n; i++)
                dst[i] = mix_rgb(dst[i], src[i], strength);
        return;
    }
    if (paint.add) {
        for (int i = 0; i < n; i++)
            dst[i] = add_rgb(dst[i], src[i], div255((src[i] >> 24) * strength));
        return;
    }
    for (int i = 0; i < n; i++)
        dst[i] = mix_rgb(dst[i], src[i], div255((src[i] >> 24) * strength));
}

// One colour over n pixels of a row, as a box paints it.
static void paint_fill(unsigned* __restrict dst, unsigned color, int n, PaintSetting paint)
{
    unsigned s = static_cast<unsigned>(paint.strength);
    if (s == 0)
        return;
    if (paint.add) {
        unsigned part = mix_rgb(0, color, s);  // what every pixel gains
        for (int i = 0; i < n; i++)
            dst[i] = add_rgb(dst[i], part, 255);
    } else if (s == 255) {
        for (int i = 0; i < n; i++)
            dst[i] = color;
    } else {
        for (int i = 0; i < n; i++)
            dst[i] = mix_rgb(dst[i], color, s);
    }
}

// A w x h block of pixels with its top-left at (x, y), cut to the screen.
static void blit_block(long long x, long long y, const unsigned* pixels, int pitch, int w, int h, PaintSetting paint,
                       int alpha_kind)
{
    long long left = x > 0 ? x : 0, top = y > 0 ? y : 0;
    long long right = x + w, bottom = y + h;
    if (right > SCREEN_WIDTH)
        right = SCREEN_WIDTH;
    if (bottom > SCREEN_HEIGHT)
        bottom = SCREEN_HEIGHT;
    if (left >= right || top >= bottom)
        return;
    int n = static_cast<int>(right - left);
    for (long long row = top; row < bottom; row++) {
        const unsigned* src = pixels + (row - y) * pitch + (left - x);
        paint_row(back_buffer + row * SCREEN_WIDTH + left, src, n, paint, alpha_kind);
    }
}

// ---- Draw calls ----------------------------------------------------------------------------

void i_draw_image(int x, int y, int handle, int transparent)
{
    const ImageRecord* image = image_record(handle);
    if (!drawing_on || !image)
        return;
    blit_block(x, y, image->pixels, image->pitch, image->w, image->h, current_paint(transparent),
               image->alpha_kind);
}

void i_draw_image_rotated(int x, int y, double scale, double angle, int handle, int transparent)
{
    const ImageRecord* image = image_record(handle);
    if (!drawing_on || !image)
        return;
    if (scale == 1.0 && angle == 0.0) {
        // The plain case lands on whole pixels exactly where the sampled path would put it.
        blit_block(x - (image->w + 1LL) / 2, y - (image->h + 1LL) / 2, image->pixels, image->pitch, image->w,
                   image->h, current_paint(transparent), image->alpha_kind);
        return;
    }
    warp_turned(image, x, y, scale, angle, current_paint(transparent));
}

void i_draw_image_quad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                       int transparent)
{
    const ImageRecord* image = image_record(handle);
    if (!drawing_on || !image)
        return;
    const int corner_x[4] = {x1, x2, x3, x4};
    const int corner_y[4] = {y1, y2, y3, y4};
    warp_quad(image, corner_x, corner_y, current_paint(transparent));
}

// Part of a row of the box, cut to the screen; (x1, x2) is half-open.
static void box_span(int y, long long x1, long long x2, unsigned color, PaintSetting paint)
{
    if (y < 0 || y >= SCREEN_HEIGHT)
        return;
    if (x1 < 0)
        x1 = 0;
    if (x2 > SCREEN_WIDTH)
        x2 = SCREEN_WIDTH;
    if (x1 < x2)
        paint_fill(back_buffer + y * SCREEN_WIDTH + x1, color, static_cast<int>(x2 - x1), paint);
}

void i_draw_box(int x1, int y1, int x2, int y2, int color, int filled)
{
    if (!drawing_on || x2 <= x1 || y2 <= y1)
        return;
    unsigned rgb = static_cast<unsigned>(color) & 0xFFFFFFu;
    PaintSetting paint = current_paint(0);
    long long top = y1 > 0 ? y1 : 0, bottom = y2 < SCREEN_HEIGHT ? y2 : SCREEN_HEIGHT;
    if (filled) {
        for (long long y = top; y < bottom; y++)
            box_span(static_cast<int>(y), x1, x2, rgb, paint);
        return;
    }
    // Each border pixel once, so a blended outline is even all round, corners included.
    box_span(y1, x1, x2, rgb, paint);
    if (y2 - 1 != y1)
        box_span(y2 - 1, x1, x2, rgb, paint);
    if (top < y1 + 1)
        top = y1 + 1;
    if (bottom > y2 - 1)
        bottom = y2 - 1;
    for (long long y = top; y < bottom; y++) {
        box_span(static_cast<int>(y), x1, static_cast<long long>(x1) + 1, rgb, paint);
        if (x2 - 1 != x1)
            box_span(static_cast<int>(y), x2 - 1LL, x2, rgb, paint);
    }
}

void i_blit_argb(int x, int y, int w, int h, const unsigned* argb, int pitch)
{
    if (!drawing_on || !argb || w <= 0 || h <= 0 || pitch < w)
        return;
    blit_block(x, y, argb, pitch, w, h, current_paint(1), ALPHA_SOFT);
}
