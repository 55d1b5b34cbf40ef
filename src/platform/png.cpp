// PNG files to and from 0xAARRGGBB pixels, through libpng's simplified interface.
#include "platform/png.h"
#include "platform/i_video.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

int read_png_argb(const char* path, int* w, int* h, unsigned** argb)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return -1;
    image.format = PNG_FORMAT_BGRA;  // little-endian bytes B, G, R, A make 0xAARRGGBB words
    size_t bytes = PNG_IMAGE_SIZE(image);
    unsigned* pixels = static_cast<unsigned*>(std::malloc(bytes));
    if (!pixels) {
        png_image_free(&image);
        return -1;
    }
    if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        std::free(pixels);
        return -1;
    }
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    *argb = pixels;
    return 0;
}

int i_write_png(const char* path, int w, int h, const unsigned* argb)
{
    if (w <= 0 || h <= 0 || !argb)
        return -1;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_BGRA;
    return png_image_write_to_file(&image, path, 0, argb, 0, nullptr) ? 0 : -1;
}
