#include <cstring>
#include <gtest/gtest.h>

#include "Coff.h"
#include "CoffFixtures.h"
#include "Error.h"
#include "RunProgram.h"

namespace {

using Builder = CoffBuilder;

template <class Record> std::string bytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

std::string contentsOf(const Data& data) {
  return std::string(reinterpret_cast<const char*>(data.bytes()), data.size());
}

std::string relocBytes(const std::vector<reloc>& relocs) {
  std::string bytes;
  for (const reloc& r : relocs)
    bytes += bytesOf(r);
  return bytes;
}

std::string lineBytes(const std::vector<coff_lineno>& lines) {
  std::string bytes;
  for (const coff_lineno& line : lines)
    bytes += bytesOf(line);
  return bytes;
}

// Everything the worked example holds, checked against its hand-written bytes.
void expectWorkedExample(const Coff& coff, const std::string& name) {
  const std::string image = workedExampleBytes();
  EXPECT_EQ(coff.cFileName, name);
  EXPECT_EQ(bytesOf(coff.cFileHdr), image.substr(0, 20));
  EXPECT_EQ(bytesOf(coff.cOptHdr), image.substr(20, 16));
  EXPECT_EQ(uint32_t(coff.cOptHdr.proc_type), 0x0107u);
  EXPECT_EQ(coff.cScnNum, (std::map<int, std::string>{{1, ".text"}, {2, ".udata"}}));
  ASSERT_EQ(coff.cScnHdr.size(), 2u);
  EXPECT_EQ(bytesOf(coff.cScnHdr.at(".text")), image.substr(36, 40));
  EXPECT_EQ(bytesOf(coff.cScnHdr.at(".udata")), image.substr(76, 40));
  ASSERT_EQ(coff.cRawData.size(), 2u);
  EXPECT_EQ(contentsOf(coff.cRawData.at(".text")), fromHex("01 02 03 04 05 06"));
  EXPECT_EQ(contentsOf(coff.cRawData.at(".udata")), std::string(10, '\0'));
  ASSERT_EQ(coff.cRelocs.size(), 1u);
  EXPECT_EQ(relocBytes(coff.cRelocs.at(".text")), image.substr(122, 24));
  EXPECT_EQ(int(coff.cRelocs.at(".text").back().r_offset), -2);
  ASSERT_EQ(coff.cLineInfo.size(), 1u);
  EXPECT_EQ(lineBytes(coff.cLineInfo.at(".text")), image.substr(146, 48));
  ASSERT_EQ(coff.cSymTbl.size(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(coff.cSymTbl.data()), 90), image.substr(194, 90));
  EXPECT_EQ(coff.cAuxType, (std::vector<int>{AUX_NONE, AUX_FILE, AUX_NONE, AUX_FCN, AUX_NONE}));
  EXPECT_EQ(coff.cStrTbl, (std::map<int, std::string>{{4, "prog1.asm"}}));
}

TEST(CoffReader, ReadsTheWorkedExampleFromANamedFile) {
  TempDir dir;
  std::string path = dir.file("prog1.o");
  writeFile(path, workedExampleBytes());
  int errors = Error::errors();
  testing::internal::CaptureStdout();
  std::unique_ptr<Coff> coff(Coff::make(path));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Error::errors(), errors);
  ASSERT_TRUE(coff);
  expectWorkedExample(*coff, path);
}

TEST(CoffReader, ReadsTheWorkedExampleInsideALargerFile) {
  const std::string before(517, '\xEE'), after(64, '\xDD');
  ReadResult read = readImage(before + workedExampleBytes() + after, 517, "lib.a(prog1.o)");
  EXPECT_EQ(read.output, "");
  ASSERT_TRUE(read.coff);
  expectWorkedExample(*read.coff, "lib.a(prog1.o)");
}

TEST(CoffReader, AFileThatCannotBeOpenedGivesNoObject) {
  TempDir dir;
  int errors = Error::errors();
  testing::internal::CaptureStdout();
  Coff* coff = Coff::make(dir.file("missing.o"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error - Could not open Coff file '" + dir.file("missing.o") + "' for reading.\n");
  EXPECT_EQ(coff, nullptr);
  EXPECT_EQ(Error::errors(), errors + 1);
}

// Each step's failure: one message of its own, no object.
TEST(CoffReader, EachStepFailsWithItsOwnMessage) {
  const std::string good = workedExampleBytes();
  auto patched32 = [&](std::size_t offset, uint32_t value) {
    std::string bytes = good;
    Builder::putU32(bytes, offset, value);
    return bytes;
  };
  std::string badMagic = good;
  Builder::putU16(badMagic, 0, 0x213C); // "<!" as a library starts
  std::string negativeAux = good;
  negativeAux[194 + 2 * 18 + 17] = '\x80';

  // A section count beyond the headers that the file holds.
  Builder oneSection;
  oneSection.addSection({"only"});
  std::string twoClaimed = oneSection.build().bytes;
  Builder::putU16(twoClaimed, 2, 2);

  // Line numbers are read before relocations: the first failure ends the read.
  std::string bothTablesBad = patched32(36 + 28, 251);
  Builder::putU32(bothTablesBad, 36 + 24, 287);

  const struct {
    const char* what;
    std::string bytes;
    const char* tail;
  } cases[] = {
      {"file header", good.substr(0, 19), "could not read file header."},
      {"magic", badMagic, "does not appear to be a valid COFF file."},
      {"optional header", good.substr(0, 35), "could not read optional file header."},
      {"string table length", good.substr(0, 287), "could not read string table length."},
      {"string table body", good.substr(0, 297), "could not read string table."},
      {"symbol table", negativeAux, "could not read symbol table."},
      {"section header", twoClaimed, "could not read section header."},
      {"raw data", patched32(36 + 20, 293), "could not read raw data."},
      {"line numbers", patched32(36 + 28, 251), "could not read line numbers."},
      {"relocations", patched32(36 + 24, 287), "could not read relocation info."},
      {"line numbers and relocations", bothTablesBad, "could not read line numbers."},
  };
  for (const auto& c : cases) {
    ReadResult read = readImage(c.bytes);
    EXPECT_FALSE(read.coff) << c.what;
    EXPECT_EQ(read.output, readerError(c.tail)) << c.what;
    EXPECT_EQ(read.errors, 1) << c.what;
  }
}

TEST(CoffReader, EveryTruncationOfTheWorkedExampleFailsInItsStep) {
  const std::string good = workedExampleBytes();
  for (std::size_t length = 0; length < good.size(); ++length) {
    const char* tail = length < 20    ? "could not read file header."
                       : length < 36  ? "could not read optional file header."
                       : length < 288 ? "could not read string table length."
                                      : "could not read string table.";
    ReadResult read = readImage(good.substr(0, length));
    EXPECT_FALSE(read.coff) << length;
    EXPECT_EQ(read.output, readerError(tail)) << length;
  }
}

TEST(CoffReader, GnuVariantIsConvertedAndReportedOnce) {
  Builder coff(Builder::Variant::gnu);
  coff.gnuOptHdrSize = 28;
  coff.addSymbol({"a_long_name_15c", 0, 1, 0, C_EXT}); // string table walked to 20
  Builder::Section text{".text", 0x20, "\x01\x02\x03\x04"};
  text.lines = {{0, 0, 12}, {0, 5, 0x10}, {0, 6, 0x14}, {0, 0, 20}, {0, 2, 0x30}};
  text.relocs = {{0x10, 3, 0, 1}, {0x04, 7, 0, 19}};
  coff.addSection(text);
  Builder::Section data{".data", 0x40, "\x09"};
  data.lines = {{0, 7, 0x40}, {0, 0, 3}, {0, 8, 0x41}}; // starts again from function 0
  coff.addSection(data);
  Builder::Section idle{".idle", 0x40, "\x09"};
  idle.lines = {{0, 0, 3}}; // function starts only: no line entry, no key
  coff.addSection(idle);
  coff.addSymbol({".file", 0, -2, 0, C_FILE, {Builder::file("a.asm")}});
  coff.addSymbol({".file", 0, -2, 0, C_FILE, {Builder::file("module1.c")}});

  ReadResult read = readImage(coff.build().bytes, 0, "gnu.o");
  EXPECT_EQ(read.output, readerError("missing optional file header.", "gnu.o"));
  EXPECT_EQ(read.errors, 1);
  ASSERT_TRUE(read.coff);
  const Coff& c = *read.coff;
  EXPECT_EQ(int(c.cFileHdr.f_opthdr), 28);
  EXPECT_EQ(bytesOf(c.cOptHdr), std::string(16, '\0'));
  EXPECT_EQ(c.cScnNum, (std::map<int, std::string>{{1, ".text"}, {2, ".data"}, {3, ".idle"}}));
  EXPECT_EQ(c.cStrTbl, (std::map<int, std::string>{{4, "a_long_name_15c"}, {20, "a.asm"}, {26, "module1.c"}}));
  EXPECT_EQ(c.cAuxType, (std::vector<int>{AUX_NONE, AUX_NONE, AUX_FILE, AUX_NONE, AUX_FILE}));
  EXPECT_EQ(bytesOf(c.cSymTbl[2]).substr(0, 8), fromHex("14 00 00 00 00 00 00 00"));
  // x_offset 26, x_incline 0; bytes 8 on keep the tail of the inline name.
  EXPECT_EQ(bytesOf(c.cSymTbl[4]), fromHex("1a 00 00 00 00 00 00 00") + std::string("c") + std::string(9, '\0'));

  EXPECT_EQ(lineBytes(c.cLineInfo.at(".text")),
            fromHex("00 00 00 00 05 00 10 00 00 00 01 00 0c 00 00 00"
                    "00 00 00 00 06 00 14 00 00 00 01 00 0c 00 00 00"
                    "00 00 00 00 02 00 30 00 00 00 01 00 14 00 00 00"));
  EXPECT_EQ(lineBytes(c.cLineInfo.at(".data")),
            fromHex("00 00 00 00 07 00 40 00 00 00 01 00 00 00 00 00"
                    "00 00 00 00 08 00 41 00 00 00 01 00 03 00 00 00"));
  EXPECT_EQ(c.cLineInfo.count(".idle"), 0u);
  EXPECT_EQ(relocBytes(c.cRelocs.at(".text")),
            fromHex("10 00 00 00 03 00 00 00 00 00 04 00"
                    "04 00 00 00 07 00 00 00 00 00 04 00"));
}

TEST(CoffReader, GnuVariantFailingLaterReportsTwice) {
  Builder coff(Builder::Variant::gnu);
  coff.addSymbol({"x", 0, 0, 0, C_EXT});
  std::string bytes = coff.build().bytes;
  ReadResult read = readImage(bytes.substr(0, bytes.size() - 2));
  EXPECT_FALSE(read.coff);
  EXPECT_EQ(read.output,
            readerError("missing optional file header.") + readerError("could not read string table length."));
  EXPECT_EQ(read.errors, 2);
}

// GNU file names: from the append offset on; a name without NUL is cut at 18.
TEST(CoffReader, GnuFileNamesGoWhereTheStringWalkStopped) {
  const struct {
    const char* what;
    std::string strings; // body of the string table
    std::string fileName;
    uint32_t offset;
    std::map<int, std::string> table;
  } cases[] = {
      {"two strings", std::string("abc\0de\0", 7), "f.c", 11, {{4, "abc"}, {8, "de"}, {11, "f.c"}}},
      {"stop at an empty string", std::string("abc\0\0de\0", 8), "f.c", 8, {{4, "abc"}, {8, "f.c"}}},
      {"empty first string", std::string("\0abc\0", 5), "f.c", 4, {{4, "f.c"}}},
      {"unterminated tail dropped", std::string("abc\0xyz", 7), "f.c", 8, {{4, "abc"}, {8, "f.c"}}},
      {"empty file name", std::string("abc\0", 4), "", 8, {{4, "abc"}, {8, ""}}},
      {"name of 18 characters, no NUL", "", "eighteen_chars.asm", 4, {{4, "eighteen_chars.asm"}}},
  };
  for (const auto& c : cases) {
    Builder coff(Builder::Variant::gnu);
    coff.addSymbol({".file", 0, -2, 0, C_FILE, {Builder::file(c.fileName)}});
    Builder::Image image = coff.build();
    std::string bytes = image.bytes.substr(0, image.stringTable);
    bytes += Builder::u32(static_cast<uint32_t>(4 + c.strings.size())) + c.strings;
    ReadResult read = readImage(bytes);
    ASSERT_TRUE(read.coff) << c.what << ": " << read.output;
    EXPECT_EQ(read.coff->cStrTbl, c.table) << c.what;
    EXPECT_EQ(uint32_t(auxAs<aux_file>(read.coff->cSymTbl[1]).x_offset), c.offset) << c.what;
    EXPECT_EQ(uint32_t(auxAs<aux_file>(read.coff->cSymTbl[1]).x_incline), 0u) << c.what;
  }
}

TEST(CoffReader, GnuFileNameOfTheLastSlotStaysInsideTheTable) {
  // The .file aux entry is the table's last slot and has no NUL: the name is
  // its 18 bytes, nothing of the string table behind it.
  Builder coff(Builder::Variant::gnu);
  coff.addSymbol({".file", 0, -2, 0, C_FILE, {Builder::file("abcdefghijklmnopqrstuvwxyz")}});
  coff.addString("zz");
  ReadResult read = readImage(coff.build().bytes);
  ASSERT_TRUE(read.coff);
  EXPECT_EQ(read.coff->cStrTbl, (std::map<int, std::string>{{4, "zz"}, {7, "abcdefghijklmnopqr"}}));

  // A .file symbol that is the last slot of all, its aux count pointing past
  // the table: no name is taken and the symbol stands alone.
  Builder alone(Builder::Variant::gnu);
  alone.addSymbol({".file", 0, -2, 0, C_FILE});
  Builder::Image image = alone.build();
  image.bytes[image.symbolOffset(0) + 17] = 1;
  read = readImage(image.bytes);
  ASSERT_TRUE(read.coff);
  EXPECT_EQ(read.coff->cSymTbl.size(), 1u);
  EXPECT_TRUE(read.coff->cStrTbl.empty());
}

TEST(CoffReader, SymbolWalkNumbersAuxEntriesByTheirPrimary) {
  const Builder::Aux slot = Builder::raw("");
  const struct {
    const char* what;
    std::vector<Builder::Symbol> symbols;
    std::vector<int> kinds;
  } cases[] = {
      {"function with calls",
       {{"f", 0, 1, 0x20, C_EXT, {slot, slot, slot}}, {"g", 0, 1}},
       {AUX_NONE, AUX_FCN, AUX_FCN_CALLS, AUX_FCN_CALLS, AUX_NONE}},
      {"file with two aux", {{".file", 0, -2, 0, C_FILE, {slot, slot}}}, {AUX_NONE, AUX_FILE, AUX_FCN_CALLS}},
      {"unrecognised kind: its aux slot is walked as a primary",
       {{"x", 0, 1, 0, C_EXT, {slot}}, {"y", 0, 1}},
       {AUX_NONE, AUX_NONE, AUX_NONE}},
  };
  for (const auto& c : cases) {
    Builder coff;
    for (const Builder::Symbol& symbol : c.symbols)
      coff.addSymbol(symbol);
    ReadResult read = readImage(coff.build().bytes);
    ASSERT_TRUE(read.coff) << c.what;
    EXPECT_EQ(read.coff->cAuxType, c.kinds) << c.what;
    EXPECT_EQ(read.coff->cSymTbl.size(), c.kinds.size()) << c.what;
  }
}

TEST(CoffReader, AuxEntriesRunningPastTheTableEndTheWalk) {
  // n_numaux of the second-to-last function claims 2: it is kept alone.
  Builder coff;
  coff.addSymbol({"a", 0, 1});
  coff.addSymbol({"f", 0, 1, 0x20, C_EXT, {Builder::raw("")}});
  Builder::Image image = coff.build();
  image.bytes[image.symbolOffset(1) + 17] = 2;
  ReadResult read = readImage(image.bytes);
  ASSERT_TRUE(read.coff);
  EXPECT_EQ(read.coff->cAuxType, (std::vector<int>{AUX_NONE, AUX_NONE}));
}

TEST(CoffReader, NegativeAuxCountsCannotBeWalked) {
  for (char numaux : {'\x80', '\xff'}) {
    for (uint16_t type : {0x0000, 0x0020}) { // unrecognised kind and function alike
      Builder coff;
      coff.addSymbol({"a", 0, 1});
      coff.addSymbol({"f", 0, 1, type, C_EXT});
      coff.addSymbol({"b", 0, 1});
      Builder::Image image = coff.build();
      image.bytes[image.symbolOffset(1) + 17] = numaux;
      ReadResult read = readImage(image.bytes);
      EXPECT_FALSE(read.coff);
      EXPECT_EQ(read.output, readerError("could not read symbol table."));
    }
  }
}

TEST(CoffReader, EmptyStringTableAndImagesWithoutSymbolsRead) {
  // Length field 4: the table without strings, as the writer makes it.
  Builder withSymbols;
  withSymbols.addSymbol({"x", 0, 0, 0, C_EXT});
  ReadResult read = readImage(withSymbols.build().bytes);
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_TRUE(read.coff->cStrTbl.empty());

  // A stripped executable: no symbols, and its string table behind the line
  // entries, where the layout puts it, holds a long section name.
  Builder stripped;
  stripped.flags = F_EXEC | F_LNNO | F_LSYMS;
  Builder::Section code{"program_code", 0x20, "\x0a\x0b"};
  code.lines = {{0, 1, 0, 0, 0}};
  code.relocs = {{0, 0, 0, 4}};
  stripped.addSection(code);
  stripped.addSection({".udata", 0x80, "", 100});
  Builder::Image image = stripped.build();
  read = readImage(image.bytes + std::string(8, '\x55')); // whatever follows in a library
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_EQ(read.output, "");
  EXPECT_TRUE(read.coff->cSymTbl.empty());
  EXPECT_EQ(read.coff->cStrTbl, (std::map<int, std::string>{{4, "program_code"}}));
  EXPECT_EQ(read.coff->cScnNum, (std::map<int, std::string>{{1, "program_code"}, {2, ".udata"}}));
  EXPECT_EQ(read.coff->cRawData.at(".udata").size(), 100u);

  // Nothing at all behind the headers: no string table, and no failure.
  Builder bare;
  bare.addSection({".udata", 0x80, "", 4});
  image = bare.build();
  read = readImage(image.bytes.substr(0, image.stringTable));
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_TRUE(read.coff->cStrTbl.empty());

  // Neither sections nor symbols: the string table right behind the headers.
  Builder empty;
  empty.addString("lonely");
  read = readImage(empty.build().bytes);
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_EQ(read.coff->cStrTbl, (std::map<int, std::string>{{4, "lonely"}}));
}

// The pointers of a section of size 0 are never followed, so they cannot
// move the string table of a stripped image out of its place.
TEST(CoffReader, StrippedImageLocatesItsStringTableWithoutEmptySections) {
  Builder stripped;
  stripped.flags = F_EXEC;
  stripped.addSection({"program_code", 0x20, "\x0a\x0b"});
  Builder::Section empty{"empty", 0x20};
  empty.size = 0;
  stripped.addSection(empty);
  Builder::Image image = stripped.build();
  const uint32_t header = image.sections[1].header;
  Builder::putU32(image.bytes, header + 20, 0xFFFFFF00); // s_scnptr
  Builder::putU32(image.bytes, header + 24, 0xFFFFFF00); // s_relptr
  Builder::putU32(image.bytes, header + 28, 0xFFFFFF00); // s_lnnoptr
  Builder::putU16(image.bytes, header + 32, 5);
  Builder::putU16(image.bytes, header + 34, 5);
  ReadResult read = readImage(image.bytes);
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_EQ(read.output, "");
  EXPECT_EQ(read.coff->cStrTbl, (std::map<int, std::string>{{4, "program_code"}}));
  EXPECT_EQ(read.coff->cScnNum, (std::map<int, std::string>{{1, "program_code"}, {2, "empty"}}));
}

TEST(CoffReader, StringTableLengthsBelowFourFail) {
  for (uint32_t length : {0u, 1u, 3u, 0xFFFFFFFFu, 0x80000000u, 1000u}) {
    Builder coff;
    coff.addSymbol({"x", 0, 0, 0, C_EXT});
    Builder::Image image = coff.build();
    Builder::putU32(image.bytes, image.stringTable, length);
    ReadResult read = readImage(image.bytes);
    EXPECT_FALSE(read.coff) << length;
    EXPECT_EQ(read.output, readerError("could not read string table.")) << length;
  }
}

TEST(CoffReader, HugeCountsFailWithoutHugeAllocations) {
  const std::string good = workedExampleBytes();
  const struct {
    const char* what;
    std::size_t offset;
    uint32_t value;
    bool word;
    const char* tail;
  } cases[] = {
      {"f_nsyms", 12, 0xFFFFFFFF, true, "could not read string table length."},
      {"f_symptr", 8, 0xFFFFFFF0, true, "could not read string table length."},
      {"s_size with contents", 36 + 16, 0xFFFFFFFF, true, "could not read raw data."},
      {"s_size without contents", 76 + 16, 0xFFFFFFFF, true, "could not read raw data."},
      {"s_nreloc", 36 + 32, 0xFFFF, false, "could not read relocation info."},
      {"s_nlnno", 36 + 34, 0xFFFF, false, "could not read line numbers."},
      {"s_relptr", 36 + 24, 0xFFFFFFFF, true, "could not read relocation info."},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    if (c.word)
      Builder::putU32(bytes, c.offset, c.value);
    else
      Builder::putU16(bytes, c.offset, static_cast<uint16_t>(c.value));
    ReadResult read = readImage(bytes);
    EXPECT_FALSE(read.coff) << c.what;
    EXPECT_EQ(read.output, readerError(c.tail)) << c.what;
  }

  // A negative base lies outside every file.
  ReadResult read = readImage(good, -1);
  EXPECT_FALSE(read.coff);
  EXPECT_EQ(read.output, readerError("could not read file header."));
}

// Uninitialised data is zero-filled in memory, up to 4 MiB per object: twice
// the largest memory of any processor of the family.
TEST(CoffReader, ZeroFilledContentsHaveALimit) {
  Builder coff;
  coff.addSymbol({"x", 0, 1, 0, C_EXT});
  coff.addSection({"a", 0x80, "", 3u << 20});
  coff.addSection({"b", 0x80, "", 1u << 20});
  std::string bytes = coff.build().bytes;
  ReadResult read = readImage(bytes);
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_EQ(read.coff->cRawData.at("a").size(), 3u << 20);

  coff.addSection({"c", 0x80, "", 1});
  read = readImage(coff.build().bytes);
  EXPECT_FALSE(read.coff);
  EXPECT_EQ(read.output, readerError("could not read raw data."));
}

// Headers that all point at one table would multiply it in memory; a sound
// image never reads one byte twice.
TEST(CoffReader, TablesSharedByManySectionsAreRefused) {
  Builder coff;
  Builder::Section first{"s0", 0x20, "\x01"};
  first.relocs.assign(1000, Builder::Reloc{0, 0, 0, 4});
  coff.addSection(first);
  for (int k = 1; k < 40; ++k)
    coff.addSection({"s" + std::to_string(k), 0x20, "\x01"});
  coff.addSymbol({"x", 0, 1, 0, C_EXT});
  Builder::Image image = coff.build();
  for (int k = 1; k < 40; ++k) {
    Builder::putU32(image.bytes, image.sections[k].header + 24, image.sections[0].relocs);
    Builder::putU16(image.bytes, image.sections[k].header + 32, 1000);
  }
  ReadResult read = readImage(image.bytes);
  EXPECT_FALSE(read.coff);
  EXPECT_EQ(read.output, readerError("could not read relocation info."));
}

TEST(CoffReader, SectionEdgeCases) {
  Builder coff;
  coff.addSymbol({"x", 0, 1, 0, C_EXT});
  Builder::Section empty{"empty", 0x20}; // size 0: counts and pointers are never followed
  empty.size = 0;
  coff.addSection(empty);
  Builder::Section zeros{"zeros", 0x20}; // contents not in the file, relocations are
  zeros.size = 16;
  zeros.relocs = {{2, 0, 0, 4}};
  coff.addSection(zeros);
  Builder::Section twiceA{"twice", 0x20, "\x01\x02"};
  twiceA.relocs = {{0, 0, 0, 1}};
  coff.addSection(twiceA);
  Builder::Section twiceB{"twice", 0x40, "\x03\x04\x05"};
  twiceB.relocs = {{1, 0, 0, 2}};
  coff.addSection(twiceB);
  Builder::Section twiceC{"twice", 0x80}; // size 0: the earlier contents stay
  coff.addSection(twiceC);
  Builder::Image image = coff.build();
  Builder::putU32(image.bytes, image.sections[0].header + 24, 0xFFFFFF00);
  Builder::putU32(image.bytes, image.sections[0].header + 28, 0xFFFFFF00);
  Builder::putU16(image.bytes, image.sections[0].header + 32, 5);
  Builder::putU16(image.bytes, image.sections[0].header + 34, 5);

  ReadResult read = readImage(image.bytes);
  ASSERT_TRUE(read.coff) << read.output;
  const Coff& c = *read.coff;
  EXPECT_EQ(c.cScnNum, (std::map<int, std::string>{{1, "empty"}, {2, "zeros"}, {3, "twice"}, {4, "twice"},
                                                   {5, "twice"}}));
  EXPECT_EQ(c.cScnHdr.size(), 3u);
  EXPECT_EQ(uint32_t(c.cScnHdr.at("twice").s_flags), 0x80u); // the last header of the name
  EXPECT_EQ(c.cRawData.count("empty"), 0u);
  EXPECT_EQ(c.cRelocs.count("empty") + c.cLineInfo.count("empty"), 0u);
  EXPECT_EQ(contentsOf(c.cRawData.at("zeros")), std::string(16, '\0'));
  EXPECT_EQ(c.cRelocs.at("zeros").size(), 1u);
  EXPECT_EQ(contentsOf(c.cRawData.at("twice")), "\x03\x04\x05");
  ASSERT_EQ(c.cRelocs.at("twice").size(), 2u);
  EXPECT_EQ(int(c.cRelocs.at("twice").front().r_type), 1);
  EXPECT_EQ(int(c.cRelocs.at("twice").back().r_type), 2);
}

TEST(CoffReader, PointerZeroTakesRecordsFromTheImagesFirstBytes) {
  Builder coff;
  coff.addSymbol({"x", 0, 1, 0, C_EXT});
  Builder::Section text{".text", 0x20, "\x01"};
  text.lines = {{9, 9, 9, 9, 9}};
  coff.addSection(text);
  Builder::Image image = coff.build();
  Builder::putU32(image.bytes, image.sections[0].header + 28, 0);
  ReadResult read = readImage(std::string(100, '\x11') + image.bytes, 100);
  ASSERT_TRUE(read.coff) << read.output;
  EXPECT_EQ(lineBytes(read.coff->cLineInfo.at(".text")), image.bytes.substr(0, 16));
}

// Found by fuzzing: a symbol table at 0 overlaps the headers, and the string
// table that its pointers name starts inside a section header, whose zero
// name field gives it the length 0.
TEST(CoffReader, TablesOverlappingTheHeadersAreReadWhereThePointersSay) {
  std::string bytes = fromHex(
      "34 12 03 00 00 00 00 00 00 00 00 00 02 00 00 00 10 00 86 00"
      "00 00 ff 00 00 00 00 00 00 00 00 00 00 00 00 00"
      "00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 9c 00 00 00"
      "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  ReadResult read = readImage(bytes);
  EXPECT_FALSE(read.coff);
  EXPECT_EQ(read.output, readerError("could not read string table."));
}

TEST(CoffReader, MissingSectionNameEndsTheProgram) {
  Builder coff;
  coff.addSymbol({"x", 0, 1, 0, C_EXT});
  coff.addSection({"long_section_name"});
  Builder::Image image = coff.build();
  Builder::putU32(image.bytes, image.sections[0].header + 4, 5);
  TempDir dir;
  writeFile(dir.file("bad.o"), image.bytes);
  int errors = Error::errors() + 1;
  RunResult run = runInChild([&] { Coff::make(dir.file("bad.o")); });
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.output,
            "Error - Unable to find section name in string table.\nErrors    : " + std::to_string(errors) + "\n\n");
}

} // namespace
