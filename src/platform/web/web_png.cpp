// PNG pictures in the browser: the page inflates each picture's image data before the game starts; this undoes the row filters.
#include "platform/png.h"
#include "platform/i_video.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The page writes the inflated image data of every picture beside it under this suffix (the
// browser's DecompressionStream does the inflating); the row filters are undone here, so the
// pixels are exactly the file's, partly transparent ones included.
static const char INFLATED_SUFFIX[] = ".inflated";

// Read by the page before the game starts, to name the inflated files it writes.
extern "C" EMSCRIPTEN_KEEPALIVE const char* web_inflated_suffix(void) { return INFLATED_SUFFIX; }

enum { MAX_PNG_SIDE = 8192, SIGNATURE_BYTES = 8, IHDR_BYTES = 13, PATH_BYTES = 1024 };
enum { COLOR_RGB = 2, COLOR_RGBA = 6 };
enum { FILTER_NONE, FILTER_SUB, FILTER_UP, FILTER_AVERAGE, FILTER_PAETH };

static unsigned read_be32(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) << 24 | static_cast<unsigned>(p[1]) << 16 | static_cast<unsigned>(p[2]) << 8 | p[3];
}

static long read_whole_file(const char* path, unsigned char** bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    *bytes = size > 0 ? static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size))) : nullptr;
    if (!*bytes || std::fseek(file, 0, SEEK_SET) != 0 || std::fread(*bytes, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size)) {
        std::free(*bytes);
        *bytes = nullptr;
        size = -1;
    }
    std::fclose(file);
    return size;
}

// The header of the pictures the game's generator writes: 8-bit RGB or RGBA, not interlaced.
static int read_header(const char* path, int* w, int* h, int* channels)
{
    unsigned char head[SIGNATURE_BYTES + 8 + IHDR_BYTES];
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return -1;
    size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    static const unsigned char signature[SIGNATURE_BYTES] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got != sizeof head || std::memcmp(head, signature, SIGNATURE_BYTES) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return -1;
    const unsigned char* ihdr = head + 16;
    unsigned width = read_be32(ihdr);
    unsigned height = read_be32(ihdr + 4);
    int depth = ihdr[8], color = ihdr[9], interlace = ihdr[12];
    if (width == 0 || height == 0 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE || depth != 8 || interlace != 0 ||
        (color != COLOR_RGB && color != COLOR_RGBA))
        return -1;
    *w = static_cast<int>(width);
    *h = static_cast<int>(height);
    *channels = color == COLOR_RGBA ? 4 : 3;
    return 0;
}

static int paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Undoes one row's filter in place; `above` is the row before, already unfiltered (zeros for the first).
static int unfilter_row(int filter, unsigned char* row, const unsigned char* above, int bytes, int step)
{
    for (int i = 0; i < bytes; i++) {
        int left = i >= step ? row[i - step] : 0;
        int up = above[i];
        int corner = i >= step ? above[i - step] : 0;
        int add = 0;
        switch (filter) {
        case FILTER_NONE: add = 0; break;
        case FILTER_SUB: add = left; break;
        case FILTER_UP: add = up; break;
        case FILTER_AVERAGE: add = (left + up) / 2; break;
        case FILTER_PAETH: add = paeth(left, up, corner); break;
        default: return -1;
        }
        row[i] = static_cast<unsigned char>(row[i] + add);
    }
    return 0;
}

static int unfilter_to_argb(unsigned char* data, int w, int h, int channels, unsigned* argb)
{
    int bytes = w * channels;
    unsigned char* zeros = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!zeros)
        return -1;
    const unsigned char* above = zeros;
    int status = 0;
    for (int y = 0; y < h && status == 0; y++) {
        unsigned char* row = data + static_cast<long>(y) * (bytes + 1);
        status = unfilter_row(row[0], row + 1, above, bytes, channels);
        for (int x = 0; x < w; x++) {
            const unsigned char* p = row + 1 + x * channels;
            unsigned alpha = channels == 4 ? p[3] : 0xFFu;
            argb[static_cast<long>(y) * w + x] = alpha << 24 | static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
        }
        above = row + 1;
    }
    std::free(zeros);
    return status;
}

int read_png_argb(const char* path, int* w, int* h, unsigned** argb)
{
    int width = 0, height = 0, channels = 0;
    char inflated_path[PATH_BYTES];
    if (read_header(path, &width, &height, &channels) != 0 ||
        std::snprintf(inflated_path, sizeof inflated_path, "%s%s", path, INFLATED_SUFFIX) >= static_cast<int>(sizeof inflated_path))
        return -1;
    unsigned char* data = nullptr;
    long size = read_whole_file(inflated_path, &data);
    if (size != static_cast<long>(height) * (static_cast<long>(width) * channels + 1)) {
        std::free(data);
        return -1;
    }
    unsigned* pixels = static_cast<unsigned*>(std::malloc(static_cast<size_t>(width) * height * 4));
    if (!pixels || unfilter_to_argb(data, width, height, channels, pixels) != 0) {
        std::free(pixels);
        std::free(data);
        return -1;
    }
    std::free(data);
    *w = width;
    *h = height;
    *argb = pixels;
    return 0;
}

// The browser's pictures come pre-inflated beside the PNG, so they are decoded from files only.
long read_png_bytes(const char*, unsigned char** bytes)
{
    *bytes = nullptr;
    return -1;
}
int decode_png_argb(const unsigned char*, long, int*, int*, unsigned**) { return -1; }

// The browser writes no picture files.
int i_write_png(const char*, int, int, const unsigned*) { return -1; }
