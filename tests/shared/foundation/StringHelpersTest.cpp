/*
 * Checks the text helpers: number parsing and validation, quoting, splitting, token extraction,
 * byte swapping and hex output. Most tests are tables whose rows fix the edge cases, such as empty
 * text, overflow and stray signs. The token tests go through a helper that keeps reading from one
 * stream, so they also show where each call leaves off.
 */
#include "StringHelpers.h"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace {

// An x as second character selects base 16 and anything else base 10, so "010" is 10 and "1x10" is
// 16. Parsing stops at the first bad character, too large a value becomes 0xFFFFFFFF, and a minus
// wraps, so "0x-2" gives 0xFFFFFFFE.
TEST(StringHelpers, Str2ul) {
  const struct {
    std::string text;
    uint32_t value;
  } cases[] = {
      {"0x1F", 31}, {"0X1f", 31}, {"010", 10}, {"0x", 0}, {"1x10", 16}, {"x10", 0},
      {"12abc", 12}, {"", 0}, {"abc", 0}, {"  42", 42}, {"4294967296", 0xFFFFFFFFu},
      {"4294967295", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}, {"0x0x10", 16}, {"0xFFFFFFFFF", 0xFFFFFFFFu},
      {"+7", 7}, {"0x-2", 0xFFFFFFFEu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(str2ul(c.text), c.value) << '"' << c.text << '"';
}

// Stricter than str2ul: the whole text must be digits after an optional 0x, without sign or blank,
// and fit in 32 bits.
TEST(StringHelpers, IsWholeNumber) {
  const struct {
    std::string text;
    bool whole;
  } cases[] = {
      {"0x7FF", true}, {"2047", true}, {"0XfF", true}, {"4294967295", true}, {"0xFFFFFFFF", true},
      {"7FF", false}, {"abc", false}, {"", false}, {"0x", false}, {"0x1G", false}, {"-1", false},
      {"+1", false}, {" 1", false}, {"4294967296", false}, {"0x100000000", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isWholeNumber(c.text), c.whole) << '"' << c.text << '"';
}

TEST(StringHelpers, IsDecimalNumber) {
  EXPECT_TRUE(isDecimalNumber("0123"));
  EXPECT_FALSE(isDecimalNumber(""));
  EXPECT_FALSE(isDecimalNumber("12a"));
  EXPECT_FALSE(isDecimalNumber("-1"));
}

TEST(StringHelpers, QuoteAndUnquote) {
  EXPECT_EQ(quote(""), "\"\"");
  EXPECT_EQ(quote("a\"b\\"), "\"a\"b\\\"");
  // unquote drops inner quotes as well, and quote does not escape them, so text containing a quote
  // does not survive the round trip.
  EXPECT_EQ(unquote("\"a\"b\""), "ab");
}

// A separator ends a field rather than starting one: "a;" has one field, ";;" has two empty ones
// and empty text has none.
TEST(StringHelpers, Split) {
  const struct {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {}}, {"a;b", {"a", "b"}}, {"a;;b", {"a", "", "b"}}, {";a", {"", "a"}},
      {"a;", {"a"}}, {";", {""}}, {";;", {"", ""}},
  };
  for (const auto& c : cases) {
    std::list<std::string> fields = split(c.text, ';');
    EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.end()), c.fields) << c.text;
  }
}

std::vector<std::pair<bool, std::string>> tokens(const std::string& text, int count) {
  std::istringstream in(text);
  std::vector<std::pair<bool, std::string>> result;
  for (int i = 0; i < count; ++i) {
    std::string token;
    bool ok = extractToken(in, token);
    result.emplace_back(ok, token);
  }
  return result;
}

// Quotes are removed and protect the white space between them. The result is false for an empty
// token, even a quoted one with more text behind it, and for an unclosed quote, although the token
// then still holds "abc d".
TEST(StringHelpers, ExtractToken) {
  using Tokens = std::vector<std::pair<bool, std::string>>;
  EXPECT_EQ(tokens(" \t\n", 1), (Tokens{{false, ""}}));
  EXPECT_EQ(tokens("", 1), (Tokens{{false, ""}}));
  EXPECT_EQ(tokens("  FILES a.o", 3), (Tokens{{true, "FILES"}, {true, "a.o"}, {false, ""}}));
  EXPECT_EQ(tokens("ab\"c d\"e", 1), (Tokens{{true, "abc de"}}));
  EXPECT_EQ(tokens("\"\" next", 2), (Tokens{{false, ""}, {true, "next"}}));
  EXPECT_EQ(tokens("ab\"c d", 1), (Tokens{{false, "abc d"}}));
  EXPECT_EQ(tokens("\xe4\xf6 x", 1), (Tokens{{true, "\xe4\xf6"}}));

  std::istringstream in("one  two");
  std::string token;
  ASSERT_TRUE(extractToken(in, token));
  EXPECT_EQ(in.peek(), ' ') << "only the one white-space character after the token is consumed";
  ASSERT_TRUE(extractToken(in, token));
  // A token ended by the end of the input succeeds and yet leaves the stream failed, so callers
  // must go by the return value.
  EXPECT_TRUE(in.fail());
}

// The width counts bytes, two digits each, and higher bytes are cut off: 0x1234 at width 1 prints
// "0x34". Widths 1 to 4 work, while 0, 5 and -1 give "<NaN>".
TEST(StringHelpers, SwapBytesAndHexPrint) {
  EXPECT_EQ(swapBytes(0x12345678u), 0x78563412u);
  EXPECT_EQ(swapBytes(255), 0xFF000000u);
  EXPECT_EQ(swapBytes(swapBytes(0xA1B2C3D4u)), 0xA1B2C3D4u);
  const struct {
    uint32_t value;
    int width;
    std::string text;
  } cases[] = {
      {0x3F, 2, "0x003f"}, {0x1234, 1, "0x34"}, {0xAB, 4, "0x000000ab"}, {0x123456, 3, "0x123456"},
      {0xFFFFFFFFu, 4, "0xffffffff"}, {1, 0, "<NaN>"}, {1, 5, "<NaN>"}, {1, -1, "<NaN>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hexPrint(c.value, c.width), c.text) << c.value << " " << c.width;
}

} // namespace
