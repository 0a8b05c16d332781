#include <gtest/gtest.h>
TEST(Synth, Placeholder) {}
