// PNG files to and from 0xAARRGGBB pixels, row by row through libpng's full interface (set up for fast decoding).
#include "platform/png.h"
#include "platform/asset_file.h"
#include "platform/i_video.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Larger pictures than any screen are refused rather than decoded into hundreds of megabytes.
enum { MAX_PNG_SIDE = 8192 };

// Any PNG (palette, grey, 16-bit, with or without alpha) comes out as 8-bit B, G, R, A bytes,
// which are 0xAARRGGBB words on this little-endian machine.
static void ask_for_bgra(png_structp png, png_infop info)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// The bytes still to read of a PNG held in memory.
namespace {
struct PngBytes {
    const unsigned char* next;
    long left;
};
}  // namespace

static void read_from_bytes(png_structp png, png_bytep out, png_size_t count)
{
    PngBytes* source = static_cast<PngBytes*>(png_get_io_ptr(png));
    if (static_cast<png_size_t>(source->left) < count)
        png_error(png, "the picture ends early");
    std::memcpy(out, source->next, count);
    source->next += count;
    source->left -= static_cast<long>(count);
}

// Decodes from a stream (`file`) or from bytes in memory (`bytes`), whichever is given.
static int decode_png(std::FILE* file, PngBytes* bytes, int* w, int* h, unsigned** argb)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    unsigned* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(pixels);
        return -1;
    }
    if (file)
        png_init_io(png, file);
    else
        png_set_read_fn(png, bytes, read_from_bytes);
    png_set_user_limits(png, MAX_PNG_SIDE, MAX_PNG_SIDE);
    png_read_info(png, info);
    ask_for_bgra(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != width * 4)
        png_error(png, "unexpected row size");
    pixels = static_cast<unsigned*>(std::malloc(static_cast<size_t>(width) * height * 4));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!pixels || !rows)
        png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = reinterpret_cast<png_bytep>(pixels + static_cast<size_t>(y) * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    *w = static_cast<int>(width);
    *h = static_cast<int>(height);
    *argb = pixels;
    return 0;
}

int read_png_argb(const char* path, int* w, int* h, unsigned** argb)
{
    FILE* file = open_asset_file(path);
    if (!file)
        return -1;
    int result = decode_png(file, nullptr, w, h, argb);
    std::fclose(file);
    return result;
}

int decode_png_argb(const unsigned char* bytes, long size, int* w, int* h, unsigned** argb)
{
    PngBytes source = {bytes, size};
    return bytes && size > 0 ? decode_png(nullptr, &source, w, h, argb) : -1;
}

// No picture of the game comes near this; a larger file is not kept in memory.
enum { PACKED_BYTES_MAX = 16 << 20 };

long read_png_bytes(const char* path, unsigned char** bytes)
{
    *bytes = nullptr;
    FILE* file = open_asset_file(path);
    if (!file)
        return -1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size > 0 && size <= PACKED_BYTES_MAX && std::fseek(file, 0, SEEK_SET) == 0)
        *bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!*bytes || std::fread(*bytes, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
        std::free(*bytes);
        *bytes = nullptr;
        size = -1;
    }
    std::fclose(file);
    return size;
}

static bool fully_opaque(int w, int h, const unsigned* argb)
{
    for (long i = 0; i < static_cast<long>(w) * h; i++)
        if (argb[i] >> 24 != 0xFF)
            return false;
    return true;
}

// Rows filtered with none, sub or up only: they decode several times faster than the adaptive
// choice, which favours Paeth, for a slightly larger file; fully opaque pictures are stored
// without their alpha. Both keep the game's start-up quick.
int i_write_png(const char* path, int w, int h, const unsigned* argb)
{
    if (w <= 0 || h <= 0 || !argb)
        return -1;
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path);
        return -1;
    }
    bool opaque = fully_opaque(w, h, argb);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_set_bgr(png);  // each 0xAARRGGBB word lies in memory as B, G, R, A
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < h; y++)
        png_write_row(png, reinterpret_cast<png_const_bytep>(argb + static_cast<long>(y) * w));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 ? 0 : -1;
}
