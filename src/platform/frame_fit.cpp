// The frame's place in the window, and the window's first size, worked out in whole pixels.
#include "platform/frame_fit.h"

#include "platform/i_video.h"

enum { DESKTOP_SHARE_PERCENT = 90 };

int whole_scale_of_size(int w, int h)
{
    int scale = w / SCREEN_WIDTH < h / SCREEN_HEIGHT ? w / SCREEN_WIDTH : h / SCREEN_HEIGHT;
    return scale < 1 ? 1 : scale > SCALE_LARGEST ? SCALE_LARGEST : scale;
}

int scale_for_desktop(int usable_w, int usable_h)
{
    return whole_scale_of_size(usable_w, usable_h * DESKTOP_SHARE_PERCENT / 100);
}

FrameRect fit_frame(int window_w, int window_h)
{
    int w, h;
    if (window_w * SCREEN_HEIGHT <= window_h * SCREEN_WIDTH) {
        w = window_w;  // narrower than 4:3: as wide as the window
        h = window_w * SCREEN_HEIGHT / SCREEN_WIDTH;
    } else {
        h = window_h;
        w = window_h * SCREEN_WIDTH / SCREEN_HEIGHT;
    }
    return FrameRect{(window_w - w) / 2, (window_h - h) / 2, w, h};
}

FrameRect fit_frame_whole(int window_w, int window_h)
{
    if (window_w < SCREEN_WIDTH || window_h < SCREEN_HEIGHT)
        return fit_frame(window_w, window_h);
    int k = whole_scale_of_size(window_w, window_h);  // 8 at most: the scaler repeats pixels up to that
    int w = SCREEN_WIDTH * k, h = SCREEN_HEIGHT * k;
    return FrameRect{(window_w - w) / 2, (window_h - h) / 2, w, h};
}
