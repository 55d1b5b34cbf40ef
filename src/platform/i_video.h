// The back buffer and everything drawn into it: images, tiles, boxes and blending.
// One software renderer serves the window and the headless frame alike, so both show the same pixels.
#pragma once

enum { SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480 };
enum { BLEND_NONE = 0, BLEND_ALPHA = 1, BLEND_ADD = 2 };
enum { IMAGE_OPAQUE = 0, IMAGE_TRANSPARENT = 1 };
enum { BOX_OUTLINE = 0, BOX_FILLED = 1 };

// An all-black back buffer, no images, blending off, drawing on.
void i_video_init(void);
// Releases every image; handles made before are invalid after.
void i_video_shutdown(void);

// The back buffer: SCREEN_WIDTH x SCREEN_HEIGHT pixels, row by row, each 0x00RRGGBB.
// Read by the window to present it, and by tests and tools that look at a frame.
const unsigned* i_screen_pixels(void);
// One pixel of the back buffer as 0xRRGGBB; 0 outside the screen.
int i_screen_pixel(int x, int y);

// At the top of every pass: fills the back buffer with black. Returns 0.
int i_clear_screen(void);

// Headless runs that only need the rules (replay verify, benchmarks) switch drawing off:
// every draw call, text included, then returns at once. On by default.
void i_set_drawing(int on);
int i_drawing(void);

// Colour value of an RGB triple: red x 65536 + green x 256 + blue.
int i_rgb(int red, int green, int blue);

// Asked before the pictures the title does not need are loaded: 1 once they are
// there to be read. On the desktop always; a browser's page fetches them after the first frame.
int i_pictures_ready(void);

// A PNG file by relative path, decoded to RGBA with its alpha.
// Returns a handle, or -1 when the file is missing or cannot be decoded.
int i_load_image(const char* path);
// For big pictures shown seldom and one at a time (the help pages):
// as i_load_image, but only the file's bytes are kept, and the picture is decoded when it is
// painted; decoding another drops the least recently painted once two are held. The browser
// decodes it at once.
int i_load_image_packed(const char* path);
// Cuts a PNG into `count` tiles of w x h from the top-left, numbered row by row
// (tile j at column j % columns, row j / columns), and stores their handles in handles[0..count-1].
// On failure every handle is -1. Returns 0 or -1.
int i_load_divided_image(const char* path, int count, int columns, int rows, int w, int h, int* handles);
// An image made from memory, pixels 0xAARRGGBB row by row (tools and tests). Handle or -1.
int i_make_image(int w, int h, const unsigned* argb);
// Size of an image; 0 and sets nothing on a bad handle. Returns 0 or -1.
int i_image_size(int handle, int* w, int* h);

// Every draw with handle -1 (or any bad handle) draws nothing. `transparent` is IMAGE_TRANSPARENT
// to honour the image's alpha, IMAGE_OPAQUE to draw it as an opaque rectangle.
// Unscaled, top-left corner at (x, y).
void i_draw_image(int x, int y, int handle, int transparent);
// Centred on (x, y), scaled uniformly, turned clockwise by `angle` radians.
void i_draw_image_rotated(int x, int y, double scale, double angle, int handle, int transparent);
// Stretched onto the quadrilateral whose corners receive the image's top-left (x1, y1),
// top-right (x2, y2), bottom-right (x3, y3) and bottom-left (x4, y4); exact for parallelograms.
void i_draw_image_quad(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                       int handle, int transparent);

// The box covering x1 <= x < x2, y1 <= y < y2 in colour 0xRRGGBB, filled (BOX_FILLED) or as a
// one-pixel outline on its border pixels (BOX_OUTLINE).
void i_draw_box(int x1, int y1, int x2, int y2, int color, int filled);

// Blend mode for all later draws until changed: BLEND_NONE, BLEND_ALPHA (source x s +
// destination x (1 - s)) or BLEND_ADD (destination + source x s), s = param / 255 times the
// source pixel's alpha; param is clamped to 0..255.
void i_set_blend(int mode, int param);

// For the text renderer only: draws a w x h block of 0xAARRGGBB pixels (`pitch` pixels a row)
// with its top-left at (x, y), honouring alpha and the blend mode, clipped to the screen.
void i_blit_argb(int x, int y, int w, int h, const unsigned* argb, int pitch);
// For a screen that keeps a picture of its own (the ghost's panel): w x h pixels 0xAARRGGBB
// (w a row, kept by the caller until the frame is shown) at (x, y), drawn like an image with
// alpha. `version` names what they hold: the caller changes it whenever it changes them, so a
// frame drawing the same picture again is known to be the same frame (and not painted again).
void i_draw_pixels(int x, int y, int w, int h, const unsigned* argb, unsigned long long version);

// Writes w x h pixels 0xAARRGGBB as an RGBA PNG (the asset generator, the replay renderer,
// screenshots in tests). Returns 0, or -1 when the file cannot be written.
int i_write_png(const char* path, int w, int h, const unsigned* argb);
