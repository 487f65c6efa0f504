/*
 * Checks that a default-constructed parameter list starts with no items.
 */
#include "ThinNet/wire/ThinParamList.h"
#include <gtest/gtest.h>
TEST(ParamList, Smoke) { TThinParamList l; EXPECT_EQ(l.Count(), 0); }
