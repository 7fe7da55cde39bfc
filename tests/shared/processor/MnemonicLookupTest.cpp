/*
 * Checks the lookup from mnemonic to type: it ignores case, needs the whole name, finds just the
 * types the given core has, and leaves the caller's type alone when it fails. Fixed cases cover
 * the edges, then a sweep holds each core's own lookup against its instruction table.
 */
#include "MnemonicLookup.h"

#include <gtest/gtest.h>

#include "InstructionTable.h"

namespace {

// Lies outside the type numbers 1 to 98, so any write by a failed lookup would show.
const InstType untouched = static_cast<InstType>(-7);

struct Lookup {
  const char* mnemonic;
  InstSet set;
  InstType expected;  // untouched: not found
};

TEST(MnemonicLookup, Cases) {
  // A trailing space, a mere prefix such as MOV and an empty name must all fail, as must names
  // that exist just on other cores.
  const Lookup cases[] = {
      {"movlw", Core14, InstType::MOVLW},   {"Movlw", Core16, InstType::MOVLW},
      {"MOVLW", Core12, InstType::MOVLW},   {"mOvLw", Core16E, InstType::MOVLW},
      {"MOVLW ", Core14, untouched},        {"MOV", Core14, untouched},
      {"", Core16E, untouched},             {"BRA", Core14, untouched},
      {"MOVF", Core16, untouched},          {"CLRW", Core16E, untouched},
      {"ADDLW", Core12, untouched},         {"tris", Core14, InstType::TRIS},
      {"TRIS", Core12, InstType::TRIS},     {"TRIS", Core16, untouched},
      {"TRIS", Core16E, untouched},         {"option", Core12, InstType::OPTION},
      {"OPTION", Core14, InstType::OPTION}, {"OPTION", Core16, untouched},
      {"OPTION", Core16E, untouched},       {"word2", Core16E, InstType::WORD2},
      {"WORD2", Core14, untouched},         {"WORD2", Core16, untouched},
      {"WORD2", Core12, untouched},         {"tblrdpostdec", Core16E, InstType::TBLRDPOSTDEC},
      {"BANKSEL", Core14, untouched},       {"PAGESEL", Core16E, untouched},
  };
  for (const Lookup& c : cases) {
    InstType type = untouched;
    EXPECT_EQ(mnemonic2type(c.mnemonic, &type, c.set), c.expected != untouched) << c.mnemonic << " " << c.set;
    EXPECT_EQ(type, c.expected) << c.mnemonic << " " << c.set;
  }
  // These two have type numbers and names but no row in any core's table, so the lookup must
  // refuse them.
  for (const char* name : {"BANKSEL", "PAGESEL", "banksel"})
    for (InstSet set : {Core14, Core16, Core12, Core16E}) {
      InstType type = untouched;
      EXPECT_FALSE(mnemonic2type(name, &type, set));
      EXPECT_EQ(type, untouched);
    }
}

// Every type of a core is found under its name, in any case, and under no
// other core that lacks it.
TEST(MnemonicLookup, EveryTypeOfEveryCore) {
  using Lookup = bool (*)(const char*, InstType*);
  const struct {
    InstSet set;
    Lookup lookup;
  } cores[] = {{Core14, mnemonic2type_Core14},
               {Core16, mnemonic2type_Core16},
               {Core12, mnemonic2type_Core12},
               {Core16E, mnemonic2type_Core16E}};
  for (const auto& core : cores) {
    const InstructionTable& table = instructionTable(core.set);
    int found = 0;
    for (int t = 1; t <= 98; ++t) {
      const InstType type = static_cast<InstType>(t);
      std::string lower = getInstName(type);
      // The cast to unsigned char is needed because tolower is undefined for negative values other
      // than EOF.
      for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      InstType result = untouched;
      const bool ok = core.lookup(lower.c_str(), &result);
      EXPECT_EQ(ok, findRowOfType(table, type) != nullptr) << lower << " " << core.set;
      EXPECT_EQ(result, ok ? type : untouched);
      found += ok;
    }
    // With the check above, this shows that the table holds no type twice and none outside 1 to
    // 98.
    EXPECT_EQ(static_cast<size_t>(found), table.count);
  }
}

}  // namespace
