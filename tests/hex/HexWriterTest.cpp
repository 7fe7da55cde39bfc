/*
 * Compares what the hex writer puts on disk with the exact text expected, and checks what it
 * reports when it cannot write. The cases build ranges with two small byte helpers, give Hex a
 * base name inside a temporary directory, call write and read back the files left there. Runs
 * expected to fail go through a child process, since their output and exit status are part of what
 * is compared.
 */
#include "Hex.h"

#include <gtest/gtest.h>

#include "Error.h"
#include "FileSystem.h"
#include "RunProgram.h"

#include <unistd.h>

namespace {

// Goes through a std::string with an explicit size, so a zero byte counts as data and does not end
// the range.
Data bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values)
    text += static_cast<char>(v);
  return Data(static_cast<uint32_t>(text.size()), text.data());
}

// Counts upwards from first and wraps after 0xFF, so a byte in a record shows its offset in the
// range: sequence(8, 0x10) is 10 to 17 in hex.
Data sequence(uint32_t n, int first = 0) {
  Data data(n);
  for (uint32_t i = 0; i < n; ++i)
    data.bytes()[i] = static_cast<unsigned char>(first + i);
  return data;
}

struct WriterCase {
  const char* name;
  Hex::HexFormat format;
  std::vector<HexRange> ranges;
  std::string hex; // or .hxl
  std::string hxh;
};

TEST(HexWriter, ExactRecords) {
  // The last byte of a record brings the sum of its bytes to zero modulo 256: 03 + 01 + 02 + 03 is
  // 09, hence F7. Data records also break at multiples of 16: 20 bytes from 0x0E give 2 at 0x0E,
  // 16 at 0x10 and 2 at 0x20. Ranges come out in address order, whatever their order in the
  // vector.
  const WriterCase cases[] = {
      {"no ranges, INHX8M", Hex::INHX8M, {}, ":00000001FF\n", ""},
      {"no ranges, INHX32", Hex::INHX32, {}, ":00000001FF\n", ""},
      {"three bytes, INHX8M", Hex::INHX8M, {HexRange(0, bytes({1, 2, 3}))}, ":03000000010203F7\n:00000001FF\n", ""},
      {"three bytes, INHX32", Hex::INHX32, {HexRange(0, bytes({1, 2, 3}))},
       ":020000040000FA\n:03000000010203F7\n:00000001FF\n", ""},
      {"20 bytes split at 16-byte boundaries", Hex::INHX8M, {HexRange(0x0E, sequence(20))},
       ":02000E000001EF\n:1000100002030405060708090A0B0C0D0E0F101148\n:020020001213B9\n:00000001FF\n", ""},
      {"INHX32 across a 64 KiB boundary", Hex::INHX32, {HexRange(0xFFF8, sequence(16))},
       ":020000040000FA\n:08FFF8000001020304050607E5\n:020000040001F9\n:0800000008090A0B0C0D0E0F9C\n"
       ":00000001FF\n",
       ""},
      {"touching ranges are not joined", Hex::INHX8M,
       {HexRange(0x18, sequence(8, 0x10)), HexRange(0x08, sequence(16))},
       ":080008000001020304050607D4\n:0800100008090A0B0C0D0E0F8C\n:08001800101112131415161744\n:00000001FF\n",
       ""},
      {"INHX8S pair", Hex::INHX8S, {HexRange(0, bytes({0x11, 0x22, 0x33, 0x44}))},
       ":020000001133BA\n:00000001FF\n", ":02000000224498\n:00000001FF\n"},
      {"INHX8S at the highest word address", Hex::INHX8S, {HexRange(0x1FFFE, bytes({0xAA, 0xBB}))},
       ":01FFFF00AA57\n:00000001FF\n", ":01FFFF00BB46\n:00000001FF\n"},
      // Byte address A goes to word A / 2 of the low file when A is even, of
      // the high file when A is odd: ranges of 8-bit program memory may start
      // and end inside a word, and the two files then differ in shape.
      {"INHX8S, odd start and odd length", Hex::INHX8S, {HexRange(0x101, bytes({0x11, 0x22, 0x33}))},
       ":01008100225C\n:00000001FF\n", ":0200800011333A\n:00000001FF\n"},
      {"INHX8S, odd start across a 16-word block", Hex::INHX8S, {HexRange(0x1F, bytes({0xAA, 0xBB, 0xCC, 0xDD}))},
       ":02001000BBDD56\n:00000001FF\n", ":01000F00AA46\n:01001000CC23\n:00000001FF\n"},
      {"INHX8S, one byte at an even address, one at an odd one", Hex::INHX8S,
       {HexRange(0x1FFFF, bytes({0xCC})), HexRange(0x40, bytes({0x5A}))},
       ":010020005A85\n:00000001FF\n", ":01FFFF00CC35\n:00000001FF\n"},
  };
  for (const WriterCase& c : cases) {
    // A new directory for each case keeps the files of one case from satisfying the next.
    TempDir dir;
    Hex hex;
    hex.cFileBaseName = dir.file("out");
    hex.cRanges = c.ranges;
    ASSERT_TRUE(hex.write(c.format)) << c.name;
    if (c.format == Hex::INHX8S) {
      EXPECT_EQ(readFile(dir.file("out.hxl")), c.hex) << c.name;
      EXPECT_EQ(readFile(dir.file("out.hxh")), c.hxh) << c.name;
    } else {
      EXPECT_EQ(readFile(dir.file("out.hex")), c.hex) << c.name;
    }
  }
}

// The limit applies to the last byte, not the start: 16 bytes from 0xFFF8 end at 0x10007. For
// INHX8S it counts words, so byte 0x20000 is word 0x10000, the first one out of reach.
TEST(HexWriter, FailuresLeaveNoFile) {
  const struct {
    const char* name;
    Hex::HexFormat format;
    HexRange range;
    std::string output;
    int status;
  } cases[] = {
      {"INHX8M above 64 KiB", Hex::INHX8M, HexRange(0xFFF8, sequence(16)),
       "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n"
       "Errors    : 1\n\n",
       255},
      {"INHX8S above 64 Ki words", Hex::INHX8S, HexRange(0x20000, sequence(2)),
       "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n"
       "Errors    : 1\n\n",
       255},
      {"INHX8S, a range from an odd address whose last byte is at word 0x10000", Hex::INHX8S,
       HexRange(0x1FFFF, sequence(2)),
       "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format!\n"
       "Errors    : 1\n\n",
       255},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Status 1 would mean that write returned false; the expected 255 shows that these errors end
    // the process inside write.
    RunResult result = runInChild([&] {
      Hex hex;
      hex.cFileBaseName = dir.file("out");
      hex.cRanges.push_back(c.range);
      if (!hex.write(c.format))
        std::exit(1);
    });
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_FALSE(platform::pathExists(dir.file("out.hex"))) << c.name;
    EXPECT_FALSE(platform::pathExists(dir.file("out.hxl"))) << c.name;
    EXPECT_FALSE(platform::pathExists(dir.file("out.hxh"))) << c.name;
  }
}

TEST(HexWriter, OpenAndWriteFailuresAreReported) {
  RunResult result = runInChild([] {
    Hex hex;
    hex.cFileBaseName = "/nonexistent-directory/out";
    if (!hex.write(Hex::INHX32))
      std::exit(1);
  });
  // No count of errors follows here and the status is 1, so write returned false and left the exit
  // to its caller.
  EXPECT_EQ(result.output, "Error - Could not open hex file '/nonexistent-directory/out.hex' for writing.\n");
  EXPECT_EQ(result.status, 1);

  TempDir dir;
  // A device cannot be replaced, so it is written directly: a full disk.
  ASSERT_EQ(::symlink("/dev/full", dir.file("full.hex").c_str()), 0);
  result = runInChild([&] {
    Hex hex;
    hex.cFileBaseName = dir.file("full");
    hex.cRanges.push_back(HexRange(0, sequence(4)));
    if (!hex.write(Hex::INHX32))
      std::exit(1);
  });
  EXPECT_EQ(result.output, "Error - Could not write hex file '" + dir.file("full.hex") + "'.\n");
  EXPECT_EQ(result.status, 1);
}

} // namespace
