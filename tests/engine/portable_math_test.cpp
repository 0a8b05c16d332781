// The program's own sin, cos, atan2, acos and hypot (engine/portable_math.cpp): the exact cases of
// the C standard, and accuracy against the long double functions, which it does not replace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Checks sin, cos, atan2, acos, hypot and sincos in three ways: exact results at special
// arguments, measured error against the long double functions over random arguments, and bit
// equality between sincos and separate sin and cos calls. The random generators have fixed seeds,
// so a failure can be repeated with the same arguments on the same standard library.
constexpr double inf = std::numeric_limits<double>::infinity();

// The error is counted in gaps between the wanted double and the next one above it: for a wanted
// 1.0, a result of 1 + 2^-52 scores 1. A result equal to the correctly rounded value scores 0,
// although the long double may still differ from it by a fraction of a gap.
double ulps(double got, long double want) {
    const double w = static_cast<double>(want);
    if (got == w) return 0;
    return static_cast<double>(std::fabs(static_cast<long double>(got) - want)) / (std::nextafter(w, inf) - w);
}

// volatile keeps the compiler from working the calls out itself.
double call(double (*f)(double), double x) {
    volatile double v = x;
    return f(v);
}

TEST(PortableMath, ExactCases) {
    struct Case {
        const char* name;
        double got, want;
    };
    // The lambdas pick the double overload, since an overloaded name alone would not say which
    // function to point at. Squaring 3e300 overflows a double, so "hypot huge" fails for a plain
    // square root of the summed squares.
    const Case cases[] = {
        {"sin 0", call([](double x) { return std::sin(x); }, 0.0), 0.0},
        {"cos 0", call([](double x) { return std::cos(x); }, 0.0), 1.0},
        {"atan2 +0,+0", std::atan2(+0.0, +0.0), +0.0},
        {"atan2 +0,-0 is pi", std::atan2(+0.0, -0.0), M_PI},
        {"atan2 -0,-1 is -pi", std::atan2(-0.0, -1.0), -M_PI},
        {"atan2 1,0", std::atan2(1.0, 0.0), M_PI / 2},
        {"atan2 -1,0", std::atan2(-1.0, 0.0), -M_PI / 2},
        {"atan2 1,1", std::atan2(1.0, 1.0), M_PI / 4},
        {"atan2 1,-inf", std::atan2(1.0, -inf), M_PI},
        {"atan2 inf,inf", std::atan2(inf, inf), M_PI / 4},
        {"acos 1", call([](double x) { return std::acos(x); }, 1.0), 0.0},
        {"acos -1", call([](double x) { return std::acos(x); }, -1.0), M_PI},
        {"acos 0", call([](double x) { return std::acos(x); }, 0.0), M_PI / 2},
        {"hypot 3,4", std::hypot(3.0, 4.0), 5.0},
        {"hypot huge", std::hypot(3e300, 4e300), 5e300},
        {"hypot inf,nan", std::hypot(inf, std::nan("")), inf},
        {"sinf 0", static_cast<double>(std::sin(0.0f)), 0.0},
        {"atan2f 0,-1", static_cast<double>(std::atan2(0.0f, -1.0f)), static_cast<double>(static_cast<float>(M_PI))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.name;
        // 0.0 == -0.0 holds, so the equality check alone would let a zero of the wrong sign
        // through.
        EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.name;
    }
    // NaN compares unequal even to itself, so these cases cannot sit in the table above.
    EXPECT_TRUE(std::isnan(call([](double x) { return std::sin(x); }, inf)));
    EXPECT_TRUE(std::isnan(call([](double x) { return std::acos(x); }, 1.5)));
    EXPECT_TRUE(std::isnan(std::atan2(std::nan(""), 1.0)));
}

TEST(PortableMath, WithinTwoUnitsInTheLastPlace) {
    std::mt19937_64 rng(5);
    // acos is defined only on [-1, 1], hence a distribution of its own.
    std::uniform_real_distribution<double> any(-200, 200), unit(-1, 1);
    double worst[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < 200000; ++i) {
        const double a = any(rng), b = any(rng), c = unit(rng);
        const double e[5] = {ulps(std::sin(a), sinl(a)), ulps(std::cos(a), cosl(a)),
                             ulps(std::atan2(a, b), atan2l(a, b)), ulps(std::acos(c), acosl(c)),
                             ulps(std::hypot(a, b), hypotl(a, b))};
        for (int k = 0; k < 5; ++k) worst[k] = std::max(worst[k], e[k]);
        // The float ones are the double ones rounded: the nearest float, but for a tie.
        const float fa = static_cast<float>(a), fb = static_cast<float>(b);
        ASSERT_EQ(std::sin(fa), static_cast<float>(std::sin(static_cast<double>(fa)))) << fa;
        // The tolerance is relative, with 1e-30 added so that it stays above zero when the result
        // is zero.
        ASSERT_NEAR(std::atan2(fa, fb), static_cast<float>(atan2l(fa, fb)),
                    1e-6f * std::fabs(std::atan2(fa, fb)) + 1e-30f);
    }
    const char* names[5] = {"sin", "cos", "atan2", "acos", "hypot"};
    for (int k = 0; k < 5; ++k) EXPECT_LT(worst[k], 2.0) << names[k];
}

// sincos works both out from one reduction: the same bits as sin and cos each, in every quadrant,
// near zero, far out and at the special values.
TEST(PortableMath, SincosIsSinAndCos) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> any(-800, 800), tiny(-1e-8, 1e-8), far(-1e8, 1e8);
    std::vector<double> xs{0.0,          -0.0, 0x1p-27, -0x1p-27, M_PI / 4, M_PI / 2,    M_PI,
                           3 * M_PI / 2, 1e6,  2e6,     inf,      -inf,     std::nan("")};
    // Of every ten arguments one is tiny, one is far out and eight lie within 800 of zero.
    for (int i = 0; i < 100000; ++i) xs.push_back(i % 10 == 0 ? tiny(rng) : i % 10 == 1 ? far(rng) : any(rng));
    // Comparing bytes tells 0.0 from -0.0; two NaNs match whatever their bits.
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); };
    for (double x : xs) {
        volatile double v = x;
        double s = 0, c = 0;
        sincos(v, &s, &c);
        ASSERT_TRUE(same(s, call([](double y) { return std::sin(y); }, x))) << x;
        ASSERT_TRUE(same(c, call([](double y) { return std::cos(y); }, x))) << x;
        const volatile float fv = static_cast<float>(x);
        float fs = 0, fc = 0;
        sincosf(fv, &fs, &fc);
        // Widening a float to double is exact, so the byte comparison still works for the float
        // results.
        ASSERT_TRUE(same(fs, static_cast<float>(std::sin(static_cast<double>(fv))))) << fv;
        ASSERT_TRUE(same(fc, static_cast<float>(std::cos(static_cast<double>(fv))))) << fv;
    }
}

}  // namespace
