// The software renderer behind every draw call: images, tiles, boxes and blending into the back buffer.
#include "platform/i_video.h"

// Stub until the renderer lands: draws nothing.
static unsigned screen_pixels[SCREEN_WIDTH * SCREEN_HEIGHT];
static int drawing_on = 1;

void i_video_init(void) { drawing_on = 1; }
void i_video_shutdown(void) {}
const unsigned* i_screen_pixels(void) { return screen_pixels; }
int i_screen_pixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT)
        return 0;
    return static_cast<int>(screen_pixels[y * SCREEN_WIDTH + x] & 0xFFFFFF);
}
int i_clear_screen(void) { return 0; }
void i_set_drawing(int on) { drawing_on = on; }
int i_drawing(void) { return drawing_on; }
int i_rgb(int red, int green, int blue) { return red * 65536 + green * 256 + blue; }
int i_load_image(const char*) { return -1; }
int i_load_divided_image(const char*, int count, int, int, int, int, int* handles)
{
    for (int i = 0; i < count; i++)
        handles[i] = -1;
    return -1;
}
int i_make_image(int, int, const unsigned*) { return -1; }
int i_image_size(int, int*, int*) { return -1; }
void i_draw_image(int, int, int, int) {}
void i_draw_image_rotated(int, int, double, double, int, int) {}
void i_draw_image_quad(int, int, int, int, int, int, int, int, int, int) {}
void i_draw_box(int, int, int, int, int, int) {}
void i_set_blend(int, int) {}
void i_blit_argb(int, int, int, int, const unsigned*, int) {}
