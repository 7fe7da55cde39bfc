/*
 * Checks the text and the word count that disasm produces for instruction words of four
 * instruction sets. Each call takes an address, a first word, the word that follows it and a set,
 * and gives back a C string and, through a pointer, the number of words used. A table pins exact
 * lines, the per-core functions are held to lines from that table, and a sweep over all 16-bit
 * values checks the layout. The returned text lies in storage that a later call for the same core
 * overwrites, so it is compared or copied before that core is disassembled again.
 */
#include "Disassembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One call and its expected result. The text is compared blank for blank, so a mnemonic without
// operands still needs its padding up to ten columns.
struct Listing {
  InstSet set;
  uint32_t address;
  uint16_t first;
  // Passed on every call, even where the instruction has one word and must ignore it, as the
  // Core14 CALL 0x2034 does with 0xFFFF.
  uint16_t second;
  const char* text;
  int words;
};

TEST(Disassembler, Lines) {
  // Two rows traced: RCALL 0xDC00 at 0x200 has the 11-bit offset 0x400, which is -1024, so the
  // target is 0x202 - 0x800 = 0xfffffa02. CALL 0xEC12 0xF345 joins 0x345 and 0x12 to 0x34512 and
  // doubles it to the byte address 0x68a24.
  const Listing cases[] = {
      {Core14, 0, 0x0000, 0, "NOP       ", 1},
      {Core14, 0, 0x0782, 0, "ADDWF     0x2,0x1", 1},
      {Core14, 0x1234, 0x2034, 0xFFFF, "CALL      0x34", 1},
      {Core14, 0, 0x2FFF, 0, "GOTO      0x7ff", 1},
      {Core14, 0, 0x0009, 0, "RETFIE    ", 1},
      {Core14, 0, 0x0008, 0, "RETURN    ", 1},
      {Core14, 0, 0x0065, 0, "TRIS      0x5", 1},
      {Core14, 0, 0x1FFF, 0, "BTFSS     0x7f,0x7", 1},
      {Core14, 0, 0xFFFF, 0, "ADDLW     0xff", 1},
      {Core14, 0, 0x0080, 0, "MOVWF     0x0", 1},
      {Core12, 0, 0x000, 0, "NOP       ", 1},
      {Core12, 0, 0xBFF, 0, "GOTO      0x1ff", 1},
      {Core12, 0, 0x9AB, 0, "CALL      0xab", 1},
      {Core12, 0, 0x4A4, 0, "BCF       0x4,0x5", 1},
      {Core12, 0, 0x005, 0, "TRIS      0x5", 1},
      {Core12, 0, 0x3B3, 0, "SWAPF     0x13,0x1", 1},
      {Core16, 0, 0x0005, 0, "RETFIE    ", 1},
      {Core16, 0, 0x0002, 0, "RETURN    ", 1},
      {Core16, 0, 0x2F12, 0, "DAW       0x12,0x1", 1},
      {Core16, 0, 0xFFFF, 0, "CALL      0x1fff", 1},
      {Core16, 0, 0xBB5A, 0, "MOVLR     0x5", 1},
      {Core16, 0, 0xB8F3, 0, "MOVLB     0x3", 1},
      {Core16, 0, 0xABCD, 0, "TABLRD    0x1,0x1,0xcd", 1},
      {Core16, 0, 0xA6CD, 0, "TLWT      0x1,0xcd", 1},
      {Core16, 0, 0x7FFF, 0, "MOVFP     0xff,0x1f", 1},
      {Core16, 0, 0x5FFF, 0, "MOVPF     0x1f,0xff", 1},
      {Core16, 0, 0x9A34, 0, "BTFSC     0x34,0x2", 1},
      {Core16E, 0, 0x000A, 0, "TBLRDPOSTDEC", 1},
      {Core16E, 0, 0x000B, 0, "TBLRDPREINC", 1},
      {Core16E, 0, 0x0007, 0, "DAW       ", 1},
      {Core16E, 0, 0x0012, 0, "RETURN    0x0", 1},
      {Core16E, 0, 0x0011, 0, "RETFIE    0x1", 1},
      {Core16E, 0, 0x2634, 0, "ADDWF     0x34,0x1,0x0", 1},
      {Core16E, 0, 0x9F55, 0, "BCF       0x55,0x7,0x1", 1},
      {Core16E, 0, 0x6B12, 0, "CLRF      0x12,0x1", 1},
      {Core16E, 0, 0x01A5, 0, "MOVLB     0xa5", 1},
      // Branch targets: address + 2 + twice the signed offset, in 32 bits.
      {Core16E, 0x100, 0xE2FF, 0, "BC        0x100", 1},
      {Core16E, 0x100, 0xE27F, 0, "BC        0x200", 1},
      {Core16E, 0x100, 0xE280, 0, "BC        0x2", 1},
      {Core16E, 0x100, 0xE000, 0, "BZ        0x102", 1},
      {Core16E, 0, 0xE6FE, 0, "BN        0xfffffffe", 1},
      {Core16E, 0x100, 0xD3FF, 0, "BRA       0x900", 1},
      {Core16E, 0x200, 0xDC00, 0, "RCALL     0xfffffa02", 1},
      {Core16E, 0xFFFFFFFE, 0xD000, 0, "BRA       0x0", 1},
      // Two-word instructions, with and without a WORD2 second word.
      {Core16E, 0, 0xED34, 0xF000, "CALL      0x68,0x1", 2},
      {Core16E, 0, 0xED34, 0x0000, "CALL      ???,0x1", 1},
      {Core16E, 0, 0xEDFF, 0xFFFF, "CALL      0x1ffffe,0x1", 2},
      {Core16E, 0, 0xEC12, 0xF345, "CALL      0x68a24,0x0", 2},
      {Core16E, 0, 0xEF00, 0xF001, "GOTO      0x200", 2},
      {Core16E, 0, 0xEF12, 0xEFFF, "GOTO      ???", 1},
      {Core16E, 0, 0xEE25, 0xFFFF, "LFSR      0x2,0x5ff", 2},
      {Core16E, 0, 0xEE25, 0xF0AB, "LFSR      0x2,0x5ab", 2},
      {Core16E, 0, 0xEE25, 0x1234, "LFSR      0x2,???", 1},
      {Core16E, 0, 0xC5B6, 0x0000, "MOVFF     0x5b6,???", 1},
      {Core16E, 0, 0xC123, 0xF456, "MOVFF     0x123,0x456", 2},
      {Core16E, 0, 0xFFFF, 0, "WORD2     0xfff", 1},
      {Core16E, 0, 0xF000, 0xF000, "WORD2     0x0", 1},
  };
  for (const Listing& c : cases) {
    // Zero is no valid count, so a call that failed to store one would show up below.
    uint8_t words = 0;
    EXPECT_STREQ(disasm(c.address, c.first, c.second, &words, c.set), c.text)
        << "set " << c.set << " word " << c.first;
    EXPECT_EQ(words, c.words) << c.text;
  }
}

// The per-core functions take no set; their expected lines are those the table above demands of
// disasm for the same words.
TEST(Disassembler, PerCoreVariantsMatchTheDispatcher) {
  uint8_t words = 0;
  EXPECT_STREQ(disasm_Core14(0, 0x0782, 0, &words), "ADDWF     0x2,0x1");
  EXPECT_STREQ(disasm_Core16(0, 0xABCD, 0, &words), "TABLRD    0x1,0x1,0xcd");
  EXPECT_STREQ(disasm_Core12(0, 0x4A4, 0, &words), "BCF       0x4,0x5");
  EXPECT_STREQ(disasm_Core16E(0, 0xED34, 0xF000, &words), "CALL      0x68,0x1");
  // Holds the count of the last call only, the two-word CALL; the calls before it wrote to the
  // same variable.
  EXPECT_EQ(words, 2);
}

// Every valid word of every core gives a line that starts with its mnemonic in
// ten columns and fits the 22 characters the listing reserves.
TEST(Disassembler, EveryValidWordFitsTheLine) {
  for (InstSet set : {Core14, Core16, Core12, Core16E}) {
    // The counter is wider than the word: a 16-bit one would wrap to 0 and never reach 0x10000.
    for (uint32_t word = 0; word < 0x10000; ++word) {
      const uint16_t w = static_cast<uint16_t>(word);
      if (!isOpcodeValid(w, set))
        continue;
      for (uint16_t second : {uint16_t(0), uint16_t(0xFFFF)}) {
        uint8_t words = 0;
        // An address near the top of the 32-bit range gives short backward branches eight-digit
        // targets, and forward ones wrap past zero. The string is a copy, independent of the
        // disassembler's storage.
        const std::string text = disasm(0xFFFFFFF0u, w, second, &words, set);
        const std::string name = getInstName(getInstType(w, set));
        // Lines such as "TABLRD    0x1,0x1,0xcd" use the full width: ten columns and twelve
        // characters of operands.
        ASSERT_LE(text.size(), 22u) << text;
        ASSERT_EQ(text.compare(0, name.size(), name), 0) << text;
        // Longer names, such as the twelve letters of TBLRDPOSTDEC, fill the columns themselves
        // and have no padding to check.
        if (name.size() < 10) {
          ASSERT_EQ(text.substr(name.size(), 10 - name.size()), std::string(10 - name.size(), ' ')) << text;
        }
        ASSERT_EQ(words, second == 0xFFFF && hasWord2(getInstType(w, set), set) ? 2 : 1) << text;
      }
    }
  }
}

// Text for one core survives a call for another core, but not the next call for its own.
TEST(Disassembler, EachCoreKeepsItsOwnText) {
  uint8_t words = 0;
  const char* core14 = disasm(0, 0x0782, 0, &words, Core14);
  const char* core16E = disasm(0, 0xFFFF, 0, &words, Core16E);
  EXPECT_STREQ(core14, "ADDWF     0x2,0x1");
  EXPECT_STREQ(core16E, "WORD2     0xfff");
  const char* again = disasm(0, 0x0000, 0, &words, Core14);
  // The same pointer comes back, so the line held in core14 has now changed under its holder, from
  // ADDWF to NOP.
  EXPECT_EQ(again, core14);
  EXPECT_STREQ(core14, "NOP       ");
  EXPECT_STREQ(core16E, "WORD2     0xfff");
}

}  // namespace
