#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"
#include "SymbolWalk.h"

namespace {

const uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80;
const int8_t kFile = 103, kEndOfStruct = 102, kBlockOrFunction = 101, kStructTag = 10;

// An auxiliary slot holding value at byte offset.
CoffBuilder::Aux auxWith(std::size_t offset, uint32_t value) {
  std::string bytes(18, '\0');
  CoffBuilder::putU32(bytes, offset, value);
  return CoffBuilder::raw(bytes);
}

uint32_t u32At(const syment& slot, std::size_t offset) {
  uint32_t value;
  std::memcpy(&value, reinterpret_cast<const char*>(&slot) + offset, 4);
  return value;
}

// The first input: f (a function with one call through a pointer) and an absolute symbol.
CoffBuilder firstInput() {
  CoffBuilder object;
  object.addSection({"text", kCode, "\x01\x02"});
  object.addSection({"data", kData, "\x03"});
  object.addSymbol({"f", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 2, 0, 3, 0), CoffBuilder::call(0xFFFFFFFF, 0)}});
  object.addSymbol({"abs", 7, -1, 0, C_EXT});
  return object;
}

// The second input numbers its sections otherwise and holds one symbol of each
// kind of first auxiliary entry.
CoffBuilder secondInput() {
  CoffBuilder object;
  object.addSection({"data", kData, "\x04"});
  object.addSection({"text", kCode, "\x05\x06"});
  object.addSection({"other", kBss, "", 2});
  object.addSymbol({"g", 0, 2, 0x20, C_EXT,
                    {CoffBuilder::function(0, 2, 0, 5, 0), CoffBuilder::call(0, 0), CoffBuilder::call(0xFFFFFFFF, 1)}});
  object.addSymbol({"v", 0, 1, 0, C_STAT});
  object.addSymbol({".bf", 0, 2, 0, kBlockOrFunction, {auxWith(12, 7)}});
  object.addSymbol({"s", 0, -2, T_STRUCT, kStructTag, {auxWith(12, 0)}});
  object.addSymbol({"m", 0, -2, 0, kEndOfStruct, {auxWith(0, 7)}});
  object.addSymbol({"arr", 0, 3, 0x34, C_STAT, {auxWith(0, 0)}});
  object.addSymbol({"x", 0, 1, T_STRUCT, C_EXT, {auxWith(0, 7)}});
  object.addSymbol({"odd", 0, 9, 0, C_EXT, {auxWith(0, 1), auxWith(0, 1)}});
  object.addSymbol({".file", 0, -2, 0, kFile, {CoffBuilder::file("b.c")}});
  object.addSymbol({"ext", 0, 0, 0, C_EXT});
  return object;
}

TEST(OutputSymbolTable, InputsJoinedWithSectionsRenumberedAndIndexesMovedByTheirBase) {
  Linker linker;
  addInput(linker, firstInput(), "a.o");
  addInput(linker, CoffBuilder(), "empty.o");
  addInput(linker, secondInput(), "b.o");
  std::string err;
  ASSERT_TRUE(linker.buildSectionAttribs(err)) << err;
  ASSERT_TRUE(linker.buildOutputScnNum(err));
  ASSERT_EQ(linker.cOutput.cScnNum.at(1), "text");
  ASSERT_EQ(linker.cOutput.cScnNum.at(2), "data");
  ASSERT_EQ(linker.cOutput.cScnNum.at(4), "other");
  ASSERT_TRUE(linker.buildOutputSymbolTbl(err));
  EXPECT_EQ(err, "");

  EXPECT_EQ(linker.cSymTblOffset, (std::vector<uint32_t>{0, 4, 4}));

  // Expected: both tables one after the other, with these changes only.
  std::vector<syment> expected = linker.cCoff[0]->cSymTbl;
  expected.insert(expected.end(), linker.cCoff[2]->cSymTbl.begin(), linker.cCoff[2]->cSymTbl.end());
  ASSERT_EQ(linker.cOutput.cSymTbl.size(), expected.size());
  struct Change {
    std::size_t index;
    int16_t scnum;       // primary entries
    std::size_t offset;  // aux entries: the field at this byte
    uint32_t value;
  };
  const std::vector<Change> changes = {
      {4 + 0, 1, 0, 0},   // g: its text is the output's section 1
      {4 + 1, 0, 0, 4},   // aux_fcn x_tagndx 0 + 4
      {4 + 1, 0, 12, 9},  // aux_fcn x_endndx 5 + 4
      {4 + 2, 0, 0, 4},   // call of entry 0 + 4
      {4 + 4, 2, 0, 0},   // v in data
      {4 + 5, 1, 0, 0},   // .bf in text
      {4 + 6, 0, 12, 11}, // aux_bobf x_endndx 7 + 4
      {4 + 8, 0, 12, 4},  // aux_tag x_endndx 0 + 4
      {4 + 10, 0, 0, 11}, // aux_eos x_tagndx 7 + 4
      {4 + 11, 4, 0, 0},  // arr in other
      {4 + 12, 0, 0, 4},  // aux_arr x_tagndx 0 + 4
      {4 + 13, 2, 0, 0},  // x in data
      {4 + 14, 0, 0, 11}, // aux_var x_tagndx 7 + 4
      {4 + 15, 0, 0, 0},  // odd: section 9 of its input does not exist
  };
  for (const Change& change : changes) {
    syment& slot = expected[change.index];
    if (change.offset == 0 && change.value == 0)
      slot.n_scnum = change.scnum;
    else
      std::memcpy(reinterpret_cast<char*>(&slot) + change.offset, &change.value, 4);
  }
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::memcmp(&linker.cOutput.cSymTbl[i], &expected[i], sizeof(syment)), 0) << "slot " << i;

  // Sections 1 of a.o and 2 of b.o are both "text"; -1, -2 and 0 stay.
  EXPECT_EQ(int16_t(linker.cOutput.cSymTbl[0].n_scnum), 1);
  EXPECT_EQ(int16_t(linker.cOutput.cSymTbl[3].n_scnum), -1);
  EXPECT_EQ(int16_t(linker.cOutput.cSymTbl[4 + 7].n_scnum), -2);
  EXPECT_EQ(int16_t(linker.cOutput.cSymTbl[4 + 20].n_scnum), 0);
  // A call through a pointer keeps all ones; the further entries of a symbol
  // that is no function are copied as they are.
  EXPECT_EQ(u32At(linker.cOutput.cSymTbl[2], 0), 0xFFFFFFFFu);
  EXPECT_EQ(u32At(linker.cOutput.cSymTbl[4 + 3], 0), 0xFFFFFFFFu);
  EXPECT_EQ(u32At(linker.cOutput.cSymTbl[4 + 17], 0), 1u);

  const std::vector<int> kinds = {AUX_NONE, AUX_FCN, AUX_FCN_CALLS, AUX_NONE,
                                  AUX_NONE, AUX_FCN, AUX_FCN_CALLS, AUX_FCN_CALLS, AUX_NONE, AUX_NONE, AUX_BOBF,
                                  AUX_NONE, AUX_TAG, AUX_NONE, AUX_EOS, AUX_NONE, AUX_ARR, AUX_NONE, AUX_VAR,
                                  AUX_NONE, AUX_NONE, AUX_FCN_CALLS, AUX_NONE, AUX_FILE, AUX_NONE};
  EXPECT_EQ(linker.cOutput.cAuxType, kinds);
}

TEST(OutputSymbolTable, StripLeavesNoSymbolsAndNoBases) {
  Linker linker;
  addInput(linker, firstInput(), "a.o");
  linker.cStrip = true;
  std::string err;
  ASSERT_TRUE(linker.buildSectionAttribs(err)) << err;
  ASSERT_TRUE(linker.buildOutputScnNum(err));
  EXPECT_TRUE(linker.buildOutputSymbolTbl(err));
  EXPECT_TRUE(linker.cOutput.cSymTbl.empty());
  EXPECT_TRUE(linker.cOutput.cAuxType.empty());
  EXPECT_TRUE(linker.cSymTblOffset.empty());
}

// A count that claims entries past the table's end is cut to those there, so
// the next input's entries are not taken for auxiliary entries of this one.
TEST(OutputSymbolTable, AuxCountPastTheTableEndIsCutToTheEntriesCopied) {
  CoffBuilder object;
  object.addSection({"text", kCode, "\x01\x02"});
  object.addSymbol({"f", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 2, 0, 0, 0)}});
  Linker linker;
  std::unique_ptr<Coff> coff = readImage(object.build(), "cut.o");
  ASSERT_NE(coff, nullptr);
  coff->cSymTbl[0].n_numaux = 3;
  linker.cCoff.push_back(coff.release());
  addInput(linker, firstInput(), "a.o");
  std::string err;
  ASSERT_TRUE(linker.buildSectionAttribs(err)) << err;
  ASSERT_TRUE(linker.buildOutputScnNum(err));
  ASSERT_TRUE(linker.buildOutputSymbolTbl(err));
  ASSERT_EQ(linker.cOutput.cSymTbl.size(), 2u + 4u);
  EXPECT_EQ(int(linker.cOutput.cSymTbl[0].n_numaux), 1);
  EXPECT_EQ(linker.cOutput.cAuxType[1], AUX_FCN);
  EXPECT_EQ(linker.cOutput.cAuxType[2], AUX_NONE);
  EXPECT_EQ(linker.cSymTblOffset[1], 2u);
  // A walk of the executable's table meets the next input's first symbol.
  const std::vector<syment>& table = linker.cOutput.cSymTbl;
  EXPECT_EQ(nextPrimary(table[0], 0, table.size()), 2u);
  EXPECT_EQ(Coff::getName(table[2], linker.cOutput.cStrTbl), "f");
}

// A symbol's section number is signed 16-bit: a section numbered beyond
// 32767 cannot be named by one, and the link says so instead of wrapping.
TEST(OutputSymbolTable, SectionNumberBeyondWhatASymbolHoldsEndsTheLink) {
  Linker linker;
  addInput(linker, firstInput(), "a.o");
  for (int number = 1; number <= 0x8000; ++number)
    linker.cOutput.cScnNum[number] = "s" + std::to_string(number);
  linker.cOutput.cScnNum[0x8000] = "text";
  std::string err;
  EXPECT_FALSE(linker.buildOutputSymbolTbl(err));
  EXPECT_EQ(err, "section 'text' is section number 32768 of the executable, beyond the 32767 that a symbol can "
                 "refer to.");
}

} // namespace
