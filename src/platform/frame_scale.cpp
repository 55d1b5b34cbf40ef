// The frame scaled into a window's box, a rectangle at a time: whole multiples by repeating
// pixels (four or eight at a store), other sizes through tables of where each column and row
// takes its colour; and the search for the rectangles a frame changed.
#include "platform/frame_scale.h"

#include "platform/i_video.h"
#include "platform/simd_level.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if VIREEL_HAS_AVX2_PATH
#include <immintrin.h>
#endif

// Runs of marked rows closer than this make one band, the few rows between with them: a band
// costs more than a few rows.
enum { BAND_MERGE_GAP = 8 };
// Changed pixels are found and sent in blocks of this many columns, which the vector loops take
// at once; a rectangle more (one more request to the X server) costs about as much as 64 frame
// pixels more in one: the theatre at 16x then sends 10% more than its changed columns, in ten.
enum { CHANGE_BLOCK = 8, RECT_COST = 64 };

// Where each output column or row of a filtered box takes its colour: pixel `from`, blended
// with `weight`/256 of pixel `to`.
struct AxisMap {
    short from[SCALED_SIDE_MAX];
    short to[SCALED_SIDE_MAX];
    unsigned char weight[SCALED_SIDE_MAX];
};

static int box_width;
static int box_height;
static int whole_multiple;  // the box is this many times the frame; 0 when it is filtered
static AxisMap columns;
static AxisMap rows_map;
// The output columns (rows) showing frame pixels a <= x < b are first[a] <= o < end[b]: first[x]
// is the first output pixel taking colour from x or a later pixel, end[x] the first taking none
// from a pixel before x.
struct AxisShowing {
    short first[SCREEN_WIDTH + 1];
    short end[SCREEN_WIDTH + 1];
};
static AxisShowing columns_showing;
static AxisShowing rows_showing;

// The filtered path scales each frame row across once into one of two line buffers, then blends
// the two rows an output row needs; consecutive output rows mostly reuse the same frame rows.
static unsigned line[2][SCALED_SIDE_MAX];
static int line_row[2];

// Output pixel o's centre, in a picture `upscale` times the frame, read linearly between the two
// upscaled pixels around it; both of those are some frame pixel repeated.
static void build_axis(AxisMap* map, int frame_len, int out_len, int upscale)
{
    long long upscaled_len = static_cast<long long>(frame_len) * upscale;
    for (int o = 0; o < out_len; o++) {
        long long centre_256 = ((2LL * o + 1) * upscaled_len - out_len) * 256 / (2LL * out_len);
        if (centre_256 < 0)
            centre_256 = 0;
        long long left = centre_256 >> 8;
        long long right = left + 1 < upscaled_len ? left + 1 : upscaled_len - 1;
        map->from[o] = static_cast<short>(left / upscale);
        map->to[o] = static_cast<short>(right / upscale);
        map->weight[o] = map->from[o] == map->to[o] ? 0 : static_cast<unsigned char>(centre_256 & 255);
    }
}

// Output pixel o takes colour from frame pixels from[o] and to[o], both of which only grow with o.
static void build_showing(const AxisMap& map, int frame_len, int out_len, AxisShowing* showing)
{
    int first = 0, end = 0;
    for (int x = 0; x <= frame_len; x++) {
        while (first < out_len && map.to[first] < x)
            first++;
        while (end < out_len && map.from[end] < x)
            end++;
        showing->first[x] = static_cast<short>(first);
        showing->end[x] = static_cast<short>(end);
    }
}

int frame_scale_prepare(int box_w, int box_h, int smooth)
{
    if (box_w <= 0 || box_h <= 0 || box_w > SCALED_SIDE_MAX || box_h > SCALED_SIDE_MAX)
        return -1;
    box_width = box_w;
    box_height = box_h;
    int k = box_w / SCREEN_WIDTH;
    whole_multiple = box_w == SCREEN_WIDTH * k && box_h == SCREEN_HEIGHT * k ? k : 0;
    if (whole_multiple)
        return 0;
    int up_x = smooth ? 1 : (box_w + SCREEN_WIDTH - 1) / SCREEN_WIDTH;
    int up_y = smooth ? 1 : (box_h + SCREEN_HEIGHT - 1) / SCREEN_HEIGHT;
    build_axis(&columns, SCREEN_WIDTH, box_w, up_x < 1 ? 1 : up_x);
    build_axis(&rows_map, SCREEN_HEIGHT, box_h, up_y < 1 ? 1 : up_y);
    build_showing(columns, SCREEN_WIDTH, box_w, &columns_showing);
    build_showing(rows_map, SCREEN_HEIGHT, box_h, &rows_showing);
    return 0;
}

// --- Whole multiples ---

// `n` frame pixels (a multiple of CHANGE_BLOCK) each repeated K times.
template <int K>
static void widen_row(const unsigned* from, unsigned* out, int n)
{
    for (int x = 0; x < n; x++)
        for (int k = 0; k < K; k++)
            out[x * K + k] = from[x];
}

#if defined(__SSE2__)
// Four frame pixels become eight (or sixteen) with two (or four) 16-byte stores.
template <>
void widen_row<2>(const unsigned* from, unsigned* out, int n)
{
    for (int x = 0; x < n; x += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), _mm_unpackhi_epi32(four, four));
    }
}

template <>
void widen_row<4>(const unsigned* from, unsigned* out, int n)
{
    for (int x = 0; x < n; x += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        auto* to = reinterpret_cast<__m128i*>(out + 4 * x);
        _mm_storeu_si128(to, _mm_shuffle_epi32(four, 0x00));
        _mm_storeu_si128(to + 1, _mm_shuffle_epi32(four, 0x55));
        _mm_storeu_si128(to + 2, _mm_shuffle_epi32(four, 0xAA));
        _mm_storeu_si128(to + 3, _mm_shuffle_epi32(four, 0xFF));
    }
}
#endif

#if VIREEL_HAS_AVX2_PATH
// Eight frame pixels become 8 K with K 32-byte stores: store j takes pixel (8 j + lane) / K.
template <int K>
VIREEL_TARGET_AVX2 static void widen_row_avx2(const unsigned* from, unsigned* out, int n)
{
    __m256i picks[K];
    for (int j = 0; j < K; j++) {
        int lane[8];
        for (int l = 0; l < 8; l++)
            lane[l] = (8 * j + l) / K;
        picks[j] = _mm256_setr_epi32(lane[0], lane[1], lane[2], lane[3], lane[4], lane[5], lane[6], lane[7]);
    }
    for (int x = 0; x < n; x += 8) {
        __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        auto* to = reinterpret_cast<__m256i*>(out + K * x);
        for (int j = 0; j < K; j++)
            _mm256_storeu_si256(to + j, _mm256_permutevar8x32_epi32(eight, picks[j]));
    }
}

VIREEL_TARGET_AVX2 static void widen_avx2(const unsigned* from, unsigned* out, int n, int k)
{
    switch (k) {
    case 2: widen_row_avx2<2>(from, out, n); break;
    case 3: widen_row_avx2<3>(from, out, n); break;
    case 4: widen_row_avx2<4>(from, out, n); break;
    case 5: widen_row_avx2<5>(from, out, n); break;
    case 6: widen_row_avx2<6>(from, out, n); break;
    case 7: widen_row_avx2<7>(from, out, n); break;
    default: widen_row_avx2<8>(from, out, n); break;
    }
}
#endif

// The multiple is a run-time value; each one gets a loop with it fixed at compile time.
static void widen(const unsigned* from, unsigned* out, int n, int k)
{
#if VIREEL_HAS_AVX2_PATH
    if (k > 1 && simd_level() == SIMD_AVX2) {
        widen_avx2(from, out, n, k);
        return;
    }
#endif
    switch (k) {
    case 1: std::memcpy(out, from, static_cast<size_t>(n) * sizeof(unsigned)); break;
    case 2: widen_row<2>(from, out, n); break;
    case 3: widen_row<3>(from, out, n); break;
    case 4: widen_row<4>(from, out, n); break;
    case 5: widen_row<5>(from, out, n); break;
    case 6: widen_row<6>(from, out, n); break;
    case 7: widen_row<7>(from, out, n); break;
    default: widen_row<8>(from, out, n); break;
    }
}

// Each output row is widened from the frame again rather than copied from the one above: the
// frame row is in the cache, the window's pixels are not.
static void scale_whole_rect(const unsigned* frame, unsigned char* box, int pitch, PixelRect out)
{
    int k = whole_multiple;
    int n = (out.x1 - out.x0) / k;
    for (int o = out.y0; o < out.y1; o++) {
        auto* row = reinterpret_cast<unsigned*>(box + static_cast<long>(o) * pitch);
        widen(frame + (o / k) * SCREEN_WIDTH + out.x0 / k, row + out.x0, n, k);
    }
}

// --- Filtered sizes ---

// a x (256 - w) + b x w, over 256, each of the three channels at once.
static inline unsigned blend(unsigned a, unsigned b, unsigned w)
{
    unsigned rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    unsigned g = (((a & 0x00FF00u) * (256 - w) + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return rb | g;
}

// The filtered loops are built twice, for the baseline and for AVX2, which the compiler
// vectorises each; they write output columns x0 <= x < x1.
static inline __attribute__((always_inline)) void across_loop(const unsigned* __restrict from,
                                                              unsigned* __restrict out, int x0, int x1)
{
    for (int x = x0; x < x1; x++) {
        unsigned w = columns.weight[x];
        out[x] = w == 0 ? from[columns.from[x]] : blend(from[columns.from[x]], from[columns.to[x]], w);
    }
}

static inline __attribute__((always_inline)) void down_loop(const unsigned* __restrict top,
                                                            const unsigned* __restrict bottom,
                                                            unsigned* __restrict out, unsigned w, int x0, int x1)
{
    for (int x = x0; x < x1; x++)
        out[x] = blend(top[x], bottom[x], w);
}

static void across_baseline(const unsigned* from, unsigned* out, int x0, int x1) { across_loop(from, out, x0, x1); }
static void down_baseline(const unsigned* top, const unsigned* bottom, unsigned* out, unsigned w, int x0, int x1)
{
    down_loop(top, bottom, out, w, x0, x1);
}

#if VIREEL_HAS_AVX2_PATH
VIREEL_TARGET_AVX2 static void across_avx2(const unsigned* from, unsigned* out, int x0, int x1)
{
    across_loop(from, out, x0, x1);
}
VIREEL_TARGET_AVX2 static void down_avx2(const unsigned* top, const unsigned* bottom, unsigned* out, unsigned w,
                                         int x0, int x1)
{
    down_loop(top, bottom, out, w, x0, x1);
}
#endif

// One frame row scaled across into output columns x0..x1 of `out`.
static void scale_across(const unsigned* from, unsigned* out, int x0, int x1)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2) {
        across_avx2(from, out, x0, x1);
        return;
    }
#endif
    across_baseline(from, out, x0, x1);
}

// Two scaled rows blended into `out`, `w`/256 of the bottom one, in columns x0..x1.
static void scale_down(const unsigned* top, const unsigned* bottom, unsigned* out, unsigned w, int x0, int x1)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2) {
        down_avx2(top, bottom, out, w, x0, x1);
        return;
    }
#endif
    down_baseline(top, bottom, out, w, x0, x1);
}

// Frame row y scaled across (columns x0..x1), from the line buffer already holding it or into
// the other one.
static const unsigned* across(const unsigned* frame, int y, int x0, int x1)
{
    for (int slot = 0; slot < 2; slot++)
        if (line_row[slot] == y)
            return line[slot];
    // Output rows go down the frame, so the buffer holding the higher frame row is the one done with.
    int slot = line_row[0] < line_row[1] ? 0 : 1;
    scale_across(frame + y * SCREEN_WIDTH, line[slot], x0, x1);
    line_row[slot] = y;
    return line[slot];
}

static void scale_filtered_rect(const unsigned* frame, unsigned char* box, int pitch, PixelRect out)
{
    line_row[0] = line_row[1] = -1;
    for (int o = out.y0; o < out.y1; o++) {
        auto* row = reinterpret_cast<unsigned*>(box + static_cast<long>(o) * pitch);
        unsigned w = rows_map.weight[o];
        const unsigned* top = across(frame, rows_map.from[o], out.x0, out.x1);
        if (w == 0) {
            std::memcpy(row + out.x0, top + out.x0, static_cast<size_t>(out.x1 - out.x0) * 4);
            continue;
        }
        scale_down(top, across(frame, rows_map.to[o], out.x0, out.x1), row, w, out.x0, out.x1);
    }
}

static void scale_rect(const unsigned* frame, unsigned char* box, int pitch, PixelRect out)
{
    if (out.x0 >= out.x1 || out.y0 >= out.y1)
        return;
    if (whole_multiple)
        scale_whole_rect(frame, box, pitch, out);
    else
        scale_filtered_rect(frame, box, pitch, out);
}

void frame_scale_rows(const unsigned* frame, unsigned char* box, int pitch, RowBand rows)
{
    if (rows.first < 0)
        rows.first = 0;
    if (rows.end > box_height)
        rows.end = box_height;
    scale_rect(frame, box, pitch, PixelRect{0, rows.first, box_width, rows.end});
}

PixelRect frame_scale_rect_showing(PixelRect frame_rect)
{
    if (whole_multiple) {
        int k = whole_multiple;
        return PixelRect{frame_rect.x0 * k, frame_rect.y0 * k, frame_rect.x1 * k, frame_rect.y1 * k};
    }
    return PixelRect{columns_showing.first[frame_rect.x0], rows_showing.first[frame_rect.y0],
                     columns_showing.end[frame_rect.x1], rows_showing.end[frame_rect.y1]};
}

PixelRect frame_scale_rect(const unsigned* frame, unsigned char* box, int pitch, PixelRect frame_rect)
{
    PixelRect out = frame_scale_rect_showing(frame_rect);
    scale_rect(frame, box, pitch, out);
    return out;
}

static void source_of(const AxisMap& map, int out, int* from, int* to, int* weight)
{
    *from = map.from[out];
    *to = map.to[out];
    *weight = map.weight[out];
}

void frame_scale_column_source(int out, int* from, int* to, int* weight)
{
    if (whole_multiple) {
        *from = *to = out / whole_multiple;
        *weight = 0;
    } else {
        source_of(columns, out, from, to, weight);
    }
}

void frame_scale_row_source(int out, int* from, int* to, int* weight)
{
    if (whole_multiple) {
        *from = *to = out / whole_multiple;
        *weight = 0;
    } else {
        source_of(rows_map, out, from, to, weight);
    }
}

// --- Runs of rows ---

int row_bands_of(const unsigned char* changed, RowBand bands[CHANGED_BANDS_MAX])
{
    int count = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        if (!changed[y])
            continue;
        if (count > 0 && (y - bands[count - 1].end < BAND_MERGE_GAP || count == CHANGED_BANDS_MAX))
            bands[count - 1].end = y + 1;
        else
            bands[count++] = RowBand{y, y + 1};
    }
    return count;
}

// --- Changed rectangles ---

// Whether a block of CHANGE_BLOCK pixels differs from the one kept.
static inline bool block_differs(const unsigned* now, const unsigned* kept)
{
#if defined(__SSE2__)
    const auto* a = reinterpret_cast<const __m128i*>(now);
    const auto* b = reinterpret_cast<const __m128i*>(kept);
    __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(a), _mm_loadu_si128(b)),
                                 _mm_cmpeq_epi32(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1)));
    return _mm_movemask_epi8(same) != 0xFFFF;
#else
    return std::memcmp(now, kept, CHANGE_BLOCK * sizeof(unsigned)) != 0;
#endif
}

#if VIREEL_HAS_AVX2_PATH
VIREEL_TARGET_AVX2 static inline bool block_differs_avx2(const unsigned* now, const unsigned* kept)
{
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(now));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) != -1;
}
#endif

// The changed columns of one row, x0 <= x < x1 in whole blocks (x1 == 0: none), copied into
// `kept`; built for each level as the filtered loops are.
template <bool (*differs)(const unsigned*, const unsigned*)>
static inline __attribute__((always_inline)) RowBand changed_columns_loop(const unsigned* now, unsigned* kept)
{
    int x0 = 0, x1 = SCREEN_WIDTH;
    while (x0 < SCREEN_WIDTH && !differs(now + x0, kept + x0))
        x0 += CHANGE_BLOCK;
    if (x0 == SCREEN_WIDTH)
        return RowBand{0, 0};
    while (!differs(now + x1 - CHANGE_BLOCK, kept + x1 - CHANGE_BLOCK))
        x1 -= CHANGE_BLOCK;
    std::memcpy(kept + x0, now + x0, static_cast<size_t>(x1 - x0) * sizeof(unsigned));
    return RowBand{x0, x1};
}

#if VIREEL_HAS_AVX2_PATH
VIREEL_TARGET_AVX2 static RowBand changed_columns_avx2(const unsigned* now, unsigned* kept)
{
    return changed_columns_loop<block_differs_avx2>(now, kept);
}
#endif

static RowBand changed_columns(const unsigned* now, unsigned* kept)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2)
        return changed_columns_avx2(now, kept);
#endif
    return changed_columns_loop<block_differs>(now, kept);
}

static long long area(PixelRect r) { return static_cast<long long>(r.x1 - r.x0) * (r.y1 - r.y0); }

// Row y's changed columns [x0, x1) join the last rectangle when sending them with it (the rows
// between included) costs no more than a rectangle of their own, or when no rectangle is left.
static int add_changed_row(PixelRect rects[CHANGED_RECTS_MAX], int count, int y, RowBand columns)
{
    PixelRect row = {columns.first, y, columns.end, y + 1};
    if (count > 0) {
        PixelRect& last = rects[count - 1];
        PixelRect joined = {std::min(last.x0, row.x0), last.y0, std::max(last.x1, row.x1), y + 1};
        if (count == CHANGED_RECTS_MAX || area(joined) <= area(last) + area(row) + RECT_COST) {
            last = joined;
            return count;
        }
    }
    rects[count] = row;
    return count + 1;
}

int changed_rects(const unsigned* frame, unsigned* kept, const RowBand* rows, int row_count,
                  PixelRect rects[CHANGED_RECTS_MAX])
{
    const RowBand every_row = {0, SCREEN_HEIGHT};
    if (row_count < 0) {
        rows = &every_row;
        row_count = 1;
    }
    int count = 0;
    for (int i = 0; i < row_count; i++) {
        for (int y = std::max(rows[i].first, 0); y < std::min(rows[i].end, static_cast<int>(SCREEN_HEIGHT)); y++) {
            RowBand columns = changed_columns(frame + y * SCREEN_WIDTH, kept + y * SCREEN_WIDTH);
            if (columns.end > columns.first)
                count = add_changed_row(rects, count, y, columns);
        }
    }
    return count;
}
