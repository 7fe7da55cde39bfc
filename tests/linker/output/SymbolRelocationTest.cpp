// Symbol values and line-number addresses moved to where each input's part
// of each section was loaded: value - s_paddr + loaded start, modulo 2^32.
#include <cstring>
#include <gtest/gtest.h>

#include "LinkerFixture.h"

namespace {

// Builds small COFF inputs in memory, gives each section a place in a fake memory map, then runs
// the linker's relocation calls and compares the results with hand-computed values. The fixture's
// set-up does both halves at once: each symbol it adds to an input also records the value that
// symbol should end with. The tests then relocate symbols or line entries and read them back from
// the linker's loaded inputs. A separate test covers the two stack symbols, which take their
// values from an allocated section and not from an input.
const uint32_t kStyp14Text = STYP_TEXT;

struct Expected {
  const char* what;
  int input;
  uint32_t index;
  uint32_t value;
};

// A Core14 link (two bytes a program location) with every kind of section:
//   .code  relocatable, page1 from 0x200: a.o 0x60 bytes (0x30 locations) at
//          0x200, b.o 8 bytes at 0x230, c.o (whose header says 0x100) at 0x234;
//   .abs   absolute at 0x100 in page0;
//   .ovl   overlay, page2 from 0x900: every part at 0x900;
//   .rom   ROM data, page3 from 0xA00;
//   .bss   uninitialised data, bank from 0x20.
class PlacedSymbols : public ::testing::Test {
protected:
  void SetUp() override {
    linker.cCodePage.push_back(codePage("page0", 0x000, 0x1FF));
    linker.cCodePage.push_back(codePage("page1", 0x200, 0x7FF));
    linker.cCodePage.push_back(codePage("page2", 0x900, 0x9FF));
    linker.cCodePage.push_back(codePage("page3", 0xA00, 0xAFF));
    linker.cDataBanks.push_back(dataBank("bank", 0x20, 0x7F));

    CoffBuilder a = object();
    CoffBuilder::Section code(".code", kStyp14Text, std::string(0x60, '\0'));
    code.lines = {{0, 7, 0x10}, {0, 8, 0x12}};
    a.addSection(code);
    CoffBuilder::Section abs(".abs", kStyp14Text | STYP_ABSOLUTE, std::string(4, '\0'));
    abs.paddr = 0x100;
    // The last number is the address. The section's s_paddr and its loaded start are both 0x100,
    // so 0x102 - 0x100 + 0x100 leaves it as it was.
    abs.lines = {{0, 9, 0x102}};
    a.addSection(abs);
    a.addSection({".ovl", kStyp14Text | STYP_OVERLAY, std::string(4, '\0')});
    a.addSection({".bss", STYP_BSS, "", 4});
    symbol(a, 0, {"label", 0x10, 1, 0, C_LABEL}, 0x210, "a label");
    symbol(a, 0, {"ext", 0x20, 1, 0, C_EXT}, 0x220, "an external definition");
    symbol(a, 0, {"stat", 0x2, 1, 0, C_STAT}, 0x202, "a static symbol");
    symbol(a, 0, {"block", 0x4, 1, 0, C_BLOCK}, 0x204, "a block");
    symbol(a, 0, {"fcn", 0x6, 1, 0, C_FCN}, 0x206, "a function boundary");
    symbol(a, 0, {"func", 0x8, 1, 0x20, C_EXT, {CoffBuilder::function(0, 0, 0, 0, 0)}}, 0x208, "a function");
    // Its aux entry: x_tagndx 0, x_size 0, x_lnnoptr 0 read as n_value 0.
    expect(0, symbolCount - 1, 0, "an aux entry");
    // It names section 1 like the symbols above, so only its storage class keeps it at 0x8; moved,
    // it would read 0x208.
    symbol(a, 0, {"file", 0x8, 1, 0, C_FILE}, 0x8, "another storage class");
    symbol(a, 0, {"undef", 0x33, N_UNDEF, 0, C_EXT}, 0x33, "an undefined symbol");
    symbol(a, 0, {"absolute", 0x44, N_ABS, 0, C_EXT}, 0x44, "an absolute symbol");
    symbol(a, 0, {"debug", 0x55, N_DEBUG, 0, C_STAT}, 0x55, "a debug symbol");
    symbol(a, 0, {"inabs", 0x102, 2, 0, C_EXT}, 0x102, "a symbol of an absolute section");
    // Section numbers count from 1 in the order of the addSection calls, so 3 is .ovl here, while
    // in b.o .ovl is 2.
    symbol(a, 0, {"inovl", 0x1, 3, 0, C_EXT}, 0x901, "a symbol of an overlay section");
    symbol(a, 0, {"inbss", 0x2, 4, 0, C_STAT}, 0x22, "a data symbol");
    // The order of the addInput calls fixes each input's index in cCoff, which must match the
    // number passed to symbol(): 0 here, then 1 and 2.
    addInput(linker, a, "a.o");

    CoffBuilder b = object();
    CoffBuilder::Section bCode(".code", kStyp14Text, std::string(8, '\0'));
    bCode.lines = {{0, 3, 0x4}};
    b.addSection(bCode);
    b.addSection({".ovl", kStyp14Text | STYP_OVERLAY, std::string(6, '\0')});
    CoffBuilder::Section rom(".rom", STYP_ROMDATA, std::string(4, '\0'));
    rom.lines = {{0, 4, 0x2}};
    b.addSection(rom);
    symbol(b, 1, {"blabel", 0x4, 1, 0, C_LABEL}, 0x234, "a label of the second part");
    // Both overlay parts start at 0x900, giving 0x903. Laid after a.o's two locations, this part
    // would start at 0x902 and the symbol would be 0x905.
    symbol(b, 1, {"binovl", 0x3, 2, 0, C_EXT}, 0x903, "an overlay symbol of the second part");
    symbol(b, 1, {"inrom", 0x1, 3, 0, C_STAT}, 0xA01, "a ROM data symbol");
    addInput(linker, b, "b.o");

    CoffBuilder c = object();
    CoffBuilder::Section cCode(".code", kStyp14Text, std::string(4, '\0'));
    cCode.paddr = 0x100;
    c.addSection(cCode);
    symbol(c, 2, {"above", 0x102, 1, 0, C_LABEL}, 0x236, "a value above a non-zero s_paddr");
    // The subtraction wraps: 0x80 - 0x100 is 0xFFFFFF80, and adding 0x234 wraps back to 0x1B4.
    symbol(c, 2, {"below", 0x80, 1, 0, C_LABEL}, 0x1B4, "a value below s_paddr");
    addInput(linker, c, "c.o");

    std::string err;
    // A failure here also keeps the test body from running, as googletest skips it after a fatal
    // failure in SetUp.
    ASSERT_TRUE(linker.verifyProcessor(err) && linker.buildSectionAttribs(err)) << err;
    placeSection(linker, linker.cCodePage.front(), ".abs", 0x100);
    placeSection(linker, *std::next(linker.cCodePage.begin(), 1), ".code");
    placeSection(linker, *std::next(linker.cCodePage.begin(), 2), ".ovl");
    placeSection(linker, *std::next(linker.cCodePage.begin(), 3), ".rom");
    placeSection(linker, linker.cDataBanks.front(), ".bss");
  }

  CoffBuilder object() {
    CoffBuilder builder;
    builder.optionalHeader.procType = kCore14Code;
    // Indices start again with each input, so this must run before that input's first symbol.
    symbolCount = 0;
    return builder;
  }
  void symbol(CoffBuilder& builder, int input, const CoffBuilder::Symbol& sym, uint32_t value, const char* what) {
    expect(input, builder.addSymbol(sym), value, what);
    // Aux entries take up places in the symbol table too: after "func", the seventh entry, index
    // 6, is its aux entry.
    symbolCount += 1 + static_cast<uint32_t>(sym.aux.size());
  }
  void expect(int input, uint32_t index, uint32_t value, const char* what) {
    expected.push_back({what, input, index, value});
  }
  std::vector<uint32_t> lineAddresses(int input, const std::string& section) {
    std::vector<uint32_t> addresses;
    for (const coff_lineno& line : linker.cCoff[input]->cLineInfo[section])
      addresses.push_back(uint32_t(line.l_paddr));
    return addresses;
  }

  Linker linker;
  std::vector<Expected> expected;
  uint32_t symbolCount = 0;
};

TEST_F(PlacedSymbols, MoveByWhereTheirPartWasLoaded) {
  std::string err = "unchanged";
  ASSERT_TRUE(linker.relocateSymbols(err));
  EXPECT_EQ(err, "unchanged");
  for (const Expected& e : expected)
    EXPECT_EQ(uint32_t(linker.cCoff[e.input]->cSymTbl[e.index].n_value), e.value) << e.what;
}

TEST_F(PlacedSymbols, LineEntriesOfCodeSectionsMoveWithTheirPart) {
  std::string err;
  ASSERT_TRUE(linker.relocateLineInfo(err));
  EXPECT_EQ(lineAddresses(0, ".code"), (std::vector<uint32_t>{0x210, 0x212}));
  EXPECT_EQ(lineAddresses(1, ".code"), (std::vector<uint32_t>{0x234}));
  EXPECT_EQ(lineAddresses(0, ".abs"), (std::vector<uint32_t>{0x102}));
  // Unlike the symbol in .rom, which moves to 0xA01, the line entry of this data section keeps its
  // address.
  EXPECT_EQ(lineAddresses(1, ".rom"), (std::vector<uint32_t>{0x2}));
}

TEST_F(PlacedSymbols, ASymbolOfNoSectionOfItsInputIsAnError) {
  // Index 1 is "binovl", since "blabel" before it has no aux entry; b.o has just three sections.
  linker.cCoff[1]->cSymTbl[1].n_scnum = 9;
  std::string err;
  EXPECT_FALSE(linker.relocateSymbols(err));
  EXPECT_EQ(err, "symbol 'binovl' in file 'b.o' has section number 9, which names no section of the file.");
}

TEST(StackSymbols, TakeTheStartAndSizeOfTheStackSection) {
  for (bool stack : {true, false}) {
    Linker linker;
    linker.cStackDescSet = stack;
    linker.cDataBanks.push_back(dataBank("bank", 0x60, 0x7F));
    Memory& bank = linker.cDataBanks.back();
    bank.setRangeWidths(8);
    // The 0x20 bytes fill the bank from 0x60 to 0x7F exactly, so the start can only be 0x60.
    ASSERT_TRUE(bank.allocateSection(".stack", 0x20, false, 1));
    linker.cScnMem[".stack"] = &bank;
    // Marker values show that without a stack description neither symbol is written, even though a
    // .stack section is allocated.
    linker.cStackSym.n_value = 0xDEAD;
    linker.cStksizeSym.n_value = 0xBEEF;
    std::string err;
    ASSERT_TRUE(linker.relocateSymbols(err));
    EXPECT_EQ(uint32_t(linker.cStackSym.n_value), stack ? 0x60u : 0xDEADu);
    EXPECT_EQ(uint32_t(linker.cStksizeSym.n_value), stack ? 0x20u : 0xBEEFu);
  }
}

} // namespace
