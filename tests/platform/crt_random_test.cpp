// Checks the C runtime random sequence against the values callers depend on.
#include "platform/crt_random.h"

#include <gtest/gtest.h>

namespace {

TEST(CrtRandom, SeededSequenceMatchesClassicRuntime) {
  // The generator's state is static and shared between tests, so each test seeds it before reading
  // any values.
  plat::CrtRandom::Seed(0);
  EXPECT_EQ(plat::CrtRandom::Next(), 38);
  EXPECT_EQ(plat::CrtRandom::Next(), 7719);
  EXPECT_EQ(plat::CrtRandom::Next(), 21238);
  EXPECT_EQ(plat::CrtRandom::Next(), 2437);
}

TEST(CrtRandom, SeedOneIsTheUnseededSequence) {
  plat::CrtRandom::Seed(1);
  EXPECT_EQ(plat::CrtRandom::Next(), 41);
  EXPECT_EQ(plat::CrtRandom::Next(), 18467);
  EXPECT_EQ(plat::CrtRandom::Next(), 6334);
}

// Draws 64 values and checks each lies in 0..0x7FFF, then reseeds with the same seed and expects
// the identical run.
TEST(CrtRandom, ValuesStayInFifteenBitsAndReseedingRestarts) {
  plat::CrtRandom::Seed(12345);
  int first[64];
  for (int& v : first) {
    v = plat::CrtRandom::Next();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 0x7FFF);
  }
  plat::CrtRandom::Seed(12345);
  for (int v : first) EXPECT_EQ(plat::CrtRandom::Next(), v);
}

}  // namespace
