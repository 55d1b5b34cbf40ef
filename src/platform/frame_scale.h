// Scaling the 640 x 480 frame into a window's pixels, a rectangle at a time, and finding which
// rectangles of a frame changed since the one shown before, so only those are scaled and sent.
#pragma once

// Window boxes larger than this on either side are not scaled (no display is that large).
enum { SCALED_SIDE_MAX = 8192, CHANGED_BANDS_MAX = 16, CHANGED_RECTS_MAX = 32 };

// Rows first <= y < end of a frame or of the scaled picture.
struct RowBand {
    int first, end;
};

// Pixels x0 <= x < x1, y0 <= y < y1 of a frame or of the scaled picture.
struct PixelRect {
    int x0, y0, x1, y1;
};

// When the frame's box in the window changes size: a box that is a
// whole multiple of 640 x 480 is filled by repeating pixels; any other size `smooth` 0 "sharp"
// (each pixel repeated by the whole multiple above the box, then scaled down linearly to fit:
// crisp edges, every pixel within one of the same width) or `smooth` 1 linearly from the frame.
// Returns 0, or -1 for a box that is empty or larger than SCALED_SIDE_MAX.
int frame_scale_prepare(int box_w, int box_h, int smooth);

// Writes the box's rows in `rows` of `frame` (SCREEN_WIDTH x
// SCREEN_HEIGHT pixels) into `box`, the box's top-left pixel in the window, `pitch` bytes a row.
void frame_scale_rows(const unsigned* frame, unsigned char* box, int pitch, RowBand rows);

// The box's pixels that show any of the frame's pixels in `frame_rect` (their neighbours'
// blending included).
PixelRect frame_scale_rect_showing(PixelRect frame_rect);
// Writes those pixels of the box as frame_scale_rows does, and
// returns where they are.
PixelRect frame_scale_rect(const unsigned* frame, unsigned char* box, int pitch, PixelRect frame_rect);

// For the sharp-scaling tests: where output column (or row) `out` of the prepared box takes its
// colour, from frame pixels `*from` and `*to`, `*weight`/256 of it from `to`.
void frame_scale_column_source(int out, int* from, int* to, int* weight);
void frame_scale_row_source(int out, int* from, int* to, int* weight);

// Each frame: compares the rows of `frame` in rows[0..row_count) (every
// row when row_count < 0) with `kept` (the frame shown before, which it updates) and writes
// rectangles covering every pixel that differs into rects[0..CHANGED_RECTS_MAX), columns in
// blocks of eight, nearby rows joined where one rectangle costs less than two. Returns how many: 0
// when nothing changed.
int changed_rects(const unsigned* frame, unsigned* kept, const RowBand* rows, int row_count,
                  PixelRect rects[CHANGED_RECTS_MAX]);
// The runs of rows marked in `changed` (SCREEN_HEIGHT of them), runs closer than a few rows
// merged, into bands[0..CHANGED_BANDS_MAX); returns how many.
int row_bands_of(const unsigned char* changed, RowBand bands[CHANGED_BANDS_MAX]);
