// The shipped examples linked from outside, as a user links them: the link
// shell with its real children (linker, COD converter, HEX converter) on the
// checked-in objects, libraries and command files.
//
// The files under golden/ are the outputs of a link at the fixed test clock
// (Thu Jun 11 12:00:00 2026 UTC), checked by hand once: placements against the
// command files, patched words against the instruction encodings, the
// initialisation tables, the fill words and the HEX records. To make them
// again after a deliberate change, link each example in a copy of its folder
// with LD_PRELOAD=build/tests/support/libfixed_time.so TZ=UTC and the command
// below, and check the differences as carefully.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cod.h"
#include "Coff.h"
#include "IntelHexReader.h"
#include "LinkedExample.h"
#include "RunProgram.h"
#include "Version.h"

namespace {

using namespace examples;

const char* const kExamples[] = {"blink", "greeting", "select12", "select16"};
const char* const kOutputs[] = {".cof", ".map", ".cod", ".lst", ".hex"};

TEST(ExampleLinks, EveryOutputIsTheCheckedFile) {
  for (const char* example : kExamples) {
    LinkedExample linked(example);
    RunResult run = linked.link();
    ASSERT_EQ(run.status, 0) << example << "\n" << run.output;
    EXPECT_EQ(run.output, cleanChain()) << example;
    for (const char* extension : kOutputs) {
      ASSERT_TRUE(fs::is_regular_file(linked.path(extension))) << example << extension;
      // EXPECT_TRUE, not EXPECT_EQ: the binary files would print as noise.
      EXPECT_TRUE(linked.output(extension) == readFile(goldenFile(example, extension).string()))
          << example << extension << " differs from its golden file";
    }
  }
}

// The program memory that an executable holds: each code and ROM-data section
// with its bytes, at its byte address.
struct ProgramSection {
  std::string name;
  uint64_t byteAddress;
  std::string bytes;
};

std::vector<ProgramSection> programSections(const std::string& cofPath, uint32_t* bytesPerWord = nullptr) {
  std::unique_ptr<Coff> coff(Coff::make(cofPath));
  std::vector<ProgramSection> sections;
  if (!coff) {
    ADD_FAILURE() << "cannot read " << cofPath;
    return sections;
  }
  const uint32_t perWord = (coff->cOptHdr.rom_width_bits + 7) / 8;
  if (bytesPerWord != nullptr)
    *bytesPerWord = perWord;
  for (const auto& header : coff->cScnHdr) {
    Coff::ScnType type = Coff::getScnType(header.second);
    auto raw = coff->cRawData.find(header.first);
    if ((type != Coff::code && type != Coff::romdata) || raw == coff->cRawData.end() || raw->second.size() == 0)
      continue;
    sections.push_back({header.first, uint64_t(header.second.s_paddr) * perWord,
                        std::string(reinterpret_cast<const char*>(raw->second.bytes()), raw->second.size())});
  }
  return sections;
}

std::string hexText(uint64_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << value;
  return text.str();
}

// A reader that we did not write reads the HEX file back: every section's bytes
// at their addresses, and nothing outside the sections. srec_cat refuses a file
// that gives one address two different values.
TEST(ExampleLinks, HexFileReadsBackToTheSectionBytes) {
  if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "srec_cat is not installed";
  for (const char* example : kExamples) {
    LinkedExample linked(example);
    ASSERT_EQ(linked.link().status, 0) << example;
    std::vector<ProgramSection> sections = programSections(linked.path(".cof"));
    ASSERT_FALSE(sections.empty()) << example;
    const std::string hex = "'" + linked.path(".hex") + "' -intel";
    const std::string folder = "'" + linked.folder().string() + "/";
    std::string outside = "srec_cat " + hex;
    for (const ProgramSection& section : sections) {
      const std::string first = hexText(section.byteAddress);
      const std::string end = hexText(section.byteAddress + section.bytes.size());
      const std::string command = "srec_cat " + hex + " -crop " + first + " " + end + " -offset -" + first +
                                  " -o " + folder + "section.bin' -binary 2>/dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << example << " " << section.name;
      EXPECT_TRUE(readFile(linked.folder().string() + "/section.bin") == section.bytes)
          << example << " " << section.name;
      outside += " -exclude " + first + " " + end;
    }
    outside += " -o " + folder + "outside.hex' -intel 2>/dev/null";
    ASSERT_EQ(std::system(outside.c_str()), 0) << example;
    EXPECT_EQ(readFile(linked.folder().string() + "/outside.hex"), ":00000001FF\n") << example;
  }
}

// In every format, the HEX output of an example read back by address holds
// each byte of its code and ROM-data sections once, at its byte address, and
// nothing else; srec_info, where installed, reads every file without a warning
// (it warns of an address that a file gives out of order, or twice).
TEST(ExampleLinks, EveryHexFormatHoldsEachSectionByteOnce) {
  const bool srecInfo = std::system("command -v srec_info >/dev/null 2>&1") == 0;
  for (const char* example : kExamples) {
    for (const std::string format : {"INHX32", "INHX8M", "INHX8S"}) {
      LinkedExample linked(example);
      ASSERT_EQ(linked.link({"/a", format}).status, 0) << example << " " << format;
      std::map<uint64_t, uint8_t> expected;
      for (const ProgramSection& section : programSections(linked.path(".cof")))
        for (std::size_t i = 0; i < section.bytes.size(); ++i)
          expected[section.byteAddress + i] = uint8_t(section.bytes[i]);
      const std::vector<std::string> files =
          format == "INHX8S" ? std::vector<std::string>{".hxl", ".hxh"} : std::vector<std::string>{".hex"};
      HexMemory memory;
      for (std::size_t lane = 0; lane < files.size(); ++lane)
        EXPECT_TRUE(readIntelHex(linked.output(files[lane]), memory, files.size(), lane))
            << example << files[lane] << " " << format;
      EXPECT_EQ(memory.bytes, expected) << example << " " << format;
      EXPECT_TRUE(memory.repeated.empty()) << example << " " << format << ": an address written twice";
      for (const std::string& file : files) {
        if (!srecInfo)
          continue;
        const std::string report = linked.folder().string() + "/srec_info.txt";
        const std::string command = "srec_info '" + linked.path(file) + "' -intel >'" + report + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << example << file << " " << format;
        EXPECT_EQ(readFile(report).find("warning"), std::string::npos)
            << example << file << " " << format << ":\n" << readFile(report);
      }
    }
  }
}

// The COD file holds the executable's program memory: each section's bytes in
// the code blocks of its page, and one memory range per section, to the end
// of its last word.
TEST(ExampleLinks, CodFileHoldsTheProgramMemory) {
  for (const char* example : kExamples) {
    LinkedExample linked(example);
    ASSERT_EQ(linked.link().status, 0) << example;
    uint32_t bytesPerWord = 0;
    std::vector<ProgramSection> sections = programSections(linked.path(".cof"), &bytesPerWord);
    std::unique_ptr<Cod> cod = Cod::make(linked.path(".cod").c_str());
    ASSERT_TRUE(cod) << example;
    ASSERT_EQ(cod->cDirectory.size(), 1u) << example << ": the examples fit one 64 KB page";
    EXPECT_EQ(std::string(cod->cDirectory[0].Source, cod->cDirectory[0].SourceLen), std::string(example) + ".cod");

    std::set<std::pair<int, int>> ranges;
    for (const MemoryMap& range : cod->cMemoryMapList[0])
      ranges.insert({range.Start, range.Last});
    std::set<std::pair<int, int>> expectedRanges;
    for (const ProgramSection& section : sections) {
      const uint64_t last = section.byteAddress + section.bytes.size() - 1;
      expectedRanges.insert({int(section.byteAddress), int(last + (last + 1) % bytesPerWord)});
      for (std::size_t i = 0; i < section.bytes.size(); ++i) {
        const uint64_t address = section.byteAddress + i;
        auto block = cod->cRawDataMap[0].find(int(address / Block::Size));
        ASSERT_NE(block, cod->cRawDataMap[0].end()) << example << " " << section.name;
        ASSERT_EQ(block->second.Bytes[address % Block::Size], uint8_t(section.bytes[i]))
            << example << " " << section.name << " at byte " << hexText(address);
      }
    }
    EXPECT_EQ(ranges, expectedRanges) << example;
  }
}

bool hasRow(const std::string& listing, const std::string& row) {
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line))
    if (line.compare(0, row.size(), row) == 0 && (line.size() == row.size() || line[row.size()] == ' '))
      return true;
  return false;
}

// Rows of the listings, worked out from the command files and the instruction
// encodings: each relocated word as the linker patched it, disassembled.
TEST(ExampleLinks, ListingShowsThePatchedInstructions) {
  const struct {
    const char* example;
    const char* row; // address, word, disassembly
    const char* why;
  } cases[] = {
      // blink, 14-bit words: main in page 1 (0x800), the library in page 3
      // (0x1800: delay.o first, imported for the smallest undefined name,
      // then led.o at 0x180a), flash.o after .cinit at 0x1823; _stack at
      // 0x120 (bank 2), flashes 0x130, led_state 0x131, rounds 0x1a0
      // (bank 3), the records of flash and delay from 0x1a1 on.
      {"blink", "000000   3008     MOVLW     0x8", "W := high byte of main (0x800)"},
      {"blink", "000002   2800     GOTO      0x0", "GOTO keeps the low 11 bits of main"},
      {"blink", "000800   3020     MOVLW     0x20", "low byte of _stack"},
      {"blink", "000802   1783     BSF       0x3,0x7", "the indirect bank bit for the bank of _stack"},
      {"blink", "000803   158a     BSF       0xa,0x3", "page bits of led_init: page 3"},
      {"blink", "000804   160a     BSF       0xa,0x4", "page bits of led_init: page 3"},
      {"blink", "000805   200a     CALL      0xa", "led_init at 0x180a, into the library"},
      {"blink", "000806   1283     BCF       0x3,0x5", "bank bits of flashes: bank 2"},
      {"blink", "000807   1703     BSF       0x3,0x6", "bank bits of flashes: bank 2"},
      {"blink", "000808   0830     MOVF      0x30,0x0", "flashes at 0x130"},
      {"blink", "00080e   0aa0     INCF      0x20,0x1", "rounds at 0x1a0"},
      {"blink", "000810   120a     BCF       0xa,0x4", "page bits of again: page 1"},
      {"blink", "001825   00a1     MOVWF     0x21", "left in the record of flash, 0x1a1"},
      {"blink", "00182b   2000     CALL      0x0", "delay at 0x1800"},
      {"blink", "001803   00a2     MOVWF     0x22", "outer in the record of delay, after flash's"},
      {"blink", "001810   01b1     CLRF      0x31", "led_state at 0x131"},
      // greeting, byte addresses: .cinit at 0x18, main at 0x26, port.o, text.o
      // and wait.o after it; greeting ("Hello") at 0x83; left in the access
      // bank at 0, limit 0x60, rounds 0x100, _stack 0x200; the records of
      // port_init and wait share 0x300, send_text's char is at 0x301.
      {"greeting", "000000   ef13     GOTO      0x26", "main, counted in words"},
      {"greeting", "000026   ee12     LFSR      0x1,0x200", "pointer 1 := _stack"},
      {"greeting", "00002a   ec2c     CALL      0x58,0x0", "port_init, into the library"},
      {"greeting", "00002e   0101     MOVLB     0x1", "the bank of rounds"},
      {"greeting", "000030   6b00     CLRF      0x0,0x1", "rounds, banked"},
      {"greeting", "000032   c060     MOVFF     0x60,0x0", "limit to left"},
      {"greeting", "000034   f000", "the second word of MOVFF: left"},
      {"greeting", "00003e   0e83     MOVLW     0x83", "low byte of greeting"},
      {"greeting", "000046   0600     DECF      0x0,0x1,0x0", "left, through the access bank"},
      {"greeting", "000048   e1f6     BNZ       0x36", "back to burst"},
      {"greeting", "00004e   d801     RCALL     0x52", "the static pause"},
      {"greeting", "000050   d7f0     BRA       0x32", "back to again"},
      {"greeting", "00005c   c300     MOVFF     0x300,0xf93", "mask in the record of port_init"},
      {"greeting", "000066   cff5     MOVFF     0xff5,0x301", "char in the record of send_text"},
      {"greeting", "00006c   e004     BZ        0x76", "forward to done"},
      {"greeting", "000070   ec3c     CALL      0x78,0x0", "wait, into the library"},
      {"greeting", "00007e   d7fe     BRA       0x7c", "back to loop"},
      // select12, 12-bit words of a model of 4 pages: main at 0 (page 0),
      // bump at 0x600 (page 3), count at 0x68 (bank 3). Each selection is
      // two bit words, BCF or BSF by the bits of the page or bank number.
      {"select12", "000000   05a3     BSF       0x3,0x5", "page bit 0 of bump: page 3"},
      {"select12", "000001   05c3     BSF       0x3,0x6", "page bit 1 of bump: page 3"},
      {"select12", "000003   04a3     BCF       0x3,0x5", "page bit 0 of again: page 0"},
      {"select12", "000004   04c3     BCF       0x3,0x6", "page bit 1 of again: page 0"},
      {"select12", "000600   05a4     BSF       0x4,0x5", "bank bit 0 of count: bank 3"},
      {"select12", "000601   05c4     BSF       0x4,0x6", "bank bit 1 of count: bank 3"},
      {"select12", "000602   02a8     INCF      0x8,0x1", "count, the low 5 bits of 0x68"},
      // select16, 16-bit words: main at 0 (page 0), bump at 0x2000 (page 1),
      // count at 0x320 (bank 3, a general-purpose register), port at 0x410
      // (bank 4, below the bank's first general-purpose register 0x20).
      {"select16", "000000   b020     MOVLW     0x20", "high byte of bump"},
      {"select16", "000001   0103     MOVWF     0x3", "the second word of the page selection"},
      {"select16", "000003   b000     MOVLW     0x0", "high byte of again"},
      {"select16", "002000   ba30     MOVLR     0x3", "BANKSEL of count: MOVLR"},
      {"select16", "002002   b804     MOVLB     0x4", "BANKSEL of port: MOVLB"},
      {"select16", "002004   ba30     MOVLR     0x3", "the bank field of a MOVLR"},
      {"select16", "002006   b804     MOVLB     0x4", "the bank field of a MOVLB"},
  };
  std::map<std::string, std::string> listings;
  for (const char* example : kExamples) {
    LinkedExample linked(example);
    ASSERT_EQ(linked.link().status, 0) << example;
    listings[example] = linked.output(".lst");
  }
  for (const auto& c : cases)
    EXPECT_TRUE(hasRow(listings[c.example], c.row)) << c.example << ": no row '" << c.row << "' (" << c.why << ")";
}

// A link that fails ends the chain with the linker's status: the converters do
// not run, and the outputs of an earlier link stay as they were, with no
// temporary file left beside them.
TEST(ExampleLinks, FailingLinkStopsTheChain) {
  const struct {
    const char* name;
    std::string from, to; // an edit of blink.lkr
    Arguments extra;
    std::string error;
  } cases[] = {
      {"library left out", "FILES main.o flash.o leds.lib", "FILES main.o flash.o", {},
       "Error - could not find definition of symbol 'led_init' in file './main.o'.\n"},
      {"page too small for its section", "START=0x1800 END=0x1FFF", "START=0x1800 END=0x1801", {},
       "Error - section '.code_lib' has a memory 'page3' which can not fit the section. "
       "Section '.code_lib' length=0x00000036.\n"},
      {"object missing", "", "", {"missing.o"}, "Error - could not find file 'missing.o'.\n"},
  };
  for (const auto& c : cases) {
    LinkedExample linked("blink");
    std::string commands = readFile(linked.path(".lkr"));
    if (!c.from.empty()) {
      ASSERT_NE(commands.find(c.from), std::string::npos) << c.name;
      commands.replace(commands.find(c.from), c.from.size(), c.to);
      writeFile(linked.path(".lkr"), commands);
    }
    for (const char* extension : {".cof", ".cod", ".lst", ".hex"})
      writeFile(linked.path(extension), std::string("earlier ") + extension);
    const std::set<std::string> before = filesIn(linked.folder());

    RunResult run = linked.link(c.extra);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.output, std::string(Version::linker()) + "\n" + Version::notice() + "\n" + c.error +
                              "Errors    : 1\n\n")
        << c.name;
    for (const char* extension : {".cof", ".cod", ".lst", ".hex"})
      EXPECT_EQ(linked.output(extension), std::string("earlier ") + extension) << c.name;
    std::set<std::string> after = filesIn(linked.folder());
    after.erase("blink.map"); // the error map, where the link got far enough to write one
    EXPECT_EQ(after, before) << c.name;
  }
}

// A mistyped absolute path is a missing file, never the switch of its second
// letter (/s would strip, /d drop the listing, /h show the help screen, /m
// take the rest as the map's name): the link fails as for any file argument,
// and writes nothing. The link shell reads the command line as the linker does
// and stops with it. What none of the rules makes a file stays a switch.
TEST(ExampleLinks, MistypedAbsolutePathsFailAsFiles) {
  const struct {
    std::string argument;
    std::string error;
  } cases[] = {
      {"/srv/fw/extra.o", "could not find file '/srv/fw/extra.o'."},
      {"/data/fw/x.o", "could not find file '/data/fw/x.o'."},
      {"/mnt/fw/x.O", "could not find file '/mnt/fw/x.O'."},
      {"/lib/fw/extra.lib", "could not find file '/lib/fw/extra.lib'."},
      {"/home/u/fw/blink.lkr", "Could not find linker command file '/home/u/fw/blink.lkr'."},
      {"/opt/fw/blink.lkr", "Could not find linker command file '/opt/fw/blink.lkr'."},
      {"/data/fw/x", "unrecognized input: /data/fw/x"},
      {"/var/fw/notes", "unrecognized input: /var/fw/notes"},
      {"/Quiet/x", "unrecognized input: /Quiet/x"},
      {"/?/x", "unrecognized input: /?/x"},
      {"/tmp/foo", "unrecognized input: /tmp/foo"},
      {"/opt/fw/main", "unrecognized input: /opt/fw/main"},
      {"/lib/fw/extra.a", "unrecognized input: /lib/fw/extra.a"},
      {"/mnt/fw/x", "unrecognized input: /mnt/fw/x"},
      {"/xfw-nowhere/foo", "unknown switch: /xfw-nowhere/foo"},
  };
  const std::string banner = std::string(Version::linker()) + "\n" + Version::notice() + "\n";
  for (const auto& c : cases)
    for (const char* program : {"_ostrel", "ostrel"}) {
      SCOPED_TRACE(std::string(program) + " " + c.argument);
      LinkedExample linked("blink");
      writeFile(linked.path(".cof"), "an earlier executable");
      const std::set<std::string> before = filesIn(linked.folder());
      RunResult run = runProgram(program, {"blink.lkr", c.argument, "/o", "blink.cof", "/m", "blink.map"},
                                 linked.folder().string());
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.output, banner + "Error - " + c.error + "\nErrors    : 1\n\n");
      EXPECT_EQ(linked.output(".cof"), "an earlier executable");
      EXPECT_EQ(filesIn(linked.folder()), before);
    }
}

// Run from another directory, with the objects, library and command file in a
// directory whose name has a blank and the outputs going to one too; the
// sources lie in the working directory, where the listing looks for them.
TEST(ExampleLinks, PathsWithDirectoriesAndBlanks) {
  for (const char* example : kExamples) {
    const std::string name = example;
    TempDir root;
    const fs::path objects = fs::path(root.path()) / "example objects";
    const fs::path work = fs::path(root.path()) / "work dir";
    fs::create_directories(work / "out dir");
    fs::create_directory(objects);
    for (const auto& entry : fs::directory_iterator(examplesDirectory() / name))
      fs::copy(entry.path(), (entry.path().extension() == ".src" ? work : objects) / entry.path().filename());

    RunResult run = runProgramAtFixedTime("ostrel",
                                          {"../example objects/" + name + ".lkr", "/l", "../example objects", "/m",
                                           "out dir/" + name + ".map", "/o", "out dir/" + name + ".cof"},
                                          work.string());
    ASSERT_EQ(run.status, 0) << name << "\n" << run.output;
    EXPECT_EQ(run.output, cleanChain()) << name;
    // Nothing but the COD file's own name depends on where the files are.
    for (const char* extension : {".cof", ".map", ".lst", ".hex"})
      EXPECT_TRUE(readFile((work / "out dir" / (name + extension)).string()) ==
                  readFile(goldenFile(name, extension).string()))
          << name << extension;
    std::unique_ptr<Cod> cod = Cod::make((work / "out dir" / (name + ".cod")).string().c_str());
    ASSERT_TRUE(cod) << name;
    EXPECT_EQ(std::string(cod->cDirectory[0].Source, cod->cDirectory[0].SourceLen), "out dir/" + name + ".cod");
    std::set<std::string> sources = {"out dir"};
    for (const auto& entry : fs::directory_iterator(examplesDirectory() / name))
      if (entry.path().extension() == ".src")
        sources.insert(entry.path().filename().string());
    EXPECT_EQ(filesIn(work), sources)
        << name << ": every output goes to the output directory";
  }
}

} // namespace
