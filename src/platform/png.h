// Inside the platform: PNG decoding and encoding over libpng.
#pragma once

// Decodes a PNG into a malloc'd block of w x h pixels 0xAARRGGBB (the caller frees it).
// Returns 0, or -1 when the file is missing or not a readable PNG.
int read_png_argb(const char* path, int* w, int* h, unsigned** argb);
// A PNG file's bytes, whole, in a malloc'd block (the caller frees it), for decoding later with
// decode_png_argb. Returns the size, or -1 when the file is missing, unreadable, or this platform
// decodes only from files (the browser's: its loaders then decode at once).
long read_png_bytes(const char* path, unsigned char** bytes);
// Decodes PNG bytes as read_png_argb decodes a file. Returns 0, or -1.
int decode_png_argb(const unsigned char* bytes, long size, int* w, int* h, unsigned** argb);
// Encoding is i_write_png (i_video.h).
