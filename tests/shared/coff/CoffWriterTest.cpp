/*
 * Checks the files that Coff::write produces, byte for byte where the layout is fixed and by
 * reading them back where an object is laid out again. Objects built in memory go through
 * preWrite, which sets their layout and time stamp; objects read from an image are written
 * directly and either keep their stored layout or get a new one. Further tests cover failing
 * streams, names that cannot be opened, and objects that are refused because the format cannot
 * represent them. The fixture holds the clock at kLayoutTime so that stamped bytes can be
 * compared.
 */
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "Coff.h"
#include "CoffBuilder.h"
#include "CoffFixtures.h"
#include "CoffImage.h"
#include "Error.h"
#include "Clock.h"
#include "FileSystem.h"
#include "RunProgram.h"
#include "WriterFixtures.h"

namespace {

// preWrite stamps the object with the current time, so the clock is fixed before each test and
// released afterwards, which keeps other tests in the same process on the real clock.
class CoffWriter : public testing::Test {
protected:
  void SetUp() override { platform::setClockForTests(kLayoutTime); }
  void TearDown() override { platform::clearClockForTests(); }
};

// Comparing raw bytes takes in fields that the records' own == operators leave out, such as
// r_offset.
template <class Record> std::string bytesOf(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Everything an object holds apart from its headers, as bytes.
std::string contentsOf(const Coff& coff) {
  // Walks the sections in number order, adding name, raw data, relocations and line entries, then
  // the symbols and strings. Headers are left out because their file pointers may differ between
  // two layouts of the same object. A section missing from one of the maps adds nothing for that
  // part.
  std::string bytes;
  for (const auto& section : coff.cScnNum) {
    bytes += "[" + section.second + "]";
    auto contents = coff.cRawData.find(section.second);
    if (contents != coff.cRawData.end())
      bytes += std::string(reinterpret_cast<const char*>(contents->second.bytes()), contents->second.size());
    auto relocs = coff.cRelocs.find(section.second);
    if (relocs != coff.cRelocs.end())
      for (const reloc& entry : relocs->second)
        bytes += bytesOf(entry);
    auto lines = coff.cLineInfo.find(section.second);
    if (lines != coff.cLineInfo.end())
      for (const coff_lineno& entry : lines->second)
        bytes += bytesOf(entry);
  }
  for (const syment& slot : coff.cSymTbl)
    bytes += bytesOf(slot);
  for (const auto& entry : coff.cStrTbl)
    bytes += std::to_string(entry.first) + "=" + entry.second + ";";
  return bytes;
}

// Messages from the reader fail the test but do not stop it, and the object may be null, so
// callers assert on the result before using it.
std::unique_ptr<Coff> readBack(const std::string& bytes) {
  ReadResult read = readImage(bytes);
  EXPECT_EQ(read.output, "");
  return std::move(read.coff);
}

TEST_F(CoffWriter, EmptyObjectIsWrittenAsFortyBytes) {
  Coff coff;
  // 16 is the optional header size of this layout. The 40 bytes are 20 for the file header, these
  // 16, and 4 for the length of an empty string table.
  coff.cFileHdr.f_opthdr = 16;
  coff.preWrite();
  EXPECT_EQ(writtenBytes(coff), emptyObjectBytes(kLayoutTime));
}

TEST_F(CoffWriter, ThreeSectionExampleIsWrittenByteForByte) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  coff->preWrite();
  std::string bytes = writtenBytes(*coff);
  // 354 is the sum of 20 + 16 bytes of file headers, 3 x 40 of section headers, 9 of raw data, 3 x
  // 12 of relocations, 3 x 16 of line entries, 5 x 18 of symbols, 4 for the string table length
  // and 11 of strings.
  ASSERT_EQ(bytes.size(), 354u);
  EXPECT_EQ(bytes, threeSectionBytes());
  EXPECT_EQ(coff->size(), bytes.size());
}

TEST_F(CoffWriter, ObjectsReadInThisLayoutAreWrittenBackUnchanged) {
  // The worked example of the reader points its function at the first of
  // its line entries; a stored pointer is kept as it was read.
  for (const std::string& image : {threeSectionBytes(), workedExampleBytes(), emptyObjectBytes(12345)}) {
    // There is no preWrite here: the image stamped 12345 must keep that time although the clock
    // stands at kLayoutTime.
    std::unique_ptr<Coff> coff = readBack(image);
    ASSERT_TRUE(coff);
    EXPECT_EQ(writtenBytes(*coff), image);
  }
}

TEST_F(CoffWriter, StringsAreWrittenInOffsetOrderWithTheirNuls) {
  Coff coff;
  coff.cFileHdr.f_opthdr = 16;
  // The strings are listed out of order and must come out sorted by offset. Each begins right
  // behind the NUL of the one before: 4, 8, 13 and 16.
  coff.cStrTbl = {{13, "xy"}, {4, "abc"}, {8, "defg"}, {16, ""}};
  coff.preWrite();
  std::string bytes = writtenBytes(coff);
  ASSERT_EQ(bytes.size(), 36u + 17u);
  // The length 0x11 counts its own four bytes: 4 + 13 = 17. The 13 is passed explicitly because a
  // string built from the literal alone would end at its first NUL.
  EXPECT_EQ(bytes.substr(36), fromHex("11 00 00 00") + std::string("abc\0defg\0xy\0\0", 13));
}

// The object is written behind 288 bytes of filler. Its part of the file must equal the image of
// an object that starts at 0, so stored pointers count from the start of the object and not of the
// file.
TEST_F(CoffWriter, ObjectAtAnOffsetKeepsItsOwnPointers) {
  std::unique_ptr<Coff> coff = threeSectionCoff();
  coff->preWrite();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string before(288, '\xEE');
  ASSERT_EQ(std::fwrite(before.data(), 1, before.size(), file), before.size());
  // The stream is left at position 0, so write has to move to byte 288 itself.
  std::rewind(file);
  ASSERT_TRUE(coff->write(file, 288));
  EXPECT_EQ(std::ftell(file), 288 + 354);
  std::string bytes(288 + 354, '\0');
  std::rewind(file);
  ASSERT_EQ(std::fread(&bytes[0], 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  EXPECT_EQ(bytes, before + threeSectionBytes());
}

TEST_F(CoffWriter, WriteCreatesTheNamedFile) {
  TempDir dir;
  std::unique_ptr<Coff> coff = threeSectionCoff();
  coff->cFileName = dir.file("three.o");
  coff->preWrite();
  Printed printed = printedBy([&] { EXPECT_TRUE(coff->write()); });
  EXPECT_EQ(printed.output, "");
  EXPECT_EQ(readFile(dir.file("three.o")), threeSectionBytes());
  // The target must be the only entry, so a temporary file left behind would fail here.
  EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"three.o"});
}

// A stream that takes only so many bytes fails in the part that crosses the
// limit: every part is flushed before the next begins.
TEST_F(CoffWriter, EachPartReportsItsOwnFailedWrite) {
  // Each part appears with the smallest and the largest capacity that fail in it. Section headers,
  // for example, occupy bytes 36 to 155: a limit of 36 admits none of them and 155 lacks the last
  // byte. With 354 the whole object fits.
  struct Case {
    std::size_t capacity;
    const char* tail;
  } cases[] = {
      {1, "could not write file header."},           {19, "could not write file header."},
      {20, "could not write optional file header."},  {35, "could not write optional file header."},
      {36, "could not write section header."},       {155, "could not write section header."},
      {156, "could not write raw data."},            {164, "could not write raw data."},
      {165, "could not write reloc."},               {200, "could not write reloc."},
      {201, "could not write lineinfo."},            {248, "could not write lineinfo."},
      {249, "could not write symbol."},              {338, "could not write symbol."},
      {339, "could not write string table length."}, {342, "could not write string table length."},
      {343, "could not write string."},              {353, "could not write string."},
      {354, nullptr},
  };
  std::unique_ptr<Coff> coff = threeSectionCoff();
  // One object serves all the capacities, so a failed write must not change it: the last case
  // still expects the full image.
  coff->preWrite();
  for (const Case& c : cases) {
    std::vector<char> buffer(c.capacity);
    // The stream stores into buffer, which therefore has to outlive it; the contents are compared
    // only after the stream is closed.
    std::FILE* file = ::fmemopen(buffer.data(), buffer.size(), "wb");
    ASSERT_NE(file, nullptr);
    bool written = true;
    Printed printed = printedBy([&] { written = coff->write(file, 0); });
    std::fclose(file);
    if (c.tail == nullptr) {
      EXPECT_TRUE(written);
      EXPECT_EQ(printed.output, "");
      EXPECT_EQ(std::string(buffer.data(), buffer.size()), threeSectionBytes());
    } else {
      EXPECT_FALSE(written) << c.capacity;
      EXPECT_EQ(printed.output, std::string("Error - Coff file 'three.o' ") + c.tail + "\n") << c.capacity;
      EXPECT_EQ(printed.errors, 1);
    }
  }
}

// Opening /dev/full succeeds, but data written to it is rejected when it leaves the stdio buffer.
// The error has to surface at the first part, which shows that the file header is flushed before
// anything else is written.
TEST_F(CoffWriter, FullDeviceFailsAtTheFileHeader) {
  if (!platform::pathExists("/dev/full"))
    GTEST_SKIP() << "no /dev/full";
  std::unique_ptr<Coff> coff = threeSectionCoff();
  coff->cFileName = "/dev/full";
  coff->preWrite();
  bool written = true;
  Printed printed = printedBy([&] { written = coff->write(); });
  EXPECT_FALSE(written);
  EXPECT_EQ(printed.output, "Error - Coff file '/dev/full' could not write file header.\n");
  EXPECT_EQ(printed.errors, 1);
}

TEST_F(CoffWriter, FilesThatCannotBeOpenedAreReported) {
  TempDir dir;
  // The three names fail to open for different reasons: an empty name, a directory that does not
  // exist, and a path that is itself a directory.
  for (const std::string& name : {std::string(), dir.file("missing/three.o"), dir.path()}) {
    std::unique_ptr<Coff> coff = threeSectionCoff();
    coff->cFileName = name;
    bool written = true;
    Printed printed = printedBy([&] { written = coff->write(); });
    EXPECT_FALSE(written);
    EXPECT_EQ(printed.output, "Error - Could not open Coff file '" + name + "' for writing.\n");
  }
  EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{});
}

// What the format cannot record is refused before a byte is written, and a
// file of that name keeps its old contents.
TEST_F(CoffWriter, ObjectsTheFormatCannotHoldAreRefused) {
  // The limits come from the width of the fields: relocation, line and section counts have 16
  // bits, so 65535 is the most they hold. n_numaux is a signed byte, in which -128 has the bit
  // pattern of 128. The remaining cases make the section maps disagree with each other.
  struct Case {
    const char* what;
    std::function<void(Coff&)> change;
    std::string tail;
  } cases[] = {
      {"65536 relocations", [](Coff& c) { c.cRelocs[".idata"].resize(65536); },
       "section '.idata' has more relocations than a file can hold."},
      {"65536 line entries", [](Coff& c) { c.cLineInfo[".text"].resize(65536); },
       "section '.text' has more line numbers than a file can hold."},
      {"65536 sections",
       [](Coff& c) {
         // The object starts with three sections, so numbers 4 to 65536 bring it to exactly 65536.
         // Each one also gets a header, otherwise the mismatch between numbers and headers would
         // be a second fault.
         for (int k = 4; k <= 65536; ++k) {
           c.cScnNum[k] = "s" + std::to_string(k);
           c.cScnHdr["s" + std::to_string(k)];
         }
       },
       "has more sections than a file can hold."},
      {"an aux count above 127", [](Coff& c) { c.cSymTbl[4].n_numaux = -128; },
       "symbol[4] has more auxiliary entries than a file can hold."},
      {"a section number without a header", [](Coff& c) { c.cScnNum[4] = ".extra"; },
       "has sections that do not match its section headers."},
      {"two numbers for one section", [](Coff& c) { c.cScnNum[3] = ".text"; },
       "has sections that do not match its section headers."},
      {"contents of no section", [](Coff& c) { c.cRawData[".lost"] = Data(1); },
       "has sections that do not match its section headers."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::unique_ptr<Coff> coff = threeSectionCoff();
    coff->cFileName = dir.file("old.o");
    // The old contents reveal whether the file was opened for writing before the object was
    // checked, since opening would truncate it.
    writeFile(coff->cFileName, "old contents");
    c.change(*coff);
    bool written = true;
    Printed printed = printedBy([&] { written = coff->write(); });
    EXPECT_FALSE(written) << c.what;
    EXPECT_EQ(printed.output, "Error - Coff file '" + coff->cFileName + "' " + c.tail + "\n") << c.what;
    EXPECT_EQ(readFile(coff->cFileName), "old contents") << c.what;
    EXPECT_EQ(directoryEntries(dir.path()), std::vector<std::string>{"old.o"}) << c.what;
  }
}

// A reader finds each string behind the one before and ends its walk at the
// first empty string. An object that is laid out again here, and every
// library member, must read back as it is, so a table that would not is
// refused there; an object in its own layout is written as its table stands.
TEST_F(CoffWriter, StringTablesThatWouldNotReadBackAreRefusedWhereTheyMust) {
  // The messages begin with a space because they are the part that follows the quoted file name.
  const std::string empty = " has an empty string in its string table, which a file cannot hold.";
  const std::string misplaced = " has strings in its string table that a file cannot hold at their offsets.";
  // Strings start at 4, behind the length field, and each occupies its characters plus a NUL:
  // "abc" at 4 puts the next one at 8, so 9 leaves a gap. A string "a\0b" at 4 would read back as
  // "a" at 4 and "b" at 6.
  const struct {
    const char* what;
    std::map<int, std::string> table;
    std::string tail;
  } cases[] = {
      {"no strings", {}, ""},
      {"strings that run on from 4", {{4, "abc"}, {8, "defg"}, {13, "xy"}}, ""},
      {"an empty string last", {{4, "abc"}, {8, ""}}, empty},
      {"an empty string first", {{4, ""}, {5, "abc"}}, empty},
      {"a gap before a string", {{4, "abc"}, {9, "de"}}, misplaced},
      {"a first string beyond 4", {{5, "abc"}}, misplaced},
      {"a NUL inside a string", {{4, std::string("a\0b", 3)}}, misplaced},
  };
  for (const auto& c : cases) {
    Coff coff;
    coff.cFileHdr.f_opthdr = 16;
    coff.cStrTbl = c.table;
    coff.preWrite();
    // In its own layout an object passes whatever its table holds, while memberRefusal applies the
    // strict rules to the same object.
    EXPECT_EQ(CoffImage::refusal(coff), "") << c.what;
    EXPECT_EQ(CoffImage::memberRefusal(coff), c.tail) << c.what;
    // Changing the optional header size means the object would be laid out again, so refusal now
    // gives the same answer as memberRefusal.
    coff.cFileHdr.f_opthdr = 0; // another layout
    EXPECT_EQ(CoffImage::refusal(coff), c.tail) << c.what;
  }
}

// The reader moves an empty GNU file name into the table as an empty string,
// which no file of this layout can hold: the object is refused, not written
// so that it reads back without its file name and shorter than written.
TEST_F(CoffWriter, GnuObjectWithAnEmptyFileNameIsRefused) {
  CoffBuilder builder(CoffBuilder::Variant::gnu);
  builder.addSection({".text", STYP_TEXT, "\x01\x02"});
  builder.addSymbol({".file", 0, -2, 0, C_FILE, {CoffBuilder::file("")}});
  builder.addSymbol({".file", 0, -2, 0, C_FILE, {CoffBuilder::file("b.c")}});
  ReadResult read = readImage(builder.build().bytes, 0, "gnu.o");
  ASSERT_TRUE(read.coff);
  // The empty name takes only its NUL at offset 4, which puts "b.c" at 5.
  EXPECT_EQ(read.coff->cStrTbl, (std::map<int, std::string>{{4, ""}, {5, "b.c"}}));
  // The starting text differs from an empty string, so the check below proves that writtenBytes
  // really returned nothing.
  std::string bytes = "not written";
  Printed printed = printedBy([&] { bytes = writtenBytes(*read.coff); });
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(printed.output,
            "Error - Coff file 'gnu.o' has an empty string in its string table, which a file cannot hold.\n");
}

// Headers are kept by name, so the second .text shares the entry of the first: two section numbers
// stand against one header. Reading accepts that without a message; writing refuses it.
TEST_F(CoffWriter, TwoSectionsOfOneNameReadFromAFileAreRefused) {
  CoffBuilder builder;
  builder.addSection({".text", STYP_TEXT, "\x01\x02"});
  builder.addSection({".text", STYP_TEXT, "\x03"});
  std::unique_ptr<Coff> coff = readBack(builder.build().bytes);
  ASSERT_TRUE(coff);
  std::string bytes = "not written";
  Printed printed = printedBy([&] { bytes = writtenBytes(*coff); });
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(printed.output, "Error - Coff file 'test.o' has sections that do not match its section headers.\n");
}

// A GNU-variant object describes another layout: it is laid out afresh, with
// its own time stamp, and reads back as the same object in this layout.
TEST_F(CoffWriter, GnuVariantObjectIsLaidOutAfresh) {
  CoffBuilder builder(CoffBuilder::Variant::gnu);
  // This stamp differs from the fixed clock, so finding it again after the write shows that the
  // new layout did not take the current time.
  builder.timdat = 0x01020304;
  builder.gnuOptHdrSize = 28;
  CoffBuilder::Section text{".text", STYP_TEXT, "\x01\x02\x03\x04"};
  text.relocs = {{0, 2, 0, 1}, {2, 2, 0, 2}};
  text.lines = {{0, 0, 2}, {0, 7, 0}, {0, 8, 2}};
  builder.addSection(text);
  // This section has a size of 8 but no bytes in the file, so it does not move the relocations and
  // line entries that follow the 4 bytes of .text.
  builder.addSection({".bss", STYP_BSS, "", 8});
  builder.addSymbol({".file", 0, -2, 0, C_FILE, {CoffBuilder::file("gnu.c")}});
  builder.addSymbol({"_f", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 4, 0)}});
  ReadResult read = readImage(builder.build().bytes, 0, "gnu.o");
  ASSERT_TRUE(read.coff);
  Coff& gnu = *read.coff;
  std::string bytes = writtenBytes(gnu);
  ASSERT_EQ(bytes.size(), gnu.size());
  std::unique_ptr<Coff> back = readBack(bytes);
  ASSERT_TRUE(back);
  // The unary plus yields a plain value: EXPECT_EQ takes its arguments by reference, and a
  // reference cannot bind to a field of a packed record.
  EXPECT_EQ(+back->cFileHdr.f_opthdr, 16);
  EXPECT_EQ(+back->cFileHdr.f_timdat, 0x01020304u);
  // The symbol bytes include x_lnnoptr, so this also requires that the write left the new pointer
  // in gnu itself.
  EXPECT_EQ(contentsOf(*back), contentsOf(gnu));
  EXPECT_TRUE(back->hasOwnLayout());
  // Headers (36 + 2 x 40), 4 bytes of .text, 2 relocations: the line
  // entries start at 144, and _f points at the second of them.
  EXPECT_EQ(+back->cScnHdr.at(".text").s_lnnoptr, 144u);
  // Entry 3 is the auxiliary entry of _f: .file and its auxiliary entry take 0 and 1, and _f is 2.
  // A line entry has 16 bytes, so the second one is at 144 + 16 = 160.
  EXPECT_EQ(+auxAs<aux_fcn>(back->cSymTbl[3]).x_lnnoptr, 160u);
}

TEST_F(CoffWriter, NativeObjectOfAnotherLayoutIsLaidOutAfresh) {
  // Initialised data without bytes in the file reads as zero bytes, which
  // this layout writes; the stored pointers would miss them.
  CoffBuilder builder;
  builder.timdat = 77;
  // The section declares 4 bytes and supplies none, which is what makes this object differ from
  // the layout written here.
  builder.addSection({".idata", STYP_DATA, "", 4});
  CoffBuilder::Section text{".text", STYP_TEXT, "\x01\x02"};
  text.relocs = {{0, 0, 0, 1}};
  builder.addSection(text);
  builder.addSymbol({"_g", 0, 2, 0, C_EXT});
  std::unique_ptr<Coff> coff = readBack(builder.build().bytes);
  ASSERT_TRUE(coff);
  EXPECT_FALSE(coff->hasOwnLayout());
  std::string bytes = writtenBytes(*coff);
  ASSERT_EQ(bytes.size(), coff->size());
  std::unique_ptr<Coff> back = readBack(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(+back->cFileHdr.f_timdat, 77u);
  // The zero bytes of .idata now exist in the file, directly behind the headers: 36 + 2 x 40 =
  // 116.
  EXPECT_EQ(+back->cScnHdr.at(".idata").s_scnptr, 116u);
  EXPECT_EQ(contentsOf(*back), contentsOf(*coff));
}

} // namespace
