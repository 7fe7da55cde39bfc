/*
 * Compares the images that CoffBuilder assembles with hex strings and known offsets. Each test
 * describes sections and symbols, calls build() and inspects the returned Image, whose bytes are
 * the file and whose other fields tell where each part landed. The cases cover both record
 * layouts, the choice between inline and string-table names, and an image without symbols.
 */
#include <gtest/gtest.h>

#include "CoffBuilder.h"
#include "CoffFixtures.h"

// The builder is the ground truth of many tests, so its bytes are pinned to
// images written out by hand.
namespace {

TEST(CoffBuilder, NativeImageMatchesTheHandWrittenWorkedExample) {
  CoffBuilder::Image image = workedExampleBuilder().build();
  EXPECT_EQ(image.bytes, workedExampleBytes());
  EXPECT_EQ(image.bytes.size(), 298u);
  EXPECT_EQ(image.sections[0].header, 36u);
  EXPECT_EQ(image.sections[1].header, 76u);
  EXPECT_EQ(image.sections[0].contents, 116u);
  EXPECT_EQ(image.sections[0].relocs, 122u);
  EXPECT_EQ(image.sections[0].lines, 146u);
  // .udata has a size but no bytes in the file, so its contents offset is 0 rather than the next
  // free position.
  EXPECT_EQ(image.sections[1].contents, 0u);
  EXPECT_EQ(image.symbolTable, 194u);
  EXPECT_EQ(image.stringTable, 284u);
  // Slots count auxiliary entries too: .file takes 0 and 1, so main is slot 2, at 194 + 2 * 18 =
  // 230.
  EXPECT_EQ(image.symbolOffset(2), 230u);
}

TEST(CoffBuilder, GnuImageHasShortRecordsAndInlineFileNames) {
  CoffBuilder coff(CoffBuilder::Variant::gnu);
  coff.gnuOptHdrSize = 4;
  CoffBuilder::Section text{".text", 0x20, "\xaa\xbb"};
  // A gnu relocation is 10 bytes, with no room for the third value, and a gnu line entry is 6
  // bytes, address before line number. Contents at 0x40 thus put relocations at 0x42, lines at
  // 0x4c and symbols at 0x58.
  text.relocs = {{0x10, 3, 0, 1}};
  text.lines = {{0, 0, 1}, {0, 5, 0x10}};
  coff.addSection(text);
  coff.addSymbol({".file", 0, -2, 0, 103, {CoffBuilder::file("a.c")}});
  EXPECT_EQ(coff.build().bytes,
            fromHex("34 12 01 00 00 00 00 00 58 00 00 00 02 00 00 00 04 00 00 00"
                    "00 00 00 00"
                    "2e 74 65 78 74 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00"
                    "40 00 00 00 42 00 00 00 4c 00 00 00 01 00 02 00 20 00 00 00"
                    "aa bb"
                    "10 00 00 00 03 00 00 00 01 00"
                    "01 00 00 00 00 00 10 00 00 00 05 00"
                    "2e 66 69 6c 65 00 00 00 00 00 00 00 fe ff 00 00 67 01"
                    "61 2e 63 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                    "04 00 00 00"));
}

TEST(CoffBuilder, NamesLongerThanEightCharactersGoToTheStringTable) {
  CoffBuilder coff;
  coff.addSection({"exactly8"});
  coff.addSection({"ninechars"});
  CoffBuilder::Section forced{"abc"};
  forced.nameInStringTable = true;
  coff.addSection(forced);
  coff.addSymbol({"ninechars", 0, 2}); // reuses the section name's string
  CoffBuilder::Image image = coff.build();
  const std::string& b = image.bytes;
  EXPECT_EQ(b.substr(36, 8), "exactly8");
  // A long name is stored as four zero bytes and a string offset. The first string has offset 4
  // because the table's own length field comes before it.
  EXPECT_EQ(b.substr(76, 8), fromHex("00 00 00 00 04 00 00 00"));
  EXPECT_EQ(b.substr(116, 8), fromHex("00 00 00 00 0e 00 00 00"));
  EXPECT_EQ(b.substr(image.symbolTable, 8), fromHex("00 00 00 00 04 00 00 00"));
  // The length counts itself: 4 + 10 + 4 = 18. The explicit 14 keeps std::string from stopping at
  // the first embedded null.
  EXPECT_EQ(b.substr(image.stringTable), fromHex("12 00 00 00") + std::string("ninechars\0abc\0", 14));
  EXPECT_EQ(coff.addString("ninechars"), 18u); // an explicit string is always appended
}

TEST(CoffBuilder, EmptySymbolTableHasPointerZeroAndTheStringTableFollowsTheHeaders) {
  CoffBuilder coff;
  coff.addSection({".udata", 0x80, "", 8});
  CoffBuilder::Image image = coff.build();
  EXPECT_EQ(image.bytes.substr(8, 8), fromHex("00 00 00 00 00 00 00 00"));
  // Without symbols the table starts right after the headers, at 36 + 40, and consists of its
  // length field alone.
  EXPECT_EQ(image.stringTable, 76u);
  EXPECT_EQ(image.bytes.substr(76), fromHex("04 00 00 00"));
  EXPECT_EQ(image.bytes.substr(36 + 16, 4), fromHex("08 00 00 00")); // s_size without contents
}

} // namespace
