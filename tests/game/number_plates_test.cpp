// The number plates of houses put up on one another: where each plate goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "stage/NumberPlates.hpp"

namespace {

using Plate = NumberPlates::Plate;
constexpr engine::vec2 kSize{0.5f, 0.36f};

// Plates here share one size, so two of them clear each other once their points differ by a full
// width or a full height. Touching edges count as apart: 0.6 across clears the 0.5 width, while
// 0.4 across at the same height overlaps.
bool Apart(engine::vec2 a, engine::vec2 b) {
    return std::fabs(a.x - b.x) >= kSize.x || std::fabs(a.y - b.y) >= kSize.y;
}

struct Case {
    const char* name;
    // Results are matched by index, so expected follows the input order, not the order in the row:
    // number 7, listed before number 3, expects the right-hand place.
    std::vector<Plate> plates;
    std::vector<engine::vec2> expected;  // empty: only checked to lie apart
};

TEST(NumberPlates, PlatesOfAPileLieSideBySideInOrderAndLonePlatesStay) {
    // Distances between neighbouring plates in a row and between rows; two plates sit half a step
    // either side of the middle.
    const float step = kSize.x * NumberPlates::kGap, drop = kSize.y * NumberPlates::kGap;
    const std::vector<Case> cases = {
        {"a lone house keeps its plate", {{{3, 4}, kSize, 1, 1}}, {{3, 4}}},
        {"neighbours that do not touch stay", {{{0, 0}, kSize, 1, 1}, {{0.6f, 0}, kSize, 1, 2}}, {{0, 0}, {0.6f, 0}}},
        {"two on one spot, by number",
         {{{2, 2}, kSize, 1, 7}, {{2, 2}, kSize, 1, 3}},
         {{2 + step * 0.5f, 2}, {2 - step * 0.5f, 2}}},
        {"lower levels first", {{{0, 0}, kSize, 2, 1}, {{0, 0}, kSize, 1, 5}}, {{step * 0.5f, 0}, {-step * 0.5f, 0}}},
        {"four: a row of three, the fourth below",
         {{{0, 0}, kSize, 1, 1}, {{0, 0}, kSize, 1, 2}, {{0, 0}, kSize, 1, 3}, {{0, 0}, kSize, 1, 4}},
         {{-step, 0}, {0, 0}, {step, 0}, {0, -drop}}},
        {"a pile round the middle of the houses",
         {{{1, 0}, kSize, 1, 1}, {{1.2f, 0.1f}, kSize, 1, 2}},
         {{1.1f - step * 0.5f, 0.05f}, {1.1f + step * 0.5f, 0.05f}}},
        {"a chain of overlaps is one pile",
         {{{0, 0}, kSize, 1, 1}, {{0.4f, 0}, kSize, 1, 2}, {{0.8f, 0}, kSize, 1, 3}},
         {}},
        {"two piles apart",
         {{{0, 0}, kSize, 1, 1}, {{0, 0}, kSize, 1, 2}, {{5, 5}, kSize, 1, 3}, {{5, 5}, kSize, 1, 4}},
         {{-step * 0.5f, 0}, {step * 0.5f, 0}, {5 - step * 0.5f, 5}, {5 + step * 0.5f, 5}}},
    };
    for (const Case& c : cases) {
        const std::vector<engine::vec2> at = NumberPlates::Arrange(c.plates);
        // Stops the test on a mismatch, since the loops below index plates and expected places
        // alike.
        ASSERT_EQ(at.size(), c.plates.size()) << c.name;
        for (size_t i = 0; i < at.size(); ++i) {
            for (size_t j = i + 1; j < at.size(); ++j)
                EXPECT_TRUE(Apart(at[i], at[j])) << c.name << ": plates " << i << " and " << j << " overlap";
            // Comes after the pair check, so the chain case is still tested for overlaps.
            if (c.expected.empty()) continue;
            EXPECT_NEAR(at[i].x, c.expected[i].x, 1e-4f) << c.name << ", plate " << i;
            EXPECT_NEAR(at[i].y, c.expected[i].y, 1e-4f) << c.name << ", plate " << i;
        }
    }
}

}  // namespace
