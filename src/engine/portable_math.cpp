// The game's own sin, cos, atan2, acos and hypot, in float and double, standing in for the C
// library's across the whole program (Box2D included: the program's definitions come first).
//
// C libraries round these differently in the last bit (glibc and the browser build's musl differ on
// about one input in a few hundred), and a last bit can turn a wolf's decision, so one seed would
// not play one game on every build. These use only IEEE operations that are exact or correctly
// rounded everywhere (+ - * / and sqrt, no fused multiply-add), so they give the same bits on every
// build. The polynomials and the split constants are the classic fdlibm ones; results are within a
// unit in the last place of the double ones, and the float ones are the double ones rounded.
//
// This file includes no math header: its definitions are the declarations.
#include <cstdint>

namespace {

constexpr double pi = 3.14159265358979311600e+00;
constexpr double pi_lo = 1.2246467991473531772e-16;
constexpr double half_pi = 1.57079632679489655800e+00;
constexpr double inv_half_pi = 6.36619772367581382433e-01;
// pi/2 in three parts, each product with a whole number of turns below 2^20 exact.
constexpr double pio2_1 = 1.57079632673412561417e+00;
constexpr double pio2_2 = 6.07710050630396597660e-11;
constexpr double pio2_3 = 2.02226624879595063154e-21;
constexpr double two_pi = 6.28318530717958623200e+00;

double abs_of(double x) { return x < 0 ? -x : x; }
bool is_nan(double x) { return x != x; }
double quiet_nan() { return __builtin_nan(""); }
double inf() { return __builtin_inf(); }

// sin and cos of r in [-pi/4, pi/4].
double kernel_sin(double r) {
    const double z = r * r;
    const double p =
        8.33333333332248946124e-03 +
        z * (-1.98412698298579493134e-04 +
             z * (2.75573137070700676789e-06 + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
    return r + r * z * (-1.66666666666666324348e-01 + z * p);
}

double kernel_cos(double r) {
    const double z = r * r;
    const double p = 4.16666666666666019037e-02 +
                     z * (-1.38888888888741095749e-03 +
                          z * (2.48015872894767294178e-05 +
                               z * (-2.75573143513906633035e-07 +
                                    z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * z * p);
}

// x = quadrant * pi/2 + r with r in about [-pi/4, pi/4].
int reduce(double x, double& r) {
    if (abs_of(x) > 1.0e6) {
        // Far out (never in play): whole turns come off exactly first, at the cost of accuracy only.
        const double turns = static_cast<double>(static_cast<int64_t>(x / two_pi));
        x = x - turns * two_pi;
    }
    const double kd = x * inv_half_pi;
    const int64_t k = static_cast<int64_t>(kd < 0 ? kd - 0.5 : kd + 0.5);
    const double n = static_cast<double>(k);
    r = ((x - n * pio2_1) - n * pio2_2) - n * pio2_3;
    return static_cast<int>(k & 3);
}

double sin_of(double x) {
    if (is_nan(x) || abs_of(x) == inf()) return quiet_nan();
    if (abs_of(x) < 0x1p-27) return x;
    double r = 0;
    switch (reduce(x, r)) {
        case 0: return kernel_sin(r);
        case 1: return kernel_cos(r);
        case 2: return -kernel_sin(r);
        default: return -kernel_cos(r);
    }
}

double cos_of(double x) {
    if (is_nan(x) || abs_of(x) == inf()) return quiet_nan();
    if (abs_of(x) < 0x1p-27) return 1.0;
    double r = 0;
    switch (reduce(x, r)) {
        case 0: return kernel_cos(r);
        case 1: return -kernel_sin(r);
        case 2: return -kernel_cos(r);
        default: return kernel_sin(r);
    }
}

// Both at once (a sight cone turns every ray each frame): one reduction, the same bits as each.
void sincos_of(double x, double& s, double& c) {
    if (is_nan(x) || abs_of(x) == inf()) {
        s = c = quiet_nan();
        return;
    }
    if (abs_of(x) < 0x1p-27) {
        s = x, c = 1.0;
        return;
    }
    double r = 0;
    const int quadrant = reduce(x, r);
    const double ks = kernel_sin(r), kc = kernel_cos(r);
    switch (quadrant) {
        case 0: s = ks, c = kc; return;
        case 1: s = kc, c = -ks; return;
        case 2: s = -ks, c = -kc; return;
        default: s = -kc, c = ks; return;
    }
}

// atan of x >= 0.
double atan_positive(double x) {
    static constexpr double hi[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                                    1.57079632679489655800e+00};
    static constexpr double lo[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                                    6.12323399573676603587e-17};
    static constexpr double a[] = {
        3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
        -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
        6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
        -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    if (x == inf()) return half_pi;
    int id = -1;
    if (x >= 0.4375) {
        if (x < 0.6875) id = 0, x = (2.0 * x - 1.0) / (2.0 + x);
        else if (x < 1.1875) id = 1, x = (x - 1.0) / (x + 1.0);
        else if (x < 2.4375) id = 2, x = (x - 1.5) / (1.0 + 1.5 * x);
        else id = 3, x = -1.0 / x;
    }
    const double z = x * x, w = z * z;
    const double s1 = z * (a[0] + w * (a[2] + w * (a[4] + w * (a[6] + w * (a[8] + w * a[10])))));
    const double s2 = w * (a[1] + w * (a[3] + w * (a[5] + w * (a[7] + w * a[9]))));
    if (id < 0) return x - x * (s1 + s2);
    return hi[id] - ((x * (s1 + s2) - lo[id]) - x);
}

double atan2_of(double y, double x) {
    if (is_nan(x) || is_nan(y)) return quiet_nan();
    const bool y_neg = __builtin_signbit(y);
    if (y == 0) {
        const double at = __builtin_signbit(x) ? pi : 0.0;  // atan2(±0, -0) is ±pi, atan2(±0, +0) is ±0
        return y_neg ? -at : at;
    }
    if (x == 0) return y_neg ? -half_pi : half_pi;
    const double ax = abs_of(x), ay = abs_of(y);
    double t;
    if (ax == inf() && ay == inf()) t = x > 0 ? half_pi / 2 : 3 * half_pi / 2;
    else if (ax == inf()) t = x > 0 ? 0.0 : pi;
    else if (ay == inf()) t = half_pi;
    else {
        const double base = atan_positive(ay / ax);
        t = x > 0 ? base : pi - (base - pi_lo);
    }
    return y_neg ? -t : t;
}

double hypot_of(double x, double y) {
    x = abs_of(x), y = abs_of(y);
    if (x == inf() || y == inf()) return inf();
    if (is_nan(x) || is_nan(y)) return quiet_nan();
    if (x < y) {
        const double t = x;
        x = y, y = t;
    }
    if (x == 0) return 0;
    // Scaling by a power of two is exact: no overflow or underflow of the squares.
    int e = 0;
    __builtin_frexp(x, &e);
    const double sx = __builtin_ldexp(x, -e), sy = __builtin_ldexp(y, -e);
    return __builtin_ldexp(__builtin_sqrt(sx * sx + sy * sy), e);
}

double acos_of(double x) {
    if (is_nan(x) || x > 1 || x < -1) return quiet_nan();
    if (x == 1) return 0;
    if (x == -1) return pi;
    return atan2_of(__builtin_sqrt((1.0 - x) * (1.0 + x)), x);
}

}  // namespace

extern "C" {

double sin(double x) { return sin_of(x); }
double cos(double x) { return cos_of(x); }
void sincos(double x, double* s, double* c) { sincos_of(x, *s, *c); }
double atan2(double y, double x) { return atan2_of(y, x); }
double acos(double x) { return acos_of(x); }
double hypot(double x, double y) { return hypot_of(x, y); }

float sinf(float x) { return static_cast<float>(sin_of(x)); }
float cosf(float x) { return static_cast<float>(cos_of(x)); }
void sincosf(float x, float* s, float* c) {
    double sd = 0, cd = 0;
    sincos_of(x, sd, cd);
    *s = static_cast<float>(sd), *c = static_cast<float>(cd);
}
float atan2f(float y, float x) { return static_cast<float>(atan2_of(y, x)); }
float acosf(float x) { return static_cast<float>(acos_of(x)); }
float hypotf(float x, float y) { return static_cast<float>(hypot_of(x, y)); }
}
