// The software renderer behind every draw call: images, tiles, boxes and blending into the back buffer.
#include "platform/draw_internal.h"
#include "platform/png.h"

#include <cmath>
#include <cstdio>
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

// ---- The frame's draw list -----------------------------------------------------------------
// Draw calls are kept in a list and painted when the frame is looked at (presented, or read by a
// test or a tool). Most frames of a puzzle game repeat the one before: when the list equals the
// one that painted the back buffer, the back buffer already holds the frame, and neither painting
// nor sending it costs anything.

// A frame draws a few hundred things; a longer one paints at once from there on.
enum { DRAW_LIST_MAX = 2048 };
enum { DRAW_IMAGE, DRAW_TURNED, DRAW_QUAD, DRAW_BOX, DRAW_TEXT };

namespace {
// One draw call with everything that decides its pixels. Commands are zeroed whole before they
// are filled, so two lists compare with memcmp.
struct DrawCommand {
    int kind;
    int handle;          // images
    int flag;            // images: transparent; boxes: filled
    int color;           // boxes
    int v[8];            // the call's coordinates
    PaintSetting paint;  // the blend state when the call was made
    double scale, angle;              // DRAW_TURNED
    const unsigned* pixels;           // DRAW_TEXT: the text cache's block...
    unsigned long long stamp;         // ...and the stamp of what it holds
};
}  // namespace

static DrawCommand pending[DRAW_LIST_MAX];  // the calls since the frame was cleared
static int pending_count;
static int pending_settled;                 // 1: the back buffer holds the pending calls' frame
static DrawCommand painted[DRAW_LIST_MAX];  // the calls the back buffer shows, painted from black
static int painted_count;
static int painted_valid = 1;               // 0: the back buffer is not what `painted` paints
static int painting_at_once;                // 1: calls paint as they come, until the next clear
static unsigned screen_version_now;         // moves each time the back buffer is painted

static void paint_command(const DrawCommand& command);

// Paints the pending calls into the back buffer unless it holds their frame already (the frame
// is looked at more than once a pass: the lists are compared once).
static void settle_frame(void)
{
    if (painting_at_once || pending_settled)
        return;
    pending_settled = 1;
    size_t bytes = static_cast<size_t>(pending_count) * sizeof(DrawCommand);
    if (painted_valid && pending_count == painted_count && std::memcmp(pending, painted, bytes) == 0)
        return;
    std::memset(back_buffer, 0, sizeof back_buffer);
    for (int i = 0; i < pending_count; i++)
        paint_command(pending[i]);
    std::memcpy(painted, pending, bytes);
    painted_count = pending_count;
    painted_valid = 1;
    screen_version_now++;
}

void paint_draws_now(void)
{
    settle_frame();
    painting_at_once = 1;
    painted_valid = 0;
}

// Called by every draw call once its arguments are checked: the command goes on the list, or is
// painted at once when the list is full or painting at once.
static void take_command(const DrawCommand& command)
{
    if (!painting_at_once && pending_count == DRAW_LIST_MAX)
        paint_draws_now();
    if (painting_at_once) {
        paint_command(command);
        screen_version_now++;
        return;
    }
    pending[pending_count++] = command;
    pending_settled = 0;
}

static DrawCommand blank_command(int kind)
{
    DrawCommand command;
    std::memset(&command, 0, sizeof command);
    command.kind = kind;
    return command;
}

unsigned screen_version(void)
{
    settle_frame();
    return screen_version_now;
}

void i_video_init(void)
{
    i_video_shutdown();
    std::memset(back_buffer, 0, sizeof back_buffer);
    pending_count = 0;
    pending_settled = 1;  // an empty list on a black back buffer
    painted_count = 0;
    painted_valid = 1;
    painting_at_once = 0;
    screen_version_now++;
    drawing_on = 1;
    blend_mode = BLEND_NONE;
    blend_param = 255;
}

void i_video_shutdown(void)
{
    // The pending calls point at images about to go: they are painted first, and the back buffer
    // keeps that frame until it is cleared.
    paint_draws_now();
    for (int i = 0; i < image_count; i++) {
        std::free(images[i].block);
        std::free(images[i].packed);
    }
    std::memset(images, 0, sizeof images);
    image_count = 0;
}

const unsigned* i_screen_pixels(void)
{
    settle_frame();
    return back_buffer;
}

int i_screen_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT)
        return 0;
    settle_frame();
    return static_cast<int>(back_buffer[y * SCREEN_WIDTH + x] & 0xFFFFFFu);
}

// The black is painted with the list, when the frame is looked at.
int i_clear_screen(void)
{
    if (painting_at_once) {
        painting_at_once = 0;
        painted_valid = 0;
    }
    pending_count = 0;
    pending_settled = 0;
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

// ---- Packed pictures ------------------------------------------------------------------------

// Big pictures shown one at a time: the page on screen and the one turned from.
enum { PACKED_DECODED_MAX = 2 };
static unsigned long long paint_clock;  // counts packed pictures painted, to find the oldest

static void drop_oldest_packed(void)
{
    int decoded = 0;
    ImageRecord* oldest = nullptr;
    for (int i = 0; i < image_count; i++) {
        ImageRecord* image = &images[i];
        if (!image->packed || !image->block)
            continue;
        decoded++;
        if (!oldest || image->last_painted < oldest->last_painted)
            oldest = image;
    }
    if (decoded < PACKED_DECODED_MAX)
        return;
    std::free(oldest->block);
    oldest->block = nullptr;
    oldest->pixels = nullptr;
}

const ImageRecord* painted_image(int handle)
{
    if (handle < 0 || handle >= image_count)
        return nullptr;
    ImageRecord* image = &images[handle];
    if (!image->packed)
        return image;
    image->last_painted = ++paint_clock;
    if (image->pixels)
        return image;
    drop_oldest_packed();
    int w = 0, h = 0;
    unsigned* pixels = nullptr;
    if (decode_png_argb(image->packed, image->packed_size, &w, &h, &pixels) != 0)
        return nullptr;
    if (w != image->w || h != image->h) {  // cannot happen: the bytes are the ones measured at load
        std::free(pixels);
        return nullptr;
    }
    image->block = pixels;
    image->pixels = pixels;
    return image;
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

// A picture the game goes without is said once on stderr, as a sound left silent is. Returns -1.
static int picture_left_out(const char* path, const char* why)
{
    std::fprintf(stderr, "vireel: picture %s left out: %s\n", path ? path : "(none)", why);
    return -1;
}
static const char NOT_A_PICTURE[] = "missing, not a regular file, or not a PNG that can be read";

int i_load_image(const char* path)
{
    int w = 0, h = 0;
    unsigned* pixels = nullptr;
    if (!path || image_count >= IMAGE_LIMIT)
        return -1;
    if (read_png_argb(path, &w, &h, &pixels) != 0)
        return picture_left_out(path, NOT_A_PICTURE);
    if (w <= 0 || h <= 0) {
        std::free(pixels);
        return picture_left_out(path, NOT_A_PICTURE);
    }
    return add_record(pixels, w, w, h, pixels);
}

int i_load_image_packed(const char* path)
{
    unsigned char* bytes = nullptr;
    long size = path && image_count < IMAGE_LIMIT ? read_png_bytes(path, &bytes) : -1;
    if (size < 0)
        return i_load_image(path);
    int w = 0, h = 0;
    unsigned* pixels = nullptr;
    if (decode_png_argb(bytes, size, &w, &h, &pixels) != 0 || w <= 0 || h <= 0) {
        std::free(pixels);
        std::free(bytes);
        return picture_left_out(path, NOT_A_PICTURE);
    }
    // Decoded once to learn its size and alphas; painting decodes it again.
    int handle = add_record(pixels, w, w, h, nullptr);
    std::free(pixels);
    images[handle].pixels = nullptr;
    images[handle].packed = bytes;
    images[handle].packed_size = size;
    return handle;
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
    if (!path || count > IMAGE_LIMIT - image_count)
        return -1;
    if (read_png_argb(path, &sheet_w, &sheet_h, &sheet) != 0)
        return picture_left_out(path, NOT_A_PICTURE);
    if (!grid_fits(count, columns, rows, w, h, sheet_w, sheet_h)) {
        std::free(sheet);
        return picture_left_out(path, "too small for its tiles");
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
    if (!drawing_on || !image_record(handle))
        return;
    DrawCommand command = blank_command(DRAW_IMAGE);
    command.handle = handle;
    command.v[0] = x;
    command.v[1] = y;
    command.paint = current_paint(transparent);
    take_command(command);
}

void i_draw_image_rotated(int x, int y, double scale, double angle, int handle, int transparent)
{
    if (!drawing_on || !image_record(handle))
        return;
    DrawCommand command = blank_command(DRAW_TURNED);
    command.handle = handle;
    command.v[0] = x;
    command.v[1] = y;
    command.scale = scale;
    command.angle = angle;
    command.paint = current_paint(transparent);
    take_command(command);
}

void i_draw_image_quad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                       int transparent)
{
    if (!drawing_on || !image_record(handle))
        return;
    DrawCommand command = blank_command(DRAW_QUAD);
    command.handle = handle;
    const int corners[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    std::memcpy(command.v, corners, sizeof corners);
    command.paint = current_paint(transparent);
    take_command(command);
}

void i_draw_box(int x1, int y1, int x2, int y2, int color, int filled)
{
    if (!drawing_on || x2 <= x1 || y2 <= y1)
        return;
    DrawCommand command = blank_command(DRAW_BOX);
    const int corners[4] = {x1, y1, x2, y2};
    std::memcpy(command.v, corners, sizeof corners);
    command.color = static_cast<int>(static_cast<unsigned>(color) & 0xFFFFFFu);
    command.flag = filled ? 1 : 0;
    command.paint = current_paint(0);
    take_command(command);
}

void blit_text_block(int x, int y, int w, int h, const unsigned* argb, unsigned long long stamp)
{
    if (!drawing_on || !argb || w <= 0 || h <= 0)
        return;
    DrawCommand command = blank_command(DRAW_TEXT);
    const int box[4] = {x, y, w, h};
    std::memcpy(command.v, box, sizeof box);
    command.pixels = argb;
    command.stamp = stamp;
    command.paint = current_paint(1);
    take_command(command);
}

// ---- Painting the calls --------------------------------------------------------------------

static void paint_image(const DrawCommand& command)
{
    const ImageRecord* image = painted_image(command.handle);
    if (!image)
        return;
    blit_block(command.v[0], command.v[1], image->pixels, image->pitch, image->w, image->h, command.paint,
               image->alpha_kind);
}

static void paint_turned(const DrawCommand& command)
{
    const ImageRecord* image = painted_image(command.handle);
    if (!image)
        return;
    int x = command.v[0], y = command.v[1];
    if (command.scale == 1.0 && command.angle == 0.0) {
        // The plain case lands on whole pixels exactly where the sampled path would put it.
        blit_block(x - (image->w + 1LL) / 2, y - (image->h + 1LL) / 2, image->pixels, image->pitch, image->w,
                   image->h, command.paint, image->alpha_kind);
        return;
    }
    warp_turned(image, x, y, command.scale, command.angle, command.paint);
}

static void paint_quad(const DrawCommand& command)
{
    const int corner_x[4] = {command.v[0], command.v[2], command.v[4], command.v[6]};
    const int corner_y[4] = {command.v[1], command.v[3], command.v[5], command.v[7]};
    const ImageRecord* image = painted_image(command.handle);
    if (image)
        warp_quad(image, corner_x, corner_y, command.paint);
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

static void paint_box(const DrawCommand& command)
{
    int x1 = command.v[0], y1 = command.v[1], x2 = command.v[2], y2 = command.v[3];
    unsigned rgb = static_cast<unsigned>(command.color);
    PaintSetting paint = command.paint;
    long long top = y1 > 0 ? y1 : 0, bottom = y2 < SCREEN_HEIGHT ? y2 : SCREEN_HEIGHT;
    if (command.flag) {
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

static void paint_text(const DrawCommand& command)
{
    blit_block(command.v[0], command.v[1], command.pixels, command.v[2], command.v[2], command.v[3], command.paint,
               ALPHA_SOFT);
}

static void paint_command(const DrawCommand& command)
{
    switch (command.kind) {
    case DRAW_IMAGE: paint_image(command); break;
    case DRAW_TURNED: paint_turned(command); break;
    case DRAW_QUAD: paint_quad(command); break;
    case DRAW_BOX: paint_box(command); break;
    case DRAW_TEXT: paint_text(command); break;
    }
}

// Any block of pixels from outside the renderer: its memory may change or go once the call
// returns, so it is painted at once (with everything before it).
void i_draw_pixels(int x, int y, int w, int h, const unsigned* argb, unsigned long long version)
{
    blit_text_block(x, y, w, h, argb, version);  // a block of pixels the same way: its address and version tell it
}

void i_blit_argb(int x, int y, int w, int h, const unsigned* argb, int pitch)
{
    if (!drawing_on || !argb || w <= 0 || h <= 0 || pitch < w)
        return;
    paint_draws_now();
    blit_block(x, y, argb, pitch, w, h, current_paint(1), ALPHA_SOFT);
    screen_version_now++;
}
