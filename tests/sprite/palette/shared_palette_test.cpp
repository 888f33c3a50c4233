#include <gtest/gtest.h>
TEST(SharedPalette, Placeholder) {}
