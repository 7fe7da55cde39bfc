// The relocation pass over whole inputs: order, the load start of each
// input's part, failures named by input and section, and relocations that
// would read or write outside their symbol table or section.
#include <gtest/gtest.h>

#include "LinkerFixture.h"
#include "PatchTable.h"

namespace {

// Instruction words as section bytes, low byte first.
std::string words(const std::vector<uint16_t>& values) {
  std::string bytes;
  for (uint16_t value : values)
    bytes += CoffBuilder::u16(value);
  return bytes;
}

CoffBuilder::Section section(const std::string& name, const std::vector<uint16_t>& contents,
                             const std::vector<CoffBuilder::Reloc>& relocs) {
  CoffBuilder::Section result(name, STYP_TEXT, words(contents));
  result.relocs = relocs;
  return result;
}

// The inputs with their sections placed one after the other from 0x1000 in
// one region, in name order, and their symbols moved and resolved: the state
// in which the relocation pass finds a link.
struct LinkBeforePatching {
  LinkBeforePatching(uint32_t processor, const std::vector<std::pair<std::string, CoffBuilder>>& inputs) {
    linker.cCodePage.push_back(codePage("page", 0x1000, 0xFFFF));
    for (const auto& input : inputs) {
      CoffBuilder object = input.second;
      object.optionalHeader.procType = processor;
      addInput(linker, object, input.first);
    }
    std::string err;
    EXPECT_TRUE(linker.verifyProcessor(err) && linker.buildSectionAttribs(err)) << err;
    linker.mergeStringTbls();
    EXPECT_TRUE(linker.buildExtSymDef(err) && linker.buildExtRefDef(err)) << err;
    for (const auto& size : linker.cScnSize)
      placeSection(linker, linker.cCodePage.front(), size.first);
    EXPECT_TRUE(linker.relocateSymbols(err) && linker.resolveExternals(err)) << err;
  }
  std::vector<uint16_t> contents(int input, const std::string& name) {
    return dataWords(linker.cCoff[input]->cRawData[name]);
  }

  Linker linker;
};

CoffBuilder objectWith(const std::vector<CoffBuilder::Section>& sections,
                       const std::vector<CoffBuilder::Symbol>& symbols) {
  CoffBuilder object;
  for (const CoffBuilder::Section& s : sections)
    object.addSection(s);
  for (const CoffBuilder::Symbol& s : symbols)
    object.addSymbol(s);
  return object;
}

const CoffBuilder::Symbol kLocal("local", 0x2, 1, 0, C_STAT);

TEST(RelocationPass, WithoutRelocationsChangesNothing) {
  LinkBeforePatching link(kCore14Code, {{"a.o", objectWith({section(".code", {0x2000, 0x3FFF}, {})}, {kLocal})}});
  std::string err = "unchanged";
  EXPECT_TRUE(link.linker.patchSections(err));
  EXPECT_EQ(err, "unchanged");
  EXPECT_EQ(link.contents(0, ".code"), (std::vector<uint16_t>{0x2000, 0x3FFF}));
}

// Inputs in link order, sections in the order of their headers, whatever
// their names; the first refused relocation ends the pass.
TEST(RelocationPass, NamesTheFirstRefusedRelocationByInputAndSection) {
  const CoffBuilder::Reloc refused(0, 0, 0, RELOCT_TRIS);
  const CoffBuilder::Reloc low(0, 0, 0, RELOCT_LOW);
  const std::pair<std::vector<std::pair<std::string, CoffBuilder>>, std::string> cases[] = {
      {{{"a.o", objectWith({section("zeta", {0}, {refused}), section("alpha", {0}, {refused})}, {kLocal})},
        {"b.o", objectWith({section("beta", {0}, {refused})}, {kLocal})}},
       "file 'a.o', section 'zeta', unsupported relocation type."},
      {{{"a.o", objectWith({section("zeta", {0}, {low}), section("alpha", {0}, {low})}, {kLocal})},
        {"lib_member.o", objectWith({section("beta", {0}, {refused})}, {kLocal})}},
       "file 'lib_member.o', section 'beta', unsupported relocation type."},
  };
  for (const auto& c : cases) {
    LinkBeforePatching link(kCore14Code, c.first);
    std::string err;
    EXPECT_FALSE(link.linker.patchSections(err));
    EXPECT_EQ(err, c.second);
  }
}

// Core16E: a.o's 4 bytes of ".code" are loaded at 0x1000, b.o's at 0x1004.
// a.o branches from 0x1000 to "there" (b.o, 0x1004): 2 bytes, 1 word; b.o
// branches from 0x1006 to "here" (a.o, 0x1000): -8 bytes, -4 words.
TEST(RelocationPass, PatchesEachPartWithItsOwnLoadStart) {
  CoffBuilder a = objectWith(
      {section(".code", {0xD000, 0x0E00}, {{0, 1, 0, RELOCT_BRA}, {2, 0, 0, RELOCT_LOW}, {2, 1, 0, RELOCT_LOW}})},
      {{"here", 0, 1, 0, C_EXT}, {"there", 0, N_UNDEF, 0, C_EXT}});
  CoffBuilder b = objectWith({section(".code", {0x0000, 0xD000}, {{2, 1, 0, RELOCT_BRA}})},
                             {{"there", 0, 1, 0, C_EXT}, {"here", 0, N_UNDEF, 0, C_EXT}});
  LinkBeforePatching link(kCore16ECode, {{"a.o", a}, {"b.o", b}});
  std::string err;
  ASSERT_TRUE(link.linker.patchSections(err)) << err;
  // The second LOW writes the same bits as the first, and wins.
  EXPECT_EQ(link.contents(0, ".code"), (std::vector<uint16_t>{0xD001, 0x0E04}));
  EXPECT_EQ(link.contents(1, ".code"), (std::vector<uint16_t>{0x0000, 0xD7FC}));
}

struct BoundsRow {
  const char* what;
  uint32_t processor;
  std::vector<uint16_t> contents;
  std::vector<CoffBuilder::Reloc> relocs;
  std::vector<uint16_t> after;
  std::string message = std::string();
};

// Each relocation lies wholly inside its section's data and names an entry
// of its symbol table, or the pass ends before it writes a bit; those before
// it stay applied. The symbol "local" lies at 0x1002 after placement.
TEST(RelocationPass, RefusesARelocationOutsideItsSectionOrSymbolTable) {
  const uint32_t twoBanks = 0x0109;
  const std::string prefix = "file 'a.o', section '.code', ";
  const BoundsRow rows[] = {
      {"a word at the end", kCore14Code, {0x3000, 0x3000}, {{2, 0, 0, RELOCT_LOW}}, {0x3000, 0x3002}},
      {"a word over the end",
       kCore14Code,
       {0x3000, 0x3000},
       {{0, 0, 0, RELOCT_LOW}, {3, 0, 0, RELOCT_CALL}},
       {0x3002, 0x3000},
       prefix + "relocation at offset 0x00000003 writes beyond the 4 bytes of the section's data."},
      {"a word past the end",
       kCore14Code,
       {0x3000, 0x3000},
       {{4, 0, 0, RELOCT_LOW}},
       {0x3000, 0x3000},
       prefix + "relocation at offset 0x00000004 writes beyond the 4 bytes of the section's data."},
      {"an offset at the top of the numbers",
       kCore14Code,
       {0x3000},
       {{0xFFFFFFFF, 0, 0, RELOCT_ALL}},
       {0x3000},
       prefix + "relocation at offset 0xffffffff writes beyond the 2 bytes of the section's data."},
      {"two words, the second past the end",
       kCore14Code,
       {0x0000, 0x0000},
       {{2, 0, 0, RELOCT_PAGESEL}},
       {0x0000, 0x0000},
       prefix + "relocation at offset 0x00000002 writes beyond the 4 bytes of the section's data."},
      {"one bank word at the end", twoBanks, {0x0000, 0x0000}, {{2, 0, 0, RELOCT_BANKSEL}}, {0x0000, 0x1283}},
      {"CALL at the end, CALL2 in the next section",
       kCore16ECode,
       {0x0000, 0xEC00},
       {{2, 0, 0, RELOCT_CALL}, {4, 0, 0, RELOCT_CALL2}},
       {0x0000, 0xEC01},
       prefix + "relocation at offset 0x00000004 writes beyond the 4 bytes of the section's data."},
      {"a symbol past the table",
       kCore14Code,
       {0x3000},
       {{0, 2, 0, RELOCT_LOW}},
       {0x3000},
       prefix + "relocation at offset 0x00000000 names symbol 2, but the symbol table holds 2 entries."},
      {"a Core12 call to a symbol past the table",
       kCore12Code,
       {0x0900},
       {{0, 9, 0, RELOCT_CALL}},
       {0x0900},
       prefix + "relocation at offset 0x00000000 names symbol 9, but the symbol table holds 2 entries."},
  };
  for (const BoundsRow& row : rows) {
    LinkBeforePatching link(row.processor, {{"a.o", objectWith({section(".code", row.contents, row.relocs)},
                                                               {kLocal, {"other", 0, 1, 0, C_STAT}})}});
    std::string err;
    bool passed = link.linker.verifyRelocations(err) && link.linker.patchSections(err);
    EXPECT_EQ(passed, row.message.empty()) << row.what;
    EXPECT_EQ(err, row.message) << row.what;
    EXPECT_EQ(link.contents(0, ".code"), row.after) << row.what;
  }
}

// A byte-wide field may patch the last byte of a section of odd length; a
// section without data has no room for any relocation.
TEST(RelocationPass, WritesOnlyTheBytesThatAFieldCovers) {
  CoffBuilder::Section data(".code", STYP_TEXT, std::string("\x00\x0E\x00", 3));
  data.relocs = {{2, 0, 0, RELOCT_LOW}};
  LinkBeforePatching link(kCore16ECode, {{"a.o", objectWith({data}, {kLocal})}});
  std::string err;
  ASSERT_TRUE(link.linker.patchSections(err)) << err;
  EXPECT_EQ(link.linker.cCoff[0]->cRawData[".code"].bytes()[2], 0x02);

  link.linker.cCoff[0]->cRawData.erase(".code");
  EXPECT_FALSE(link.linker.patchSections(err));
  EXPECT_EQ(err, "file 'a.o', section '.code', relocation at offset 0x00000002 writes beyond the 0 bytes of the "
                 "section's data.");
  EXPECT_EQ(link.linker.cCoff[0]->cRawData.count(".code"), 0u);
}

} // namespace
