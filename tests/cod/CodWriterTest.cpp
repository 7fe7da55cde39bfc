// The COD file as written, byte for byte, and the writer's failures.
#include <gtest/gtest.h>

#include "Cod.h"
#include "CodBytes.h"
#include "CodImages.h"
#include "Error.h"
#include "FileSystem.h"
#include "RunProgram.h"
#include "WorkingDirectory.h"

namespace {

TEST(Write, EveryTableInItsNumberedBlock) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  // The image's name is also the path that is written, and it is stored in the Source field, where
  // a row below looks for it.
  const std::string name = "full.cod";
  Cod cod = fullImage(name);
  ASSERT_TRUE(cod.preWrite());
  ASSERT_TRUE(cod.write());
  std::string file = readFile(dir.file(name));
  // The 18 blocks are 2 directories, 3 code blocks, then two blocks each of symbols, source names,
  // lines, locals, memory ranges and long symbols, and one of debug messages: 2 + 3 + 12 + 1.
  ASSERT_EQ(file.size(), 18u * 512);

  // Several rows look at the first record of a table's second block, where a wrong block capacity
  // would show. A block takes 32 symbols, 8 source names, 85 lines, 128 memory ranges or 4 long
  // symbols of 121 characters.
  const std::vector<BlockBytes> rows = {
      {"directory 0: NextDir", 0, field::NextDir, bytes({1, 0})},
      {"directory 0: Index[0], Index[1], ..., Index[5]", 0, 0, bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0})},
      {"directory 0: SymTab to LineEnd", 0, field::SymTab, bytes({5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0})},
      {"directory 0: CodType", 0, field::CodType, bytes({1, 0})},
      {"directory 0: Source", 0, field::SourceLen, bytes({static_cast<int>(name.size())}) + name},
      {"directory 1: Index[2]", 1, 4, bytes({4, 0})},
      {"directory 1: HighAddr, NextDir, MemMapOfs, MemMapEnd", 1, field::HighAddr, bytes({1, 0, 0, 0, 13, 0, 14, 0})},
      {"code slot 0 of page 0", 2, 0, bytes({0x11, 0})},
      {"code slot 5 of page 0", 3, 0, bytes({0x55, 0})},
      {"code slot 2 of page 1", 4, 510, bytes({0, 0x22})},
      {"first symbol", 5, 0, bytes({2, 's', '0', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 1, 0})},
      {"33rd symbol", 6, 0, bytes({3, 's', '3', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 33, 0}) + zeros(16)},
      {"9th source name", 8, 0, bytes({4, 'f', '8', '.', 'c', 0})},
      {"86th line of page 0", 10, 0, bytes({1, 0x80, 86, 0, 85, 0, 0})},
      {"local group header", 11, 0, bytes({7, '_', '_', 'L', 'O', 'C', 'A', 'L', 0x10, 0, 0, 0, 0x20, 0, 0, 0})},
      {"its 32nd symbol, without a header", 12, 0, bytes({3, 's', '3', '1', 0, 0, 0, 0, 0, 0, 0, 0, 0, 46, 32, 0, 0})},
      {"first memory range of page 1", 13, 0, bytes({2, 0, 3, 0})},
      {"129th memory range of page 1", 14, 0, bytes({0x02, 0x01, 0x03, 0x01, 0})},
      {"fourth long symbol ends at byte 512", 15, 384 + 122, bytes({46, 0, 1, 2, 3, 4})},
      {"fifth long symbol", 16, 0, bytes({121, 'e', 'e'})},
      {"debug message", 17, 0, bytes({0x34, 0x12, 0, 0, 'E', 3, 'm', 's', 'g', 0})},
  };
  expectBlockBytes(file, rows);
  std::string stored(512, '\0');
  // The rows check only parts of block 0. Comparing the whole block also shows that the directory
  // in memory holds the same block numbers as the file.
  cod.cDirectory[0].store(reinterpret_cast<unsigned char*>(&stored[0]));
  EXPECT_EQ(blockOf(file, 0), stored);
}

// Code in page 0 only and no records: one directory, then its code blocks.
TEST(Write, SmallestImage) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  Cod cod = imageOfDirectories(1, "small.cod");
  // Naming slot 1 creates it; its other 511 bytes stay zero, as the last check of this test
  // expects.
  cod.cRawDataMap[0][1].Bytes[0] = 0x3F;
  ASSERT_TRUE(cod.preWrite());
  ASSERT_TRUE(cod.write());
  std::string file = readFile(dir.file("small.cod"));
  ASSERT_EQ(file.size(), 1024u);
  // Index[0] is 0 for no block, and Index[1] is 1 because the code follows directly after the
  // single directory.
  EXPECT_EQ(file.substr(0, 4), bytes({0, 0, 1, 0}));
  // With no records every table range stays 0 to 0, and CodType is the only field in this stretch
  // that isn't zero.
  EXPECT_EQ(file.substr(field::SymTab, field::Spare - field::SymTab),
            zeros(field::CodType - field::SymTab) + bytes({1, 0}) + zeros(field::Spare - field::CodType - 2));
  EXPECT_EQ(file.substr(512), bytes({0x3F}) + zeros(511));
}

TEST(Write, ReplacesALongerFileWhole) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  // The old file is longer than the 512 bytes of the new one, so writing over it without
  // truncating would leave some of the x's behind.
  writeFile(dir.file("old.cod"), std::string(5000, 'x'));
  Cod cod = imageOfDirectories(1, "old.cod");
  ASSERT_TRUE(cod.preWrite());
  ASSERT_TRUE(cod.write());
  EXPECT_EQ(readFile(dir.file("old.cod")).size(), 512u);
}

// The image is built by a function called in the child process, and the output is the complete
// text expected there.
struct FailureRow {
  const char* name;
  std::function<Cod()> image;
  std::string output;
};

// On Linux every write to /dev/full fails as if the disk were full, though opening it works. The
// writer takes its path from the Source field of the first directory, so changing that field
// redirects the write.
Cod onDevFull(Cod cod) {
  setText(cod.cDirectory[0].SourceLen, cod.cDirectory[0].Source, "/dev/full");
  return cod;
}

TEST(Write, FailuresAreReported) {
  // Output is buffered, so the failure surfaces at whichever step first pushes bytes to the
  // device. 64 directories make 32768 bytes and fail at once, while a single one of 512 bytes
  // waits until the close.
  const FailureRow rows[] = {
      {"folder missing", [] { return imageOfDirectories(1, "/nonexistent-folder/x.cod"); },
       "Error - Could not open Cod file '/nonexistent-folder/x.cod' for writing.\n"},
      {"device full while writing the directories", [] { return onDevFull(imageOfDirectories(64)); },
       "Error - Could not write directory in Cod file '/dev/full'.\n"},
      {"device full while writing code",
       [] {
         Cod cod = onDevFull(imageOfDirectories(1));
         // 128 code blocks make 65536 bytes, so the failure comes after the one directory has gone
         // into the buffer but before the code is finished.
         for (int slot = 0; slot < 128; ++slot)
           cod.cRawDataMap[0][slot] = Block();
         return cod;
       },
       "Error - Could not write code block in Cod file '/dev/full'.\n"},
      {"device full in the middle of the memory ranges",
       [] {
         Cod cod = onDevFull(imageOfDirectories(1));
         // 128 ranges fill a block, so this makes 100 blocks of memory map, or 51200 bytes.
         cod.cMemoryMapList[0] = ranges(128 * 100);
         return cod;
       },
       "Error - Could not write memory map block in Cod file '/dev/full'.\n"},
      {"device full found at the close", [] { return onDevFull(imageOfDirectories(1)); },
       "Error - Could not write Cod file '/dev/full'.\n"},
  };
  for (const FailureRow& row : rows) {
    RunResult result = runInChild([&] {
      Cod cod = row.image();
      // Status 3 keeps a refusal by preWrite() apart from the failures of write() that the rows
      // are about.
      if (!cod.preWrite())
        std::_Exit(3);
      bool written = cod.write();
      std::fflush(stdout);
      // Status 1 needs both a false result and exactly one reported error.
      std::_Exit(written ? 0 : Error::errors() == 1 ? 1 : 2);
    });
    EXPECT_EQ(result.output, row.output) << row.name;
    EXPECT_EQ(result.status, 1) << row.name;
  }
  EXPECT_FALSE(platform::pathExists("/nonexistent-folder"));
}

TEST(Write, RefusesAnImageTooLargeToNumber) {
  TempDir dir;
  WorkingDirectory inside(dir.path());
  const std::string name = "big.cod";
  RunResult result = runInChild([&] {
    // Each directory takes a block, so this image is one block over the limit. Block numbers are
    // signed 16-bit values, from 0 to 32767, which allows 32768 blocks. write() is called without
    // preWrite(), so it must do this check itself.
    Cod cod = imageOfDirectories(Cod::MaxBlocks + 1, name);
    std::_Exit(cod.write() ? 0 : 1);
  });
  EXPECT_EQ(result.output, "Error - Cod file '" + name + "' would need 32769 blocks; at most 32768 can be numbered.\n");
  EXPECT_EQ(result.status, 1);
  // The size is checked before the file is opened, so a refused image leaves nothing on disk.
  EXPECT_FALSE(platform::pathExists(dir.file(name)));
}

} // namespace
