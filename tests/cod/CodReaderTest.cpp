// Reading a COD file back: what a well-formed file gives, the round trip of
// the writer, and every failure with its message.
#include <gtest/gtest.h>

#include <sstream>

#include "Cod.h"
#include "CodBytes.h"
#include "CodImages.h"
#include "Error.h"
#include "RunProgram.h"
#include "WorkingDirectory.h"

namespace {

// Two images are compared through their listings, so a difference shows up in a test only if
// print() writes it out.
std::string dump(const Cod& cod) {
  std::ostringstream out;
  cod.print(out);
  return out.str();
}

// The name serves only for the messages; the bytes come from the string. A failed read gives a
// null pointer, so callers check the result before using it.
std::unique_ptr<Cod> readBytes(const std::string& content, const std::string& name = "t.cod") {
  std::istringstream in(content);
  return Cod::make(in, name);
}

TEST(Reader, WriterThenReaderGivesTheSameImage) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  Cod cod = fullImage("full.cod");
  ASSERT_TRUE(cod.preWrite());
  ASSERT_TRUE(cod.write());
  // The writer used the relative name inside the temporary folder, while the reader opens the same
  // file by its full path.
  std::unique_ptr<Cod> read = Cod::make(dir.file("full.cod").c_str());
  ASSERT_TRUE(read);
  EXPECT_EQ(dump(*read), dump(cod));
  // The group that runs into a second block comes back as one group.
  ASSERT_EQ(read->cLocalGroups.size(), 1u);
  // A block holds 32 entries of 16 bytes and the header takes one, so 31 symbols fit in the first
  // block. The 32nd stands alone in the next block without a header and must be added to the group
  // already open.
  EXPECT_EQ(read->cLocalGroups.front().Symbols.size(), 32u);
  // At 4 bytes a range, one block takes 128, so the 129th proves that the second block was read
  // too.
  EXPECT_EQ(read->cMemoryMapList[1].size(), 129u);
  // Four records of 7 + 121 bytes fill a block, which puts this fifth name in the next one.
  EXPECT_EQ(read->cLongSymbols.back().Name, std::string(121, 'e'));
  // The address is held byte-reversed in memory, so it is compared with that of a constructed
  // message and not with 0x1234 itself.
  EXPECT_EQ(read->cDebugMsgs.front().Address, DebugMsg(0x1234, 'E', 3, "msg").Address);
}

TEST(Reader, BlockZeroAloneIsAnEmptyImage) {
  // All zeros is a valid directory: NextDir 0 ends the chain, and a table range from 0 to 0 means
  // that there is no table.
  std::unique_ptr<Cod> cod = readBytes(zeros(512));
  ASSERT_TRUE(cod);
  EXPECT_EQ(cod->cDirectory.size(), 1u);
  // The per-directory lists get one entry for each directory even when it has no records, so their
  // indexes stay in step with cDirectory.
  ASSERT_EQ(cod->cLineInfoTable.size(), 1u);
  ASSERT_EQ(cod->cMemoryMapList.size(), 1u);
  ASSERT_EQ(cod->cRawDataMap.size(), 1u);
  EXPECT_TRUE(cod->cLineInfoTable[0].empty() && cod->cMemoryMapList[0].empty() && cod->cRawDataMap[0].empty());
  EXPECT_TRUE(cod->cSymbols.empty() && cod->cSourceNames.empty() && cod->cLongSymbols.empty() &&
              cod->cLocalGroups.empty() && cod->cDebugMsgs.empty());
}

// One 16-byte symbol entry: the length 1, the name padded with zeros to 12 bytes, the type 46 and
// the value 0.
std::string symbolEntry(char name) { return bytes({1, name, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 0, 0}); }

TEST(Reader, AcceptsWhatItNeedsNotExamine) {
  RawCod raw(4);
  raw.put16(0, field::NextDir, 3); // the chain need not be in block order
  raw.put16(0, field::CodType, 77);
  raw.put16(0, field::SymTab, 5); // last below first: nothing, no error
  raw.put16(0, field::SymEnd, 2);
  raw.put16(0, field::NamTab, -2); // negative, but the last is lower still
  raw.put16(0, field::NamEnd, -9);
  // Index entries take two bytes each, so entry n lies at offset 2 * n.
  raw.put16(0, 2 * 3, 2);       // Index[3] names block 2
  raw.put16(0, 2 * 0, 1);       // Index[0] names block 1
  raw.put16(0, 2 * 9, 0x8001);  // top bit set: no block
  raw.put(1, 0, "one");
  raw.put(2, 0, "two");
  raw.put16(3, field::SymTab, 40); // file-wide ranges of a later directory are not read
  raw.put16(3, field::SymEnd, 40);
  raw.put16(3, field::HighAddr, -1);
  std::unique_ptr<Cod> cod = readBytes(raw.text());
  ASSERT_TRUE(cod);
  ASSERT_EQ(cod->cDirectory.size(), 2u);
  EXPECT_EQ(cod->cDirectory[0].CodType, 77);
  EXPECT_EQ(cod->cDirectory[1].HighAddr, -1);
  ASSERT_EQ(cod->cRawDataMap.size(), 2u);
  // The size is checked before the lookups below, because indexing the map with an absent slot
  // would add it. Two entries also show that slot 9 got no block: 0x8001 is negative as a signed
  // 16-bit number.
  ASSERT_EQ(cod->cRawDataMap[0].size(), 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cod->cRawDataMap[0][0].Bytes), 3), "one");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cod->cRawDataMap[0][3].Bytes), 3), "two");
  EXPECT_TRUE(cod->cRawDataMap[1].empty());
  // Block 40 doesn't exist in this file of four blocks, so reading the symbol range of the second
  // directory would have failed the whole read.
  EXPECT_TRUE(cod->cSymbols.empty() && cod->cSourceNames.empty());
}

// Records stand in file order; per-directory tables land in their own list.
TEST(Reader, RecordsInFileOrderPerDirectory) {
  // Blocks 0 and 1 are directories, 2 and 3 hold symbols, 4 holds the lines of directory 1, and 5
  // holds the local variables.
  RawCod raw(6);
  raw.put16(0, field::NextDir, 1);
  raw.put16(0, field::SymTab, 2);
  raw.put16(0, field::SymEnd, 3);
  // The empty entry between the two symbols must be skipped without ending the walk, or 'b' would
  // be lost.
  raw.put(2, 0, symbolEntry('a') + zeros(16) + symbolEntry('b'));
  raw.put(3, 0, symbolEntry('c'));
  raw.put16(1, field::LineTab, 4);
  raw.put16(1, field::LineEnd, 4);
  raw.put(4, 0, bytes({0, 0x80, 7, 0, 0x10, 0}));
  raw.put16(0, field::LocalVars, 5);
  raw.put16(0, field::LocalEnd, 5);
  // The first 16 bytes are a group header with the start 1 and the end 2; the symbol after it
  // belongs to that group.
  raw.put(5, 0, bytes({7, '_', '_', 'L', 'O', 'C', 'A', 'L', 1, 0, 0, 0, 2, 0, 0, 0}) + symbolEntry('x'));
  std::unique_ptr<Cod> cod = readBytes(raw.text());
  ASSERT_TRUE(cod);
  std::string names;
  for (const Symbol& symbol : cod->cSymbols)
    names += symbol.Name[0];
  EXPECT_EQ(names, "abc");
  ASSERT_EQ(cod->cLineInfoTable.size(), 2u);
  EXPECT_TRUE(cod->cLineInfoTable[0].empty());
  ASSERT_EQ(cod->cLineInfoTable[1].size(), 1u);
  EXPECT_EQ(cod->cLineInfoTable[1].front().Line, 7);
  ASSERT_EQ(cod->cLocalGroups.size(), 1u); // the group still open at the block's end
  EXPECT_EQ(cod->cLocalGroups.front().Symbols.size(), 1u);
}

// The tail starts at the quote that closes the file name, since the part before it is the same for
// every row.
struct FailureRow {
  const char* name;
  std::function<std::string()> file;
  const char* tail;
};

// Relies on the number of a table's last block being stored two bytes after that of its first. For
// NextDir or an Index entry the second value is simply 0 in the field that follows, which means no
// block. A directory other than 0 is linked from block 0 first, or the reader would not reach it.
std::string withRange(int blocks, int directory, int firstField, int first, int last) {
  RawCod raw(blocks);
  if (directory > 0)
    raw.put16(0, field::NextDir, directory);
  raw.put16(directory, firstField, first);
  raw.put16(directory, firstField + 2, last);
  return raw.text();
}

TEST(Reader, FailuresNameTheirTable) {
  const FailureRow rows[] = {
      {"empty file", [] { return std::string(); }, "' does not have a properly formed first directory."},
      {"shorter than a block", [] { return zeros(511); }, "' does not have a properly formed first directory."},
      {"NextDir past the end", [] { return withRange(2, 0, field::NextDir, 5, 0); },
       "' does not have a properly formed linked directory."},
      {"NextDir negative", [] { return withRange(2, 0, field::NextDir, -32768, 0); },
       "' does not have a properly formed linked directory."},
      {"NextDir names itself",
       [] {
         // Directory 1 links to itself, so a reader that followed links without remembering the
         // blocks it had visited would never finish.
         RawCod raw(2);
         raw.put16(0, field::NextDir, 1);
         raw.put16(1, field::NextDir, 1);
         return raw.text();
       },
       "' does not have a properly formed linked directory."},
      {"chain comes back to an earlier directory",
       [] {
         // The chain runs 0, 1, 2 and back to 1; comparing a link only with the current block or
         // with block 0 would miss this loop.
         RawCod raw(3);
         raw.put16(0, field::NextDir, 1);
         raw.put16(1, field::NextDir, 2);
         raw.put16(2, field::NextDir, 1);
         return raw.text();
       },
       "' does not have a properly formed linked directory."},
      {"symbols past the end", [] { return withRange(1, 0, field::SymTab, 1, 1); },
       "' does not have a proper symbol table."},
      {"symbols past the end after blocks read", [] { return withRange(3, 0, field::SymTab, 1, 3); },
       "' does not have a proper symbol table."},
      {"symbols from a negative block", [] { return withRange(3, 0, field::SymTab, -2, 1); },
       "' does not have a proper symbol table."},
      {"names", [] { return withRange(1, 0, field::NamTab, 1, 1); }, "' does not have a proper name table."},
      {"lines of directory 1", [] { return withRange(2, 1, field::LineTab, 2, 2); },
       "' does not have a proper line info table."},
      {"memory ranges", [] { return withRange(1, 0, field::MemMapOfs, 7, 7); },
       "' does not have a proper memory map table."},
      {"long symbols", [] { return withRange(1, 0, field::LSymTab, 1, 1); },
       "' does not have a proper long symbol table."},
      {"local vars", [] { return withRange(1, 0, field::LocalVars, 1, 1); },
       "' does not have a proper local vars table."},
      {"debug messages", [] { return withRange(1, 0, field::MessTab, 1, 1); },
       "' does not have a proper debug message table."},
      {"code block past the end", [] { return withRange(1, 0, 2 * 7, 3, 0); }, "' does not have a proper Index."},
      {"two tables share a block",
       [] {
         // Block 1 exists and is empty, so neither its number nor its content can be at fault.
         // Symbols are read first and take the block, which leaves the name table to report the
         // clash.
         RawCod raw(2);
         raw.put16(0, field::SymTab, 1);
         raw.put16(0, field::SymEnd, 1);
         raw.put16(0, field::NamTab, 1);
         raw.put16(0, field::NamEnd, 1);
         return raw.text();
       },
       "' does not have a proper name table."},
      {"a code block is a directory",
       [] {
         // Block 1 is already taken as a directory when the Index is read, so it can't serve as
         // code as well.
         RawCod raw(2);
         raw.put16(0, field::NextDir, 1);
         raw.put16(0, 0, 1);
         return raw.text();
       },
       "' does not have a proper Index."},
      {"the first failing table in reading order wins",
       [] {
         // Both ranges lie outside the file, but names are read before debug messages, and only
         // the first failure is reported.
         RawCod raw(1);
         raw.put16(0, field::MessTab, 9);
         raw.put16(0, field::MessEnd, 9);
         raw.put16(0, field::NamTab, 9);
         raw.put16(0, field::NamEnd, 9);
         return raw.text();
       },
       "' does not have a proper name table."},
  };
  for (const FailureRow& row : rows) {
    std::string content = row.file();
    // Each read runs in a child process, so its output can be captured and its error count doesn't
    // carry over to the next row.
    RunResult result = runInChild([&] {
      std::unique_ptr<Cod> cod = readBytes(content, "bad.cod");
      // _Exit() does not flush stdio buffers, so a message still waiting there would be lost.
      std::fflush(stdout);
      // Status 1 means no image and exactly one error; 2 means that an image came back, and 3 that
      // the error count was wrong.
      std::_Exit(cod ? 2 : Error::errors() == 1 ? 1 : 3);
    });
    EXPECT_EQ(result.output, std::string("Error - Cod file 'bad.cod") + row.tail + "\n") << row.name;
    EXPECT_EQ(result.status, 1) << row.name;
  }
}

TEST(Reader, FileThatCannotBeOpened) {
  TempDir dir;
  std::string name = dir.file("missing.cod");
  // The status is the error count itself, or 2 if an image came back, so 1 stands for a null
  // result with a single error.
  RunResult result = runInChild([&] { std::_Exit(Cod::make(name.c_str()) ? 2 : Error::errors()); });
  EXPECT_EQ(result.output, "Error - Could not open Cod file '" + name + "' for reading.\n");
  EXPECT_EQ(result.status, 1);
}

} // namespace
