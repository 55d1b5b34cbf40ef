// Inside the platform: PNG decoding and encoding over libpng.
#pragma once

// Decodes a PNG into a malloc'd block of w x h pixels 0xAARRGGBB (the caller frees it).
// Returns 0, or -1 when the file is missing or not a readable PNG.
int read_png_argb(const char* path, int* w, int* h, unsigned** argb);
// Encoding is i_write_png (i_video.h).
