#include "Expressions.h"
#include <gtest/gtest.h>
TEST(X, Y) {}
