#include <gtest/gtest.h>
TEST(HelpText, Placeholder) {}
