// Images drawn scaled, turned or stretched onto four corners: each screen pixel looks up its image pixel.
#include "platform/draw_internal.h"

#include <cmath>

// Image coordinates step along a row in 16.16 fixed point.
static const int FIX_SHIFT = 16;
static const double FIX_ONE = 65536.0;
// An image squeezed thinner than this many image pixels per screen pixel is too thin to show.
static const double STEP_LIMIT = 1e7;
// A row whose first image coordinate lies further out than this cannot reach the image.
static const double START_LIMIT = 1e15;

// The screen's size for comparisons in floating point.
static const double SCREEN_W = SCREEN_WIDTH, SCREEN_H = SCREEN_HEIGHT;

static unsigned sampled_row[ROW_MAX];  // one screen row's worth of looked-up image pixels

// The inverse mapping of an affine draw: image (u, v) at screen point (x, y) is
// (u0, v0) + (ux, vx) (x - ox) + (uy, vy) (y - oy).
namespace {
struct AffineMap {
    double ox, oy;
    double u0, v0;
    double ux, uy, vx, vy;
};
}  // namespace

static long long floor_div(long long a, long long b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

static long long ceil_div(long long a, long long b)  // b > 0
{
    return -floor_div(-a, b);
}

// Narrows [*lo, *hi] to the x where 0 <= start + x * step < limit. Exact in integers, so the
// sampling loop that follows needs no bounds check of its own.
static void narrow(long long start, long long step, long long limit, int* lo, int* hi)
{
    long long first, last;
    if (step == 0) {
        if (start < 0 || start >= limit)
            *hi = *lo - 1;
        return;
    }
    if (step > 0) {
        first = ceil_div(-start, step);
        last = floor_div(limit - 1 - start, step);
    } else {
        first = ceil_div(start - (limit - 1), -step);
        last = floor_div(start, -step);
    }
    if (first > *lo)
        *lo = first > *hi ? *hi + 1 : static_cast<int>(first);
    if (last < *hi)
        *hi = last < *lo ? *lo - 1 : static_cast<int>(last);
}

// The screen rows a shape with these corners can touch, of those being painted: [*top, *bottom).
static void row_range(const double corner_y[4], int* top, int* bottom)
{
    double low = corner_y[0], high = corner_y[0];
    for (int k = 1; k < 4; k++) {
        low = corner_y[k] < low ? corner_y[k] : low;
        high = corner_y[k] > high ? corner_y[k] : high;
    }
    *top = low < 0 ? 0 : low >= SCREEN_H ? SCREEN_HEIGHT : static_cast<int>(std::floor(low));
    *bottom = high < 0 ? 0 : high >= SCREEN_H ? SCREEN_HEIGHT : static_cast<int>(std::ceil(high));
    *top = *top < paint_top ? paint_top : *top;  // only the rows being painted
    *bottom = *bottom > paint_bottom ? paint_bottom : *bottom;
}

// Screen pixels whose centre maps inside the image are painted with the image pixel there.
static void draw_affine(const ImageRecord* image, const AffineMap* map, const double corner_y[4],
                        PaintSetting paint)
{
    if (std::fabs(map->ux) > STEP_LIMIT || std::fabs(map->uy) > STEP_LIMIT || std::fabs(map->vx) > STEP_LIMIT ||
        std::fabs(map->vy) > STEP_LIMIT)
        return;
    int top, bottom;
    row_range(corner_y, &top, &bottom);
    long long du = std::llround(map->ux * FIX_ONE);
    long long dv = std::llround(map->vx * FIX_ONE);
    long long u_limit = static_cast<long long>(image->w) << FIX_SHIFT;
    long long v_limit = static_cast<long long>(image->h) << FIX_SHIFT;
    double first_x = 0.5 - map->ox;
    for (int y = top; y < bottom; y++) {
        double row_y = y + 0.5 - map->oy;
        double u_start = (map->u0 + map->ux * first_x + map->uy * row_y) * FIX_ONE;
        double v_start = (map->v0 + map->vx * first_x + map->vy * row_y) * FIX_ONE;
        if (std::fabs(u_start) > START_LIMIT || std::fabs(v_start) > START_LIMIT)
            continue;
        long long u0 = std::llround(u_start), v0 = std::llround(v_start);
        int lo = 0, hi = SCREEN_WIDTH - 1;
        narrow(u0, du, u_limit, &lo, &hi);
        narrow(v0, dv, v_limit, &lo, &hi);
        if (lo > hi)
            continue;
        long long u = u0 + lo * du, v = v0 + lo * dv;
        int n = hi - lo + 1;
        for (int i = 0; i < n; i++) {
            sampled_row[i] = image->pixels[(v >> FIX_SHIFT) * image->pitch + (u >> FIX_SHIFT)];
            u += du;
            v += dv;
        }
        paint_row(back_buffer + y * SCREEN_WIDTH + lo, sampled_row, n, paint, image->alpha_kind);
    }
}

void warp_turned(const ImageRecord* image, int cx, int cy, double scale, double angle, PaintSetting paint)
{
    if (!std::isfinite(scale) || !std::isfinite(angle) || std::fabs(scale) < 1.0 / STEP_LIMIT)
        return;
    double c = std::cos(angle), s = std::sin(angle);
    double half_w = image->w / 2.0, half_h = image->h / 2.0;
    // Screen offset from the centre = scale x (c -s; s c) x image offset from the image's centre;
    // with y pointing down that turns clockwise.
    double corner_y[4];
    const double sign_x[4] = {-1, 1, 1, -1}, sign_y[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; k++)
        corner_y[k] = cy + scale * (s * sign_x[k] * half_w + c * sign_y[k] * half_h);
    AffineMap map;
    map.ox = cx;
    map.oy = cy;
    map.u0 = half_w;
    map.v0 = half_h;
    map.ux = c / scale;
    map.uy = s / scale;
    map.vx = -s / scale;
    map.vy = c / scale;
    draw_affine(image, &map, corner_y, paint);
}

// Where the row through y_centre crosses the quad's edges: [*left, *right]; 0 when it misses.
static int row_crossings(const double corner_x[4], const double corner_y[4], double y_centre, double* left,
                         double* right)
{
    int found = 0;
    for (int k = 0; k < 4; k++) {
        double ax = corner_x[k], ay = corner_y[k];
        double bx = corner_x[(k + 1) % 4], by = corner_y[(k + 1) % 4];
        if ((ay <= y_centre) == (by <= y_centre))
            continue;
        double x = ax + (y_centre - ay) * (bx - ax) / (by - ay);
        if (!found || x < *left)
            *left = x;
        if (!found || x > *right)
            *right = x;
        found = 1;
    }
    return found;
}

// Point (px, py) relative to corner 0 of a bilinear patch p0 + u e + v f + u v g: the (u, v) in
// [0, 1) x [0, 1) that lands there, if one does. Solves v^2 (g x f) + v (e x f + h x g) + h x e = 0.
namespace {
struct BilinearPatch {
    double ex, ey, fx, fy, gx, gy;
    double g_cross_f, e_cross_f;
};
}  // namespace

static int patch_point(const BilinearPatch* p, double hx, double hy, double* u_out, double* v_out)
{
    double k2 = p->g_cross_f;
    double k1 = p->e_cross_f + (hx * p->gy - hy * p->gx);
    double k0 = hx * p->ey - hy * p->ex;
    double disc = k1 * k1 - 4 * k0 * k2;
    if (disc < 0)
        return 0;
    double root = std::sqrt(disc);
    double q = -0.5 * (k1 + (k1 >= 0 ? root : -root));
    // k0 / q is the root that stays finite as the patch flattens into a parallelogram (k2 -> 0).
    double candidates[2];
    int count = 0;
    if (q != 0)
        candidates[count++] = k0 / q;
    if (k2 != 0)
        candidates[count++] = q / k2;
    for (int i = 0; i < count; i++) {
        double v = candidates[i];
        if (!(v >= 0 && v < 1))
            continue;
        double den_x = p->ex + p->gx * v, den_y = p->ey + p->gy * v;
        double u = std::fabs(den_x) >= std::fabs(den_y) ? (hx - p->fx * v) / den_x
                                                        : (hy - p->fy * v) / den_y;
        if (u >= 0 && u < 1) {
            *u_out = u;
            *v_out = v;
            return 1;
        }
    }
    return 0;
}

// A quad that is not a parallelogram: each pixel solves the bilinear patch for its image point.
static void draw_bilinear(const ImageRecord* image, const double corner_x[4], const double corner_y[4],
                          PaintSetting paint)
{
    BilinearPatch patch;
    patch.ex = corner_x[1] - corner_x[0];
    patch.ey = corner_y[1] - corner_y[0];
    patch.fx = corner_x[3] - corner_x[0];
    patch.fy = corner_y[3] - corner_y[0];
    patch.gx = corner_x[0] - corner_x[1] + corner_x[2] - corner_x[3];
    patch.gy = corner_y[0] - corner_y[1] + corner_y[2] - corner_y[3];
    patch.g_cross_f = patch.gx * patch.fy - patch.gy * patch.fx;
    patch.e_cross_f = patch.ex * patch.fy - patch.ey * patch.fx;
    int top, bottom;
    row_range(corner_y, &top, &bottom);
    for (int y = top; y < bottom; y++) {
        double left = 0, right = 0;
        if (!row_crossings(corner_x, corner_y, y + 0.5, &left, &right))
            continue;
        // One pixel of slack each side; pixels outside the patch find no solution.
        int lo = left < 1 ? 0 : left > SCREEN_W ? SCREEN_WIDTH : static_cast<int>(left) - 1;
        int hi = right < -1 ? -1 : right >= SCREEN_W - 1 ? SCREEN_WIDTH - 1 : static_cast<int>(right) + 1;
        unsigned* dst = back_buffer + y * SCREEN_WIDTH;
        double hy = y + 0.5 - corner_y[0];
        int run = 0;  // pixels gathered in sampled_row, ending just left of x
        for (int x = lo; x <= hi; x++) {
            double u, v;
            if (patch_point(&patch, x + 0.5 - corner_x[0], hy, &u, &v)) {
                int tu = static_cast<int>(u * image->w), tv = static_cast<int>(v * image->h);
                tu = tu < image->w ? tu : image->w - 1;
                tv = tv < image->h ? tv : image->h - 1;
                sampled_row[run++] = image->pixels[tv * image->pitch + tu];
                continue;
            }
            if (run)
                paint_row(dst + x - run, sampled_row, run, paint, image->alpha_kind);
            run = 0;
        }
        if (run)
            paint_row(dst + hi + 1 - run, sampled_row, run, paint, image->alpha_kind);
    }
}

// Twice the signed area of the triangle of corners a, b, c.
static double twice_area(const double x[4], const double y[4], int a, int b, int c)
{
    return (x[b] - x[a]) * (y[c] - y[a]) - (y[b] - y[a]) * (x[c] - x[a]);
}

void warp_quad(const ImageRecord* image, const int corner_x[4], const int corner_y[4], PaintSetting paint)
{
    double qx[4], qy[4];
    for (int k = 0; k < 4; k++) {
        qx[k] = corner_x[k];
        qy[k] = corner_y[k];
    }
    double ex = qx[1] - qx[0], ey = qy[1] - qy[0];  // along the image's top edge
    double fx = qx[3] - qx[0], fy = qy[3] - qy[0];  // down its left edge
    int parallelogram = qx[0] + qx[2] == qx[1] + qx[3] && qy[0] + qy[2] == qy[1] + qy[3];
    if (!parallelogram) {
        if (twice_area(qx, qy, 0, 1, 2) != 0 || twice_area(qx, qy, 0, 2, 3) != 0 || twice_area(qx, qy, 0, 1, 3) != 0 ||
            twice_area(qx, qy, 1, 2, 3) != 0)
            draw_bilinear(image, qx, qy, paint);
        return;  // all four corners on one line: nothing to fill
    }
    double det = ex * fy - ey * fx;
    if (det == 0)
        return;
    // Screen offset h from corner 0 = (u / w) e + (v / h) f, solved for u and v.
    AffineMap map;
    map.ox = qx[0];
    map.oy = qy[0];
    map.u0 = 0;
    map.v0 = 0;
    map.ux = image->w * fy / det;
    map.uy = -image->w * fx / det;
    map.vx = -image->h * ey / det;
    map.vy = image->h * ex / det;
    draw_affine(image, &map, qy, paint);
}
