/*
 * Checks who owns the bytes of a Data buffer through construction, copy, move and append, and how
 * print lays them out. Storage is compared by pointer where a test must tell a shared or kept
 * buffer from a new one. The helpers dump and sequence serve the print test, whose byte values
 * equal their positions.
 */
#include "Data.h"

#include <gtest/gtest.h>
#include <sstream>
#include <utility>

namespace {

std::string dump(const Data& data) {
  std::ostringstream out;
  data.print(out);
  return out.str();
}

Data sequence(uint32_t n) {
  Data data(n);
  for (uint32_t i = 0; i < n; ++i)
    data.bytes()[i] = static_cast<unsigned char>(i);
  return data;
}

TEST(Data, EmptyBuffersHaveNoStorage) {
  EXPECT_EQ(Data().bytes(), nullptr);
  EXPECT_EQ(Data(0, nullptr).bytes(), nullptr);
  EXPECT_EQ(Data(0).bytes(), nullptr);
  Data full(3, "abc");
  full = Data();
  EXPECT_EQ(full.size(), 0u);
  EXPECT_EQ(full.bytes(), nullptr);
  Data copy(full);
  EXPECT_EQ(copy.bytes(), nullptr);
}

TEST(Data, CopiesAreDeepAndSelfAssignmentKeepsStorage) {
  Data zeros(4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(zeros.bytes()), 4), std::string(4, '\0'));
  Data a(3, "abc");
  Data b(a);
  b.bytes()[0] = 'x';
  EXPECT_EQ(a.bytes()[0], 'a');
  unsigned char* before = a.bytes();
  Data& self = a;
  a = self;
  EXPECT_EQ(a.bytes(), before);
  EXPECT_EQ(a.size(), 3u);
}

TEST(Data, MovesHandOverTheStorage) {
  Data a(3, "abc");
  unsigned char* storage = a.bytes();
  Data b(std::move(a));
  EXPECT_EQ(b.bytes(), storage);
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.bytes(), nullptr);
  Data c(2, "xy");
  c = std::move(b);
  EXPECT_EQ(c.bytes(), storage);
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(b.bytes(), nullptr);
}

TEST(Data, Append) {
  Data a(3, "abc");
  unsigned char* before = a.bytes();
  a.append(Data());
  EXPECT_EQ(a.bytes(), before);
  // Source and target are the same buffer here, so append must still read the old bytes while it
  // grows: "abc" becomes "abcabc".
  a.append(a);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.bytes()), a.size()), "abcabc");
  Data empty;
  empty.append(a);
  EXPECT_NE(empty.bytes(), a.bytes());
  EXPECT_EQ(empty.size(), 6u);
}

// Bytes print in groups of four with a blank between groups, 32 to a line. The blank before a line
// feed appears only when more bytes follow, as 33 bytes show and 32 do not.
TEST(Data, PrintLayout) {
  const struct {
    uint32_t length;
    std::string text;
  } cases[] = {
      {0, "\n"},
      {4, "00010203\n"},
      {5, "00010203 04\n"},
      {32, "00010203 04050607 08090a0b 0c0d0e0f 10111213 14151617 18191a1b 1c1d1e1f\n"},
      {33, "00010203 04050607 08090a0b 0c0d0e0f 10111213 14151617 18191a1b 1c1d1e1f \n20\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dump(sequence(c.length)), c.text) << c.length;
  // The byte 0x0a keeps its leading zero, and 0xff must not be widened as a negative char.
  EXPECT_EQ(dump(Data(2, "\x0a\xff")), "0aff\n");
}

} // namespace
