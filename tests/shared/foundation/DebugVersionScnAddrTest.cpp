/*
 * Covers three small helpers: named debug switches, the program banners and the ordering of
 * section addresses. The debug test depends on state shared between Debug objects, so its
 * statements must stay in order.
 */
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

#include "Debug.h"
#include "ScnAddr.h"
#include "Version.h"

namespace {

TEST(Debug, Switches) {
  EXPECT_FALSE(Debug("Test::never"));
  // A temporary with a level sets the switch for its name, and a later object built from the name
  // alone reads it. Any nonzero level counts as on, even -3.
  Debug("Test::five", 5);
  EXPECT_TRUE(Debug("Test::five"));
  Debug("Test::five", 0);
  EXPECT_FALSE(Debug("Test::five"));
  Debug("Test::negative", -3);
  EXPECT_TRUE(Debug("Test::negative"));
  EXPECT_FALSE(Debug("test::negative")) << "names are case-sensitive";
  Debug kept("Test::kept", 1);
  Debug::cleanup();
  EXPECT_FALSE(kept);
}

TEST(Version, BannersAndNotice) {
  EXPECT_STREQ(Version::linker(), "OSTREL 3.10, Linker");
  EXPECT_STREQ(Version::librarian(), "VANDRY 3.10, Librarian");
  EXPECT_STREQ(Version::coff2cod(), "QUELM 3.10, COFF to COD File Converter");
  EXPECT_STREQ(Version::coff2cod_short(), "QUELM 3.10");
  EXPECT_STREQ(Version::coff2hex(), "BRASK 3.10, COFF to HEX File Converter");
  EXPECT_LE(std::strlen(Version::notice()), 63u);
  EXPECT_EQ(std::strchr(Version::notice(), '\n'), nullptr);
  EXPECT_LT(std::strlen(Version::coff2cod_short()), 19u);
}

TEST(ScnAddr, OrderByUnsignedAddressOnly) {
  // As a signed number 0x80000000 would be negative and sort first; it must come last.
  ScnAddr a("a", 5), b("b", 5), high("high", 0x80000000u);
  EXPECT_FALSE(scnaddr_less(a, b));
  EXPECT_FALSE(scnaddr_greater(a, b));
  EXPECT_TRUE(scnaddr_less(a, high));
  EXPECT_TRUE(scnaddr_greater(high, a));
  std::vector<ScnAddr> list{high, ScnAddr("c", 2), a};
  std::sort(list.begin(), list.end(), scnaddr_less);
  EXPECT_EQ(list[0].cScnName, "c");
  EXPECT_EQ(list[2].cScnName, "high");
}

} // namespace
