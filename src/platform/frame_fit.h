// Where the 640 x 480 frame goes in a window of any size, and how large a window opens.
#pragma once

// The largest whole multiple of 640 x 480 a window takes, whatever the desktop or the player asks.
enum { SCALE_LARGEST = 8 };

struct FrameRect {
    int x, y, w, h;
};

// In the window's pixels: the largest box of the
// frame's 4:3 shape that fits, centred (a whole multiple of 640 x 480 when the window is one).
FrameRect fit_frame(int window_w, int window_h);

// For full screen in whole multiples: the largest whole multiple of 640 x 480 that fits, centred; a window smaller
// than the frame gets fit_frame's box. At most 8 times, as the window's scale.
FrameRect fit_frame_whole(int window_w, int window_h);

// Called when the window opens without a scale: the largest whole multiple (1..8) of 640 x 480
// whose height fits in 90% of the usable desktop height and whose width fits its width; 1 at least.
int scale_for_desktop(int usable_w, int usable_h);

// The whole multiple (1..8) of 640 x 480 a window of w x h holds: 1 for anything smaller.
int whole_scale_of_size(int w, int h);
