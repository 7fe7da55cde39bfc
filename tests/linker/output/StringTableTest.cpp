// The merged string table: offsets worked out by hand from the strings'
// byte order (4, then each previous offset plus its string and NUL), and the
// name references of every input renumbered into it.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

#include "LinkerFixture.h"

namespace {

using Table = std::map<int, std::string>;

CoffBuilder::Symbol longName(const std::string& name, int8_t sclass = C_EXT) {
  CoffBuilder::Symbol symbol(name, 0, 1, 0, sclass);
  symbol.nameInStringTable = true;
  return symbol;
}

CoffBuilder withSymbols(const std::vector<CoffBuilder::Symbol>& symbols) {
  CoffBuilder object;
  object.addSection({".code", STYP_TEXT, std::string(4, '\0')});
  for (const CoffBuilder::Symbol& symbol : symbols)
    object.addSymbol(symbol);
  return object;
}

std::string inlineBytes(const syment& sym) { return std::string(sym._n_name, 8); }

TEST(MergedStringTable, OffsetsFollowByteOrderWhateverTheOrderOfTheInputs) {
  const std::vector<CoffBuilder> objects = {withSymbols({longName("b")}),
                                            withSymbols({longName("abc"), longName("ab")}),
                                            withSymbols({longName("b"), longName("abc")})};
  std::vector<int> order = {0, 1, 2};
  do {
    Linker linker;
    for (int k : order)
      addInput(linker, objects[k], "in" + std::to_string(k) + ".o");
    linker.mergeStringTbls();

    EXPECT_EQ(linker.cOutput.cStrTbl, (Table{{4, "ab"}, {7, "abc"}, {11, "b"}}));
    const std::map<std::string, uint32_t> merged = {{"ab", 4}, {"abc", 7}, {"b", 11}};
    for (const Coff* coff : linker.cCoff) {
      for (const syment& sym : coff->cSymTbl) {
        std::string name = Coff::getName(sym, coff->cStrTbl);
        EXPECT_EQ(uint32_t(sym._n_offset), merged.at(name)) << coff->cFileName;
        EXPECT_EQ(Coff::getName(sym, linker.cOutput.cStrTbl), name);
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// The output's table: long names of several inputs, a name both share stored
// once, a name one input holds twice, and names of 8 characters kept inline.
TEST(MergedStringTable, HoldsEveryLongNameOnceAndLeavesInlineNames) {
  CoffBuilder a;
  CoffBuilder::Section longSection(".long_section_name", STYP_TEXT, std::string(2, '\0'));
  a.addSection(longSection);
  a.addSection({".code", STYP_TEXT, std::string(2, '\0')});
  a.addSymbol(longName("shared_long_name"));
  a.addSymbol(longName("only_in_a_name"));
  a.addSymbol({"eight_ch", 0, 1, 0, C_EXT});
  a.addString("only_in_a_name");
  CoffBuilder b = withSymbols({longName("only_in_b_name"), longName("shared_long_name"), longName("zzz_twice")});

  Linker linker;
  Coff& first = addInput(linker, a, "a.o");
  Coff& second = addInput(linker, b, "b.o");
  // a's table holds "only_in_a_name" twice (offsets 40 and 55); its second
  // symbol names the second copy.
  first.cSymTbl[1]._n_offset = 55;
  ASSERT_EQ(first.cStrTbl.at(55), "only_in_a_name");
  const std::string eightBefore = inlineBytes(first.cSymTbl[2]);
  linker.mergeStringTbls();

  // .long_section_name (18) at 4, only_in_a_name (14) at 23, only_in_b_name
  // (14) at 38, shared_long_name (16) at 53, zzz_twice at 70.
  EXPECT_EQ(linker.cOutput.cStrTbl, (Table{{4, ".long_section_name"},
                                           {23, "only_in_a_name"},
                                           {38, "only_in_b_name"},
                                           {53, "shared_long_name"},
                                           {70, "zzz_twice"}}));
  EXPECT_EQ(uint32_t(first.cScnHdr.at(".long_section_name")._s_offset), 4u);
  EXPECT_EQ(std::string(first.cScnHdr.at(".code")._s_name, 8), std::string(".code\0\0\0", 8));
  EXPECT_EQ(uint32_t(first.cSymTbl[0]._n_offset), 53u);
  EXPECT_EQ(uint32_t(first.cSymTbl[1]._n_offset), 23u);
  EXPECT_EQ(inlineBytes(first.cSymTbl[2]), eightBefore);
  EXPECT_EQ(uint32_t(second.cSymTbl[0]._n_offset), 38u);
  EXPECT_EQ(uint32_t(second.cSymTbl[1]._n_offset), 53u);
  EXPECT_EQ(uint32_t(second.cSymTbl[2]._n_offset), 70u);
  // Each input keeps its own strings, under the merged offsets.
  EXPECT_EQ(first.cStrTbl, (Table{{4, ".long_section_name"}, {23, "only_in_a_name"}, {53, "shared_long_name"}}));
  EXPECT_EQ(second.cStrTbl, (Table{{38, "only_in_b_name"}, {53, "shared_long_name"}, {70, "zzz_twice"}}));
}

TEST(MergedStringTable, WithoutLongNamesStaysEmpty) {
  Linker linker;
  Coff& only = addInput(linker, withSymbols({{"short", 0, 1, 0, C_EXT}}), "a.o");
  linker.mergeStringTbls();
  EXPECT_TRUE(linker.cOutput.cStrTbl.empty());
  EXPECT_TRUE(only.cStrTbl.empty());
  EXPECT_EQ(Coff::getName(only.cSymTbl[0], only.cStrTbl), "short");
}

// The input's table holds zzz_symbol_name 4, main.c 20, inc.h 27, .file 33
// and util.c 39; byte order puts ".file" first and zzz_symbol_name last.
TEST(MergedStringTable, RenumbersFileNamesThroughTheAuxEntryOfEachFileEntry) {
  CoffBuilder object;
  object.addSection({".code", STYP_TEXT, std::string(2, '\0')});
  object.addSymbol(longName("zzz_symbol_name"));
  // 1: a ".file" entry and its aux entry, x_incline 7.
  object.addSymbol({".file", 0, N_DEBUG, 0, C_FILE, {CoffBuilder::file("main.c", 7)}});
  // 3: named ".file" with another storage class: its aux entry is renumbered all the same.
  object.addSymbol({".file", 0, N_DEBUG, 0, C_STAT, {CoffBuilder::file("inc.h")}});
  // 5: a long ".file" name.
  CoffBuilder::Symbol longFile(".file", 0, N_DEBUG, 0, C_FILE, {CoffBuilder::file("util.c")});
  longFile.nameInStringTable = true;
  object.addSymbol(longFile);
  // 7: a ".file" without an aux entry; the entry after it keeps its bytes.
  object.addSymbol({".file", 0, N_DEBUG, 0, C_FILE});
  object.addSymbol({"\x04", 0, 1, 0, C_STAT});
  // 9: three aux slots whose first four bytes are zero are stepped over unread.
  object.addSymbol({"fn",
                    0,
                    1,
                    0x20,
                    C_EXT,
                    {CoffBuilder::raw(std::string(4, '\0') + "\x04"), CoffBuilder::raw(""), CoffBuilder::raw("")}});

  Linker linker;
  Coff& coff = addInput(linker, object, "a.o");
  const std::vector<syment> before = coff.cSymTbl;
  linker.mergeStringTbls();

  EXPECT_EQ(linker.cOutput.cStrTbl,
            (Table{{4, ".file"}, {10, "inc.h"}, {16, "main.c"}, {23, "util.c"}, {30, "zzz_symbol_name"}}));
  const std::vector<syment>& after = coff.cSymTbl;
  EXPECT_EQ(uint32_t(auxAs<aux_file>(after[2]).x_offset), 16u);
  EXPECT_EQ(uint32_t(auxAs<aux_file>(after[2]).x_incline), 7u);
  EXPECT_EQ(uint32_t(auxAs<aux_file>(after[4]).x_offset), 10u);
  EXPECT_EQ(uint32_t(after[5]._n_offset), 4u);
  EXPECT_EQ(Coff::getName(after[5], coff.cStrTbl), ".file");
  EXPECT_EQ(uint32_t(auxAs<aux_file>(after[6]).x_offset), 23u);
  for (std::size_t k : {std::size_t(8), std::size_t(9), std::size_t(10), std::size_t(11), std::size_t(12)})
    EXPECT_EQ(std::memcmp(&after[k], &before[k], sizeof(syment)), 0) << "slot " << k;
}

// Slots that the walk over the primary entries steps over but that the reader
// took for entries of their own: the "aux" slot of a symbol whose kind the
// reader does not know (an entry with a long name to it), and the file-name
// slot of a C_FILE symbol not named ".file". They reach the executable as they
// are, so their names must name the same strings in the merged table.
TEST(MergedStringTable, RenumbersTheSlotsThatTheReaderTookForEntries) {
  CoffBuilder object;
  object.addSection({".code", STYP_TEXT, std::string(2, '\0')});
  object.addSymbol(longName("zzz_symbol_name"));
  const uint32_t slotName = object.addString("slot_long_name");
  // 1, 2: a static symbol of no kind the reader knows, claiming one aux slot.
  object.addSymbol({"plain", 0, 1, 0, C_STAT,
                    {CoffBuilder::raw(std::string(4, '\0') + CoffBuilder::u32(slotName) + std::string(4, '\0') +
                                      CoffBuilder::u16(1) + CoffBuilder::u16(0) + std::string(1, char(C_EXT)))}});
  // 3, 4: a C_FILE symbol under another name.
  object.addSymbol({"source", 0, N_DEBUG, 0, C_FILE, {CoffBuilder::file("main.c")}});

  Linker linker;
  addInput(linker, withSymbols({longName("aaa_first")}), "first.o");
  Coff& coff = addInput(linker, object, "a.o");
  ASSERT_EQ(coff.cAuxType, (std::vector<int>{AUX_NONE, AUX_NONE, AUX_NONE, AUX_NONE, AUX_FILE}));
  linker.mergeStringTbls();

  EXPECT_EQ(linker.cOutput.cStrTbl,
            (Table{{4, "aaa_first"}, {14, "main.c"}, {21, "slot_long_name"}, {36, "zzz_symbol_name"}}));
  EXPECT_EQ(uint32_t(coff.cSymTbl[2]._n_offset), 21u);
  EXPECT_EQ(uint32_t(auxAs<aux_file>(coff.cSymTbl[4]).x_offset), 14u);
}

// A GNU object gets its file names into its table from the aux entries,
// an empty name too. At the front of the output's table an empty string
// would end a reader's walk before every name; the empty name reads from the
// NUL that ends the last string instead.
TEST(MergedStringTable, NeverPutsAnEmptyStringInFront) {
  CoffBuilder object(CoffBuilder::Variant::gnu);
  object.addSection({".code", STYP_TEXT, std::string(2, '\0')});
  object.addSymbol({".file", 0, N_DEBUG, 0, C_FILE, {CoffBuilder::file("")}});
  object.addSymbol(longName("long_symbol_name"));

  Linker linker;
  Coff& coff = addInput(linker, object, "a.o");
  ASSERT_EQ(std::count_if(coff.cStrTbl.begin(), coff.cStrTbl.end(),
                          [](const std::pair<const int, std::string>& entry) { return entry.second.empty(); }),
            1);
  linker.mergeStringTbls();

  EXPECT_EQ(linker.cOutput.cStrTbl, (Table{{4, "long_symbol_name"}}));
  EXPECT_EQ(uint32_t(coff.cSymTbl[2]._n_offset), 4u);
  EXPECT_EQ(uint32_t(auxAs<aux_file>(coff.cSymTbl[1]).x_offset), 4u + 16u);
  EXPECT_EQ(Coff::getName(auxAs<aux_file>(coff.cSymTbl[1]), coff.cStrTbl), "");
}

TEST(MergedStringTable, AFileNameMissingFromItsTableEndsTheProgram) {
  CoffBuilder object = withSymbols({{".file", 0, N_DEBUG, 0, C_FILE, {CoffBuilder::file("main.c")}}});
  RunResult result = runInChild([&] {
    Linker linker;
    Coff& coff = addInput(linker, object, "a.o");
    auxAs<aux_file>(coff.cSymTbl[1]).x_offset = 99;
    linker.mergeStringTbls();
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_NE(result.output.find("Error - Unable to find aux_file name in string table.\n"), std::string::npos);
}

} // namespace
