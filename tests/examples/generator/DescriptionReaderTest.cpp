// Reading descriptions: every fault a description can have, each reported
// with the file and the line, and what a well-formed one turns into.
#include <gtest/gtest.h>

#include <sstream>

#include "ObjectDescription.h"

using namespace objgen;

namespace {

const std::string kHeader14 = "processor K14-001\nsource t.src\n";
const std::string kHeader16E = "processor K16E-172\nsource t.src\n";

// Parses from memory; "t.desc" names no file here and only gives the messages the name they begin
// with. A DescriptionError passes through to the caller, so a test that calls this directly fails
// on a description that is refused.
Description read(const std::string& text) {
  std::istringstream in(text);
  return readDescription("t.desc", in);
}

// Turns the outcome into one string, so that a single comparison covers both a refusal and an
// acceptance. Reading ends at the first throw, so a text with several faults shows only the one
// found first. Exceptions of other types are not caught and fail the test.
std::string faultOf(const std::string& text) {
  try {
    read(text);
  } catch (const DescriptionError& fault) {
    return fault.what();
  }
  return "accepted";
}

TEST(DescriptionReader, RejectsFaultsNamingFileAndLine) {
  const std::string code = kHeader14 + "section .code code\n";
  struct Case {
    std::string text;
    std::string fault;
  } cases[] = {
      // The header lines.
      {"procesor K14-001\n", "t.desc:1: unknown statement 'procesor'"},
      {"source t.src\n", "t.desc: no 'processor' line"},
      {"processor K14-001\n", "t.desc: no 'source' line"},
      {"processor K99-999\n", "t.desc:1: unknown processor 'K99-999'"},
      {"processor 0x0100\n", "t.desc:1: unknown processor '0x0100'"},
      {"processor\n", "t.desc:1: 'processor' takes one model name or processor code"},
      {kHeader14 + "processor K14-001\n", "t.desc:3: a second 'processor' line"},
      {"source t.src\nsection .code code\n", "t.desc:2: the 'processor' line must come before the first section"},
      {kHeader14 + "source u.src\n", "t.desc:3: a second 'source' line"},
      {"processor K14-001\nsource t\x01.src\n", "t.desc:2: the source name holds a control character"},
      {"processor K14-001\nsource " + std::string(63, 'n') + "\n",
       "t.desc:2: the source name is longer than 62 characters"},
      // Sections.
      {kHeader14 + "section .x text\n",
       "t.desc:3: unknown section kind 'text' (code, idata, udata, romdata or actrec)"},
      {kHeader14 + "section .x\n", "t.desc:3: 'section' takes a name and a kind (code, idata, udata, romdata or actrec)"},
      {kHeader14 + "section .x code at\n", "t.desc:3: 'at' takes the section's address"},
      {kHeader14 + "section .x code at 0x1G\n", "t.desc:3: 'at' takes the section's address"},
      {kHeader14 + "section .x code banked\n",
       "t.desc:3: unknown section option 'banked' (at, overlay, shared or access)"},
      {kHeader14 + "section .x code\nsection .x udata\n", "t.desc:4: a second section named '.x'"},
      {kHeader14 + "section 5 code\n", "t.desc:3: '5' is no section name"},
      // What belongs where.
      {kHeader14 + "word 3005\n", "t.desc:3: 'word' must come after a 'section' line"},
      {kHeader14 + "section .u udata\nword 3005\n", "t.desc:4: 'word' belongs in a code or romdata section"},
      {code + "data 01\n", "t.desc:4: 'data' belongs in an idata or romdata section"},
      {code + "space 2\n", "t.desc:4: 'space' belongs in a data section"},
      {kHeader14 + "section .i idata\nfunction f\n", "t.desc:4: a function belongs in a code section"},
      {kHeader14 + "section .r romdata\nword 3005 line 3\n", "t.desc:4: line numbers belong to code sections"},
      // Words, bytes and counts.
      {code + "word 12345\n", "t.desc:4: 'word' takes a 16-bit value in hexadecimal, as in 'word 3000'"},
      {code + "word 0x\n", "t.desc:4: 'word' takes a 16-bit value in hexadecimal, as in 'word 3000'"},
      {code + "word 4000\n", "t.desc:4: the word has bits above the 14-bit program word"},
      {code + "word 0001\n", "t.desc:4: the word is no Core14 instruction"},
      {kHeader16E + "section .c code\nword EE40\n", "t.desc:4: the word is no Core16E instruction"},
      {code + "word 3005 line 0\n", "t.desc:4: 'line' takes a source line number from 1 to 65535"},
      {code + "word 3005 line 65536\n", "t.desc:4: 'line' takes a source line number from 1 to 65535"},
      {kHeader14 + "section .i idata\ndata 100\n", "t.desc:4: '100' is no byte in hexadecimal"},
      {kHeader14 + "section .i idata\ndata\n", "t.desc:4: 'data' takes bytes in hexadecimal, as in 'data 48 65 6C'"},
      {kHeader14 + "section .u udata\nspace -1\n", "t.desc:4: 'space' takes a number of bytes"},
      {kHeader14 + "section .u udata\nspace 0x1000001\n", "t.desc:4: the section grows beyond 0x01000000 bytes"},
      // Relocations.
      {code + "word 2000 CAL f\n", "t.desc:4: unknown relocation type 'CAL'"},
      {code + "word 2000 BRA f\n", "t.desc:4: the linker does not patch BRA relocations for Core14"},
      {kHeader16E + "section .c code\nword 0E00 PAGESEL f\n",
       "t.desc:4: the linker does not patch PAGESEL relocations for Core16E"},
      {code + "word 2000 CALL\n", "t.desc:4: relocation CALL takes a symbol name"},
      {code + "word 2000 CALL 12\n", "t.desc:4: relocation CALL takes a symbol name"},
      {code + "word 2000 CALL f 32768\n", "t.desc:4: the addend '32768' is not a number from -32768 to 32767"},
      {code + "word 2000 CALL f -0x8001\n", "t.desc:4: the addend '-0x8001' is not a number from -32768 to 32767"},
      {code + "word 2000 CALL f 1 2\n", "t.desc:4: unknown relocation type '2'"},
      {code + "word 2000 line 4 CALL f\nword 0000\n", "t.desc:4: 'f' is neither defined here nor declared extern"},
      // Symbols and functions.
      {code + "label a\nlabel a\n", "t.desc:5: 'a' is defined twice"},
      {code + "extern a\nlabel a\n", "t.desc:5: 'a' is already declared extern"},
      {code + "label a\nextern b a\n", "t.desc:5: 'a' is defined here and cannot be extern"},
      {code + "extern a\nextern a\n", "t.desc:5: 'a' is declared extern twice"},
      {code + "label a local\n", "t.desc:4: 'label' takes a name and, for a symbol other objects see, 'global'"},
      {code + "extern 5x\n", "t.desc:4: '5x' is no symbol name"},
      {code + "label a" + std::string(1, '\0') + "b\n", "t.desc:4: a symbol name holds a control character"},
      {kHeader14 + "section .c\x7F code\n", "t.desc:3: a section name holds a control character"},
      {code + "function f static\n", "t.desc:4: unknown function option 'static' (global, frame, interrupt or calls)"},
      {code + "function f interrupt 3\n", "t.desc:4: 'interrupt' takes the kind, 1 or 2"},
      {code + "function f frame\n", "t.desc:4: 'frame' takes the name of an activation-record section"},
      {code + "function f calls\n", "t.desc:4: 'calls' takes the names of the functions called"},
      {code + "function f frame .r\n", "t.desc:4: the frame '.r' is no section of this object"},
      {code + "function f frame .u\nsection .u udata\n", "t.desc:4: the frame '.u' is no actrec section"},
      {code + "function f calls g\n", "t.desc:4: calls 'g', which is neither a function here nor declared extern"},
      {code + "function f calls a\nlabel a\n", "t.desc:4: 'a' is a label, not a function"},
      {code + "function f calls g g\nextern g\n", "t.desc:4: calls 'g' twice"},
  };
  // The checks do not stop the loop, so one run shows every case that differs, each with its
  // description text.
  for (const Case& c : cases)
    EXPECT_EQ(faultOf(c.text), c.fault) << c.text;
}

// Counts that a field of the object holds: a function's call entries (an
// interrupt mark counts as one) and the sections that a symbol can name.
TEST(DescriptionReader, LimitsCountsToTheirFields) {
  // The called functions must be declared, or the reader would refuse the undefined names before
  // the count could matter.
  std::string externs = "extern";
  std::string calls;
  // Makes f0 to f125, 126 different names, because calling the same function twice is a fault of
  // its own.
  for (int i = 0; i < 126; ++i) {
    externs += " f" + std::to_string(i);
    calls += " f" + std::to_string(i);
  }
  std::string head = kHeader14 + externs + "\nsection .c code\n";
  // 126 calls are exactly the limit and pass. The interrupt mark in the next check makes 127
  // entries with the same calls, one too many.
  EXPECT_EQ(faultOf(head + "function main calls" + calls + "\n"), "accepted");
  EXPECT_EQ(faultOf(head + "function main interrupt 1 calls" + calls + "\n"),
            "t.desc:5: more than 126 calls and interrupt marks");

  std::string sections = kHeader14;
  for (int i = 1; i <= 0x7FFF; ++i)
    sections += "section s" + std::to_string(i) + " udata\n";
  EXPECT_EQ(faultOf(sections), "accepted");
  EXPECT_EQ(faultOf(sections + "section last udata\n"), "t.desc:32770: more than 32767 sections");
}

// One description mixes the accepted spellings: comments, indentation, a carriage return before
// the newline, and hexadecimal with or without 0x. The frame .r, the callee g and the symbol v are
// all used before the lines that define them.
TEST(DescriptionReader, ReadsSectionsSymbolsAndWords) {
  Description d = read("# a comment line\n"
                       "processor 0x01ac   # K16E-172 by its code\n"
                       "source s.src\r\n"
                       "section .c code at 0x100\n"
                       "function f global frame .r interrupt 2 calls g\n"
                       "  word 0x0012 line 7 F v 3 ACCESS v\n"
                       "label inner global\n"
                       "  word EF00\n"
                       "function g\n"
                       "  word 0000 line 9\n"
                       "section .r actrec overlay shared access\n"
                       "label v\n"
                       "  space 0x3\n"
                       "section .t romdata\n"
                       "  data 48 0x65\n"
                       "  word ABCD ALL f -2\n");
  // The field does not hold the code as written, which would be 428, but the number in the model's
  // name.
  EXPECT_EQ(d.processor, 172);
  // Equality also shows that the carriage return ending this line in the text is not kept in the
  // name.
  EXPECT_EQ(d.source, "s.src");
  ASSERT_EQ(d.sections.size(), 3u);
  const Section& c = d.sections[0];
  EXPECT_TRUE(c.absolute);
  EXPECT_EQ(c.address, 0x100u);
  // Program words are stored low byte first: 0x0012 becomes 12 00 and EF00 becomes 00 EF. Three
  // words make six bytes, at offsets 0, 2 and 4.
  EXPECT_EQ(c.bytes, (std::vector<uint8_t>{0x12, 0x00, 0x00, 0xEF, 0x00, 0x00}));
  // Both relocations come from the first word, which may carry several. The addend after v belongs
  // to F alone; ACCESS gives none and gets 0.
  ASSERT_EQ(c.relocations.size(), 2u);
  EXPECT_EQ(c.relocations[0].type, RELOCT_F);
  EXPECT_EQ(c.relocations[0].addend, 3);
  EXPECT_EQ(c.relocations[1].type, RELOCT_ACCESS);
  EXPECT_EQ(c.relocations[1].addend, 0);
  // Only words with a 'line' make an entry, so the word at offset 2 has none.
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[0].offset, 0u);
  // The function is an index into d.symbols, where labels count too: f is 0, inner is 1 and g is
  // 2.
  EXPECT_EQ(c.lines[0].function, 0);
  EXPECT_EQ(c.lines[1].offset, 4u);
  EXPECT_EQ(c.lines[1].function, 2);
  const Section& r = d.sections[1];
  // The options combine freely on one section; without 'at' it is not absolute.
  EXPECT_TRUE(!r.absolute && r.overlay && r.shared && r.access);
  EXPECT_EQ(r.bytes.size(), 3u);
  const Section& t = d.sections[2];
  // Data bytes keep their written order, while the word ABCD after them is stored low byte first,
  // as in code.
  EXPECT_EQ(t.bytes, (std::vector<uint8_t>{0x48, 0x65, 0xCD, 0xAB}));
  // The offset is that of the patched word, after the two data bytes, not the start of the
  // section.
  EXPECT_EQ(t.relocations[0].offset, 2u);
  EXPECT_EQ(t.relocations[0].addend, -2);
  // Symbols stand in the order of their definition: f, inner, g, v. Calling g before its
  // definition adds no second entry.
  ASSERT_EQ(d.symbols.size(), 4u);
  const Symbol& f = d.symbols[0];
  EXPECT_TRUE(f.function && f.global);
  EXPECT_EQ(f.frame, ".r");
  EXPECT_EQ(f.interrupt, 2u);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0].callee, "g");
  // A function runs to the next function of its section; a label inside it does not end it.
  EXPECT_EQ(f.size, 4u);
  EXPECT_EQ(d.symbols[1].name, "inner");
  EXPECT_EQ(d.symbols[1].offset, 2u);
  // The last function runs to the end of its section: 6 bytes less its offset 4.
  EXPECT_EQ(d.symbols[2].size, 2u);
  // The section is an index into d.sections; 1 is .r, where v is defined.
  EXPECT_EQ(d.symbols[3].section, 1u);
}

} // namespace
