// Shared by the screen tests: a started headless game, solid test images, keys for a direct
// screen call, and counting pixels of the back buffer.
#pragma once

#include "test_support.h"

#include "screens/playback_screen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

// Starts the headless game once per fixture, in a scratch folder with the real assets.
class ScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        enter_scratch_dir();
        ASSERT_EQ(game_start(), 0);
        finish_loading();  // the screens are tested without the title's first passes
    }
};

// A w x h image of one colour 0xAARRGGBB; alpha 0 shows whether a draw honours transparency.
inline int solid_image(int w, int h, unsigned argb)
{
    std::vector<unsigned> pixels(static_cast<size_t>(w) * h, argb);
    return i_make_image(w, h, pixels.data());
}

// Sets the key counters for a screen called directly: the listed keys at `count` (1 = pressed
// this frame, more = held), every other key up.
inline void set_keys(std::initializer_list<int> codes, int count = 1)
{
    for (int& k : key_hold)
        k = 0;
    for (int code : codes)
        key_hold[code] = count;
}

// One pass of the playback scene with exactly `down` held (counters go up as the loop's do).
inline void playback_pass(const std::vector<int>& down)
{
    unsigned char keys[KEY_COUNT] = {};
    for (int code : down)
        keys[code] = 1;
    update_key_hold(keys);
    i_clear_screen();
    playback_screen();
}

// Pixels of colour 0xRRGGBB in the box x0 <= x < x1, y0 <= y < y1 of the back buffer.
inline int count_color(int x0, int y0, int x1, int y1, int color)
{
    int found = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            found += i_screen_pixel(x, y) == color;
    return found;
}

// A copy of the back buffer, to compare two frames.
inline std::vector<unsigned> snapshot(void)
{
    const unsigned* pixels = i_screen_pixels();
    return std::vector<unsigned>(pixels, pixels + SCREEN_WIDTH * SCREEN_HEIGHT);
}

// Pixels that differ between two frames inside the box x0 <= x < x1, y0 <= y < y1.
inline int count_differences(const std::vector<unsigned>& a, const std::vector<unsigned>& b, int x0, int y0,
                             int x1, int y1)
{
    int found = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            found += (a[y * SCREEN_WIDTH + x] & 0xFFFFFF) != (b[y * SCREEN_WIDTH + x] & 0xFFFFFF);
    return found;
}

// Keeps an int (an image handle, a state variable) and puts it back at the end of a test.
class Saved {
public:
    explicit Saved(int& slot) : slot_(slot), value_(slot) {}
    ~Saved() { slot_ = value_; }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    int& slot_;
    int value_;
};
