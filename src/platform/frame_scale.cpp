// The frame scaled into a window's box: whole multiples by repeating pixels (four or eight at a
// store), other sizes through tables of where each column and row takes its colour; and the
// search for the rows a frame changed.
#include "platform/frame_scale.h"

#include "platform/i_video.h"
#include "platform/simd_level.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if VIREEL_HAS_AVX2_PATH
#include <immintrin.h>
#endif

// Runs of changed rows closer than this are sent as one: a request costs more than a few rows.
enum { BAND_MERGE_GAP = 8 };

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
    return 0;
}

// --- Whole multiples ---

template <int K>
static void widen_row(const unsigned* from, unsigned* out)
{
    for (int x = 0; x < SCREEN_WIDTH; x++)
        for (int k = 0; k < K; k++)
            out[x * K + k] = from[x];
}

#if defined(__SSE2__)
// Four frame pixels become eight (or sixteen) with two (or four) 16-byte stores.
template <>
void widen_row<2>(const unsigned* from, unsigned* out)
{
    for (int x = 0; x < SCREEN_WIDTH; x += 4) {
        __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x), _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * x + 4), _mm_unpackhi_epi32(four, four));
    }
}

template <>
void widen_row<4>(const unsigned* from, unsigned* out)
{
    for (int x = 0; x < SCREEN_WIDTH; x += 4) {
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
VIREEL_TARGET_AVX2 static void widen_row_avx2(const unsigned* from, unsigned* out)
{
    __m256i picks[K];
    for (int j = 0; j < K; j++) {
        int lane[8];
        for (int l = 0; l < 8; l++)
            lane[l] = (8 * j + l) / K;
        picks[j] = _mm256_setr_epi32(lane[0], lane[1], lane[2], lane[3], lane[4], lane[5], lane[6], lane[7]);
    }
    for (int x = 0; x < SCREEN_WIDTH; x += 8) {
        __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
        auto* to = reinterpret_cast<__m256i*>(out + K * x);
        for (int j = 0; j < K; j++)
            _mm256_storeu_si256(to + j, _mm256_permutevar8x32_epi32(eight, picks[j]));
    }
}

VIREEL_TARGET_AVX2 static void widen_avx2(const unsigned* from, unsigned* out, int k)
{
    switch (k) {
    case 2: widen_row_avx2<2>(from, out); break;
    case 3: widen_row_avx2<3>(from, out); break;
    case 4: widen_row_avx2<4>(from, out); break;
    case 5: widen_row_avx2<5>(from, out); break;
    case 6: widen_row_avx2<6>(from, out); break;
    case 7: widen_row_avx2<7>(from, out); break;
    default: widen_row_avx2<8>(from, out); break;
    }
}
#endif

// The multiple is a run-time value; each one gets a loop with it fixed at compile time.
static void widen(const unsigned* from, unsigned* out, int k)
{
#if VIREEL_HAS_AVX2_PATH
    if (k > 1 && simd_level() == SIMD_AVX2) {
        widen_avx2(from, out, k);
        return;
    }
#endif
    switch (k) {
    case 1: std::memcpy(out, from, SCREEN_WIDTH * sizeof(unsigned)); break;
    case 2: widen_row<2>(from, out); break;
    case 3: widen_row<3>(from, out); break;
    case 4: widen_row<4>(from, out); break;
    case 5: widen_row<5>(from, out); break;
    case 6: widen_row<6>(from, out); break;
    case 7: widen_row<7>(from, out); break;
    default: widen_row<8>(from, out); break;
    }
}

static void scale_whole_rows(const unsigned* frame, unsigned char* box, int pitch, RowBand rows)
{
    int k = whole_multiple;
    for (int o = rows.first; o < rows.end; o++) {
        auto* out = reinterpret_cast<unsigned*>(box + static_cast<long>(o) * pitch);
        if (o == rows.first || o % k == 0)
            widen(frame + (o / k) * SCREEN_WIDTH, out, k);
        else
            std::memcpy(out, box + static_cast<long>(o - 1) * pitch, static_cast<size_t>(box_width) * 4);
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

// The filtered loops are built twice, for the baseline and for AVX2, which the compiler vectorises each.
static inline __attribute__((always_inline)) void across_loop(const unsigned* __restrict from,
                                                              unsigned* __restrict out)
{
    for (int x = 0; x < box_width; x++) {
        unsigned w = columns.weight[x];
        out[x] = w == 0 ? from[columns.from[x]] : blend(from[columns.from[x]], from[columns.to[x]], w);
    }
}

static inline __attribute__((always_inline)) void down_loop(const unsigned* __restrict top,
                                                            const unsigned* __restrict bottom,
                                                            unsigned* __restrict out, unsigned w)
{
    for (int x = 0; x < box_width; x++)
        out[x] = blend(top[x], bottom[x], w);
}

static void across_baseline(const unsigned* from, unsigned* out) { across_loop(from, out); }
static void down_baseline(const unsigned* top, const unsigned* bottom, unsigned* out, unsigned w)
{
    down_loop(top, bottom, out, w);
}

#if VIREEL_HAS_AVX2_PATH
VIREEL_TARGET_AVX2 static void across_avx2(const unsigned* from, unsigned* out) { across_loop(from, out); }
VIREEL_TARGET_AVX2 static void down_avx2(const unsigned* top, const unsigned* bottom, unsigned* out, unsigned w)
{
    down_loop(top, bottom, out, w);
}
#endif

// One frame row scaled across into `out`.
static void scale_across(const unsigned* from, unsigned* out)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2) {
        across_avx2(from, out);
        return;
    }
#endif
    across_baseline(from, out);
}

// Two scaled rows blended into `out`, `w`/256 of the bottom one.
static void scale_down(const unsigned* top, const unsigned* bottom, unsigned* out, unsigned w)
{
#if VIREEL_HAS_AVX2_PATH
    if (simd_level() == SIMD_AVX2) {
        down_avx2(top, bottom, out, w);
        return;
    }
#endif
    down_baseline(top, bottom, out, w);
}

// Frame row y scaled across, from the line buffer already holding it or into the other one.
static const unsigned* across(const unsigned* frame, int y)
{
    for (int slot = 0; slot < 2; slot++)
        if (line_row[slot] == y)
            return line[slot];
    // Output rows go down the frame, so the buffer holding the higher frame row is the one done with.
    int slot = line_row[0] < line_row[1] ? 0 : 1;
    scale_across(frame + y * SCREEN_WIDTH, line[slot]);
    line_row[slot] = y;
    return line[slot];
}

static void scale_filtered_rows(const unsigned* frame, unsigned char* box, int pitch, RowBand rows)
{
    line_row[0] = line_row[1] = -1;
    for (int o = rows.first; o < rows.end; o++) {
        auto* out = reinterpret_cast<unsigned*>(box + static_cast<long>(o) * pitch);
        unsigned w = rows_map.weight[o];
        const unsigned* top = across(frame, rows_map.from[o]);
        if (w == 0) {
            std::memcpy(out, top, static_cast<size_t>(box_width) * 4);
            continue;
        }
        scale_down(top, across(frame, rows_map.to[o]), out, w);
    }
}

void frame_scale_rows(const unsigned* frame, unsigned char* box, int pitch, RowBand rows)
{
    if (rows.first < 0)
        rows.first = 0;
    if (rows.end > box_height)
        rows.end = box_height;
    if (whole_multiple)
        scale_whole_rows(frame, box, pitch, rows);
    else
        scale_filtered_rows(frame, box, pitch, rows);
}

RowBand frame_scale_rows_showing(RowBand frame_rows)
{
    if (whole_multiple)
        return RowBand{frame_rows.first * whole_multiple, frame_rows.end * whole_multiple};
    RowBand out = {box_height, 0};
    for (int o = 0; o < box_height; o++) {
        if (rows_map.to[o] >= frame_rows.first && rows_map.from[o] < frame_rows.end) {
            if (out.first > o)
                out.first = o;
            out.end = o + 1;
        }
    }
    return out.first < out.end ? out : RowBand{0, 0};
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

// --- Changed rows ---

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

int changed_row_bands(const unsigned* frame, unsigned* kept, RowBand bands[CHANGED_BANDS_MAX])
{
    unsigned char changed[SCREEN_HEIGHT];
    const size_t row_bytes = SCREEN_WIDTH * sizeof(unsigned);
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        const unsigned* now = frame + y * SCREEN_WIDTH;
        unsigned* before = kept + y * SCREEN_WIDTH;
        changed[y] = std::memcmp(now, before, row_bytes) != 0;
        if (changed[y])
            std::memcpy(before, now, row_bytes);
    }
    return row_bands_of(changed, bands);
}
