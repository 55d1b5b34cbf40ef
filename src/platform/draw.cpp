// The software renderer behind every draw call: images, tiles, boxes and blending into the back buffer.
#include "platform/draw_internal.h"
#include "platform/png.h"
#include "platform/simd_level.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The game loads about 270 images and tiles; tools and tests make more.
enum { IMAGE_LIMIT = 4096 };

unsigned back_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];
int paint_top = 0, paint_bottom = SCREEN_HEIGHT;

static ImageRecord images[IMAGE_LIMIT];
static int image_count;  // handles 0..image_count-1 are in use; none is ever given back singly
static int drawing_on = 1;
static int blend_mode = BLEND_NONE;
static int blend_param = 255;

// ---- The frame's draw list -----------------------------------------------------------------
// Draw calls are kept in a list and painted when the frame is looked at (presented, or read by a
// test or a tool). Most frames of a puzzle game repeat the one before: when the list equals the
// one that painted the back buffer, the back buffer already holds the frame, and neither painting
// nor sending it costs anything. Otherwise each row has a signature of the calls that touch it, in
// order: only the rows whose signature moved are painted again (and sent), each from the last
// opaque picture that covers it.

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
    int top, bottom;                  // the screen rows it can touch (found from the above)
    int covers;                       // 1: it hides every pixel of those rows, the whole width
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
static int paint_way = PAINT_QUICK;
static unsigned long long painted_signature[SCREEN_HEIGHT];  // each row's, for `painted`
static unsigned char rows_painted[SCREEN_HEIGHT];  // painted since the present path took them
static int rows_painted_unknown = 1;               // 1: something was painted without a row record

static void paint_command(const DrawCommand& command);
static const ImageRecord* image_record(int handle);

void set_paint_way(int way)
{
    paint_way = way == PAINT_PLAIN ? PAINT_PLAIN : PAINT_QUICK;
    painted_valid = 0;
    pending_settled = 0;
}

// A well-mixed 64-bit number for a call, from every byte that decides its pixels.
static unsigned long long command_hash(const DrawCommand& command)
{
    static_assert(sizeof(DrawCommand) % sizeof(unsigned long long) == 0, "hashed a word at a time");
    unsigned long long words[sizeof(DrawCommand) / sizeof(unsigned long long)];
    std::memcpy(words, &command, sizeof words);
    unsigned long long h = 0x9E3779B97F4A7C15ull;
    for (unsigned long long w : words) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

// Each row's signature: the hashes of the calls that touch it, folded in order.
static void row_signatures(unsigned long long signature[SCREEN_HEIGHT])
{
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        signature[y] = 0x6A09E667F3BCC909ull;
    for (int i = 0; i < pending_count; i++) {
        unsigned long long h = command_hash(pending[i]);
        for (int y = pending[i].top; y < pending[i].bottom; y++)
            signature[y] = (signature[y] ^ h) * 0xC4CEB9FE1A85EC53ull + 1;
    }
}

// Rows first <= y < end painted again from the pending calls: from the last one that covers them
// all, else from black; calls that touch none of them are passed by.
static void paint_band(RowBand rows)
{
    int start = pending_count;
    while (start > 0) {
        const DrawCommand& c = pending[start - 1];
        if (c.covers && c.top <= rows.first && c.bottom >= rows.end)
            break;
        start--;
    }
    if (start == 0)
        std::memset(back_buffer + rows.first * SCREEN_WIDTH, 0,
                    static_cast<size_t>(rows.end - rows.first) * SCREEN_WIDTH * sizeof(unsigned));
    else
        start--;
    paint_top = rows.first;
    paint_bottom = rows.end;
    for (int i = start; i < pending_count; i++)
        if (pending[i].top < rows.end && pending[i].bottom > rows.first)
            paint_command(pending[i]);
    paint_top = 0;
    paint_bottom = SCREEN_HEIGHT;
}

// The rows whose calls differ from the painted frame's are painted again.
static void paint_changed_rows(void)
{
    unsigned long long signature[SCREEN_HEIGHT];
    unsigned char changed[SCREEN_HEIGHT];
    row_signatures(signature);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        changed[y] = !painted_valid || signature[y] != painted_signature[y];
    RowBand bands[CHANGED_BANDS_MAX];
    int count = row_bands_of(changed, bands);
    for (int i = 0; i < count; i++)
        paint_band(bands[i]);
    std::memcpy(painted_signature, signature, sizeof signature);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        rows_painted[y] |= changed[y];
}

// The way the renderer painted before: the whole frame from black, every call.
static void paint_plainly(void)
{
    std::memset(back_buffer, 0, sizeof back_buffer);
    for (int i = 0; i < pending_count; i++)
        paint_command(pending[i]);
}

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
    if (paint_way == PAINT_PLAIN) {
        paint_plainly();
        rows_painted_unknown = 1;
    } else
        paint_changed_rows();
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

void paint_plainly_into(unsigned* out)
{
    settle_frame();
    if (painting_at_once) {  // no list to paint again: each call went down as it came
        std::memcpy(out, back_buffer, sizeof back_buffer);
        return;
    }
    auto* kept = static_cast<unsigned*>(std::malloc(sizeof back_buffer));
    if (!kept)
        std::abort();
    std::memcpy(kept, back_buffer, sizeof back_buffer);
    int way = paint_way;
    paint_way = PAINT_PLAIN;
    paint_plainly();
    paint_way = way;
    std::memcpy(out, back_buffer, sizeof back_buffer);
    std::memcpy(back_buffer, kept, sizeof back_buffer);
    std::free(kept);
}

int take_painted_rows(RowBand bands[CHANGED_BANDS_MAX])
{
    settle_frame();
    int count = rows_painted_unknown ? -1 : row_bands_of(rows_painted, bands);
    std::memset(rows_painted, 0, sizeof rows_painted);
    rows_painted_unknown = 0;
    return count;
}

// The rows of the screen a call can touch, and whether it hides all of them.
static void find_rows(DrawCommand* command)
{
    long long top = 0, bottom = 0;
    const PaintSetting& paint = command->paint;
    int opaque_paint = !paint.add && paint.strength == 255;
    int x = command->v[0], y = command->v[1];
    const ImageRecord* image = image_record(command->handle);
    switch (command->kind) {
    case DRAW_IMAGE:
    case DRAW_TURNED:
        if (command->kind == DRAW_TURNED && !(command->scale == 1.0 && command->angle == 0.0)) {
            // Turned or scaled: within the circle through its corners, with a row to spare.
            double reach = std::fabs(command->scale) * std::hypot(image->w / 2.0, image->h / 2.0) + 2;
            const double reach_most = 4.0 * static_cast<int>(SCREEN_HEIGHT);
            if (!(reach < reach_most))
                reach = reach_most;
            top = y - static_cast<long long>(reach);
            bottom = y + static_cast<long long>(reach) + 1;
            break;
        }
        if (command->kind == DRAW_TURNED) {
            x -= (image->w + 1) / 2;
            y -= (image->h + 1) / 2;
        }
        top = y;
        bottom = static_cast<long long>(y) + image->h;
        command->covers = opaque_paint && (!paint.use_alpha || image->alpha_kind == ALPHA_OPAQUE) && x <= 0 &&
                          static_cast<long long>(x) + image->w >= SCREEN_WIDTH;
        break;
    case DRAW_QUAD:
        top = bottom = command->v[1];
        for (int k = 1; k < 4; k++) {
            top = command->v[2 * k + 1] < top ? command->v[2 * k + 1] : top;
            bottom = command->v[2 * k + 1] > bottom ? command->v[2 * k + 1] : bottom;
        }
        bottom++;
        break;
    case DRAW_BOX:
        top = y;
        bottom = command->v[3];
        command->covers = opaque_paint && command->flag && x <= 0 && command->v[2] >= SCREEN_WIDTH;
        break;
    case DRAW_TEXT:
        top = y;
        bottom = static_cast<long long>(y) + command->v[3];
        break;
    }
    const long long height = SCREEN_HEIGHT;
    command->top = static_cast<int>(top < 0 ? 0 : top > height ? height : top);
    command->bottom = static_cast<int>(bottom < command->top ? command->top : bottom > height ? height : bottom);
}

// Once a draw call's arguments are checked: the command goes on the list, or is
// painted at once when the list is full or painting at once.
static void take_command(DrawCommand command)
{
    find_rows(&command);
    if (!painting_at_once && pending_count == DRAW_LIST_MAX)
        paint_draws_now();
    if (painting_at_once) {
        paint_command(command);
        screen_version_now++;
        rows_painted_unknown = 1;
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
    row_signatures(painted_signature);
    painting_at_once = 0;
    screen_version_now++;
    rows_painted_unknown = 1;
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
        std::free(images[i].spans);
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

// How to paint given the blend state and the call's transparency.
static PaintSetting current_paint(int use_alpha)
{
    PaintSetting paint;
    paint.add = blend_mode == BLEND_ADD;
    paint.strength = blend_mode == BLEND_NONE ? 255 : blend_param;
    paint.use_alpha = use_alpha ? 1 : 0;
    return paint;
}

// ---- Image records -------------------------------------------------------------------------

// The record behind a handle, or null: every image draw checks its handle with it.
static const ImageRecord* image_record(int handle)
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

// Called when a draw is painted: the record with its pixels (a packed picture decoded now), or
// null when the handle is bad or the picture cannot be decoded.
static const ImageRecord* painted_image(int handle)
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

// Each row's transparent ends and its longest opaque run; null when there is no memory for them
// (the picture is then painted pixel by pixel).
static RowSpan* row_spans_of(const unsigned* pixels, int pitch, int w, int h)
{
    auto* spans = static_cast<RowSpan*>(std::malloc(static_cast<size_t>(h) * sizeof(RowSpan)));
    for (int y = 0; spans && y < h; y++) {
        const unsigned* row = pixels + static_cast<long>(y) * pitch;
        RowSpan span = {0, 0, 0, 0};
        int first = 0, end = w;
        while (first < w && row[first] >> 24 == 0)
            first++;
        while (end > first && row[end - 1] >> 24 == 0)
            end--;
        span.first = span.solid_first = span.solid_end = first;
        span.end = end;
        for (int x = first; x < end;) {
            int run_end = x;
            while (run_end < end && row[run_end] >> 24 == 255)
                run_end++;
            if (run_end - x > span.solid_end - span.solid_first) {
                span.solid_first = x;
                span.solid_end = run_end;
            }
            x = run_end + 1;
        }
        spans[y] = span;
    }
    return spans;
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
    image->spans = image->alpha_kind == ALPHA_OPAQUE ? nullptr : row_spans_of(pixels, pitch, w, h);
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

// Built twice, for the baseline and for AVX2: the compiler vectorises the same loops for each.
static inline __attribute__((always_inline)) void paint_row_loops(unsigned* __restrict dst,
                                                                  const unsigned* __restrict src, int n,
                                                                  PaintSetting paint, int alpha_kind)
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

static void paint_row_baseline(unsigned* __restrict dst, const unsigned* __restrict src, int n, PaintSetting paint,
                               int alpha_kind)
{
    paint_row_loops(dst, src, n, paint, alpha_kind);
}

#if VIREEL_HAS_AVX2_PATH
VIREEL_TARGET_AVX2 static void paint_row_avx2(unsigned* __restrict dst, const unsigned* __restrict src, int n,
                                              PaintSetting paint, int alpha_kind)
{
    paint_row_loops(dst, src, n, paint, alpha_kind);
}
#endif

void paint_row(unsigned* dst, const unsigned* src, int n, PaintSetting paint, int alpha_kind)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2 && paint_way == PAINT_QUICK) {
        paint_row_avx2(dst, src, n, paint, alpha_kind);
        return;
    }
#endif
    paint_row_baseline(dst, src, n, paint, alpha_kind);
}

// One colour over n pixels of a row, as a box paints it; built twice as the rows above are.
static inline __attribute__((always_inline)) void paint_fill_loops(unsigned* __restrict dst, unsigned color, int n,
                                                                   PaintSetting paint)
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

static void paint_fill_baseline(unsigned* __restrict dst, unsigned color, int n, PaintSetting paint)
{
    paint_fill_loops(dst, color, n, paint);
}

#if VIREEL_HAS_AVX2_PATH
VIREEL_TARGET_AVX2 static void paint_fill_avx2(unsigned* __restrict dst, unsigned color, int n, PaintSetting paint)
{
    paint_fill_loops(dst, color, n, paint);
}
#endif

static void paint_fill(unsigned* dst, unsigned color, int n, PaintSetting paint)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2 && paint_way == PAINT_QUICK) {
        paint_fill_avx2(dst, color, n, paint);
        return;
    }
#endif
    paint_fill_baseline(dst, color, n, paint);
}

// Columns from <= x < to of a row, given the row's column `at` in src and dst.
static void paint_part(unsigned* dst, const unsigned* src, int at, int from, int to, PaintSetting paint,
                       int alpha_kind)
{
    if (from < to)
        paint_row(dst + (from - at), src + (from - at), to - from, paint, alpha_kind);
}

// A w x h block of pixels with its top-left at (x, y), cut to the screen and the rows being
// painted. With `spans` (a picture's, drawn by its alpha), each row skips its transparent ends and
// copies its opaque inside: alpha 0 leaves a pixel as it is and 255 takes the picture's, in every
// blend mode, so only the pixels between are mixed.
static void blit_block(long long x, long long y, const unsigned* pixels, int pitch, int w, int h, PaintSetting paint,
                       int alpha_kind, const RowSpan* spans = nullptr)
{
    long long left = x > 0 ? x : 0, top = y > paint_top ? y : paint_top;
    long long right = x + w, bottom = y + h;
    if (right > SCREEN_WIDTH)
        right = SCREEN_WIDTH;
    if (bottom > paint_bottom)
        bottom = paint_bottom;
    if (left >= right || top >= bottom)
        return;
    int lo = static_cast<int>(left - x), hi = static_cast<int>(right - x);  // the picture's columns shown
    for (long long row = top; row < bottom; row++) {
        const unsigned* src = pixels + (row - y) * pitch + lo;
        unsigned* dst = back_buffer + row * SCREEN_WIDTH + left;
        if (!spans) {
            paint_row(dst, src, hi - lo, paint, alpha_kind);
            continue;
        }
        RowSpan span = spans[row - y];
        int a = span.first > lo ? span.first : lo, e = span.end < hi ? span.end : hi;
        int sf = span.solid_first < a ? a : span.solid_first > e ? e : span.solid_first;
        int se = span.solid_end < sf ? sf : span.solid_end > e ? e : span.solid_end;
        paint_part(dst, src, lo, a, sf, paint, alpha_kind);
        paint_part(dst, src, lo, sf, se, paint, ALPHA_OPAQUE);
        paint_part(dst, src, lo, se, e, paint, alpha_kind);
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

// A picture's row spans, when this draw weighs it by its alpha and paints the quick way.
static const RowSpan* quick_spans(const ImageRecord* image, PaintSetting paint)
{
    return paint.use_alpha && paint_way == PAINT_QUICK ? image->spans : nullptr;
}

static void paint_image(const DrawCommand& command)
{
    const ImageRecord* image = painted_image(command.handle);
    if (!image)
        return;
    blit_block(command.v[0], command.v[1], image->pixels, image->pitch, image->w, image->h, command.paint,
               image->alpha_kind, quick_spans(image, command.paint));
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
                   image->h, command.paint, image->alpha_kind, quick_spans(image, command.paint));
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
    if (y < paint_top || y >= paint_bottom)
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
    rows_painted_unknown = 1;
}
