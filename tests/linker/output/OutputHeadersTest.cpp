/*
 * Checks the headers that the linker builds for the executable: section headers, file header,
 * optional header, and the string table entries for long section names. PlacedLink stands in for
 * the earlier link steps by adding one input, defining the regions and placing every section by
 * hand, then runs the header steps in their order; two tests inspect its result. The remaining
 * tests set up a bare Linker with just the state that a single step needs.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

// These bits give the section's kind; those in the next declaration are attributes combined with a
// kind.
const uint32_t kCode = 0x20, kData = 0x40, kBss = 0x80, kRom = 0x100, kActRec = 0x10000;
const uint32_t kAbs = 0x1000, kShared = 0x2000, kOverlay = 0x4000, kAccess = 0x8000;

// Takes all eight bytes by explicit length, since a name of eight characters has no terminator and
// a long name's field begins with zero bytes.
std::string nameField(const scnhdr& hdr) { return std::string(hdr._s_name, 8); }

// A link placed by hand with sections of each kind; the merged string table
// already holds the one long input name, as the string-table merge leaves it.
struct PlacedLink {
  // Failures are recorded with EXPECT because the ASSERT macros return from the function, which a
  // constructor does not allow. The tests therefore go on with whatever was built.
  PlacedLink(bool stack, bool strip) {
    CoffBuilder input;
    // Magic, version stamp, processor, program width and data width; the distinct values let the
    // tests tell which field went where.
    input.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 3, kCore14Code, 14, 8);
    input.addSection({"code", kCode | kAbs, "\x01\x02"});
    input.addSection({"longdata", kData, "\x03"});
    input.addSection({"d", kData | kShared, "\x04"});
    input.addSection({"ov", kBss | kOverlay | kAccess, "", 2});
    input.addSection({"rec", kActRec, "", 1});
    input.addSection({"rom", kRom, "\x05\x06"});
    input.addSection({"a_long_name", kCode, "\x07\x08"});
    addInput(linker, input, "in.o");
    linker.cCodePage.push_back(codePage("page", 0, 0x7FF));
    linker.cDataBanks.push_back(dataBank("gpr", 0x20, 0x7F));
    // Has to be set before the sections are numbered below, because .stack gets a number and a
    // header only when a stack is asked for.
    linker.cStackDescSet = stack;
    linker.cStackDesc = StackDesc(8, "");
    linker.cStrip = strip;
    linker.cOutputFile = "out.cof";
    std::string err;
    EXPECT_TRUE(linker.verifyProcessor(err)) << err;
    EXPECT_TRUE(linker.buildSectionAttribs(err)) << err;
    // Offsets count from the start of the table, whose first 4 bytes hold its length. This name
    // takes 11 characters and a zero byte, so the next one goes to 4 + 12 = 16.
    linker.cOutput.cStrTbl = {{4, "a_long_name"}};
    Memory& page = regionNamed(linker, "page");
    Memory& gpr = regionNamed(linker, "gpr");
    placeSection(linker, page, "code", 0x10, 2);
    placeSection(linker, page, "rom", 0x20, 2);
    placeSection(linker, page, "a_long_name", 0x30, 2);
    // The link itself creates the images and .cinit, so they appear in no input but still need a
    // place for their headers' start address. Each image has 2 bytes for 1 byte of data, as a
    // Core14 image spends a whole program word on every byte.
    placeSection(linker, page, "longdata_i", 0x40, 2);
    placeSection(linker, page, "d_i", 0x41, 2);
    placeSection(linker, page, ".cinit", 0x42, 4);
    placeSection(linker, gpr, "longdata", 0x21, 1);
    placeSection(linker, gpr, "d", 0x22, 1);
    placeSection(linker, gpr, "ov", 0x23, 2);
    placeSection(linker, gpr, "rec", 0x25, 1);
    if (stack)
      placeSection(linker, gpr, ".stack", 0x70, 8);
    // The order matters: addInitScnNames enters the long image names in the string table before
    // buildOutputScnHdrs needs their offsets. The first step that fails skips the rest and leaves
    // its message in err.
    EXPECT_TRUE(linker.buildOutputScnNum(err) && linker.addInitScnNames(err) && linker.buildOutputScnHdrs(err) &&
                linker.buildOutputHdrs(err));
    EXPECT_EQ(err, "");
  }
  Linker linker;
};

TEST(OutputHeaders, SectionHeadersCarryNameStartAndMergedFlags) {
  PlacedLink link(true, false);
  Coff& out = link.linker.cOutput;
  // Long image names follow the merged strings, in the order of their data sections' names.
  EXPECT_EQ(out.cStrTbl, (std::map<int, std::string>{{4, "a_long_name"}, {16, "longdata_i"}}));

  struct Row {
    const char* name;
    std::string nameBytes;
    uint32_t paddr;
    uint32_t flags;
  };
  // Names of up to eight characters stand in the field itself, padded with zeros. Longer ones have
  // four zero bytes and then the table offset, low byte first: \x10 is 16 for longdata_i, \x04 is
  // 4 for a_long_name. The absolute, shared and access attributes survive into the output, whereas
  // ov loses its overlay bit; images and .cinit are plain ROM data.
  const std::vector<Row> rows = {
      {"code", std::string("code\0\0\0\0", 8), 0x10, kCode | kAbs},
      {"longdata", "longdata", 0x21, kData},
      {"longdata_i", std::string("\0\0\0\0\x10\0\0\0", 8), 0x40, kRom},
      {"d", std::string("d\0\0\0\0\0\0\0", 8), 0x22, kData | kShared},
      {"d_i", std::string("d_i\0\0\0\0\0", 8), 0x41, kRom},
      {"ov", std::string("ov\0\0\0\0\0\0", 8), 0x23, kBss | kAccess},
      {"rec", std::string("rec\0\0\0\0\0", 8), 0x25, kActRec},
      {"rom", std::string("rom\0\0\0\0\0", 8), 0x20, kRom},
      {"a_long_name", std::string("\0\0\0\0\x04\0\0\0", 8), 0x30, kCode},
      {".cinit", std::string(".cinit\0\0", 8), 0x42, kRom},
      {".stack", std::string(".stack\0\0", 8), 0x70, kBss},
  };
  // Seven input sections, two images, .cinit and .stack make 11; comparing the sizes catches a
  // header that no row names.
  EXPECT_EQ(out.cScnHdr.size(), rows.size());
  for (const Row& row : rows) {
    const scnhdr& hdr = out.cScnHdr.at(row.name);
    EXPECT_EQ(nameField(hdr), row.nameBytes) << row.name;
    EXPECT_EQ(uint32_t(hdr.s_paddr), row.paddr) << row.name;
    EXPECT_EQ(uint32_t(hdr.s_vaddr), 0u) << row.name;
    EXPECT_EQ(uint32_t(hdr.s_flags), row.flags) << row.name;
    // One sum covers six unsigned fields, so a nonzero value in one of them shows up here.
    EXPECT_EQ(uint32_t(hdr.s_size) + hdr.s_scnptr + hdr.s_relptr + hdr.s_lnnoptr + hdr.s_nreloc + hdr.s_nlnno, 0u)
        << row.name << ": the layout fills these";
  }
}

TEST(OutputHeaders, FileAndOptionalHeadersWithAndWithoutStrip) {
  for (bool strip : {false, true}) {
    PlacedLink link(false, strip);
    Coff& out = link.linker.cOutput;
    EXPECT_EQ(out.cScnHdr.count(".stack"), 0u);
    EXPECT_EQ(uint16_t(out.cFileHdr.f_magic), 0x1234);
    // Two fields of 2 bytes and three of 4 bytes make up the 16 bytes of the optional header.
    EXPECT_EQ(uint16_t(out.cFileHdr.f_opthdr), 16);
    // Stripping adds the bits 0x0084 to the 0x0002 that is set either way.
    EXPECT_EQ(uint16_t(out.cFileHdr.f_flags), strip ? 0x0086 : 0x0002);
    EXPECT_EQ(uint16_t(out.cOptHdr.magic), 0x5678);
    EXPECT_EQ(uint16_t(out.cOptHdr.vstamp), 3);
    EXPECT_EQ(uint32_t(out.cOptHdr.proc_type), kCore14Code);
    EXPECT_EQ(uint32_t(out.cOptHdr.rom_width_bits), 14u);
    EXPECT_EQ(uint32_t(out.cOptHdr.ram_width_bits), 8u);
    EXPECT_EQ(out.cFileName, "out.cof");
  }
}

// The processor of the link, not the code that a generic first input carries.
TEST(OutputHeaders, ProcessorIsTheLinksEvenAfterAGenericFirstInput) {
  Linker linker;
  CoffBuilder generic;
  generic.flags = F_GENERIC;
  generic.optionalHeader = CoffBuilder::OptionalHeader(0x1111, 7, 0x0101, 14, 8);
  CoffBuilder specific;
  specific.optionalHeader = CoffBuilder::OptionalHeader(0x2222, 9, kCore14Code, 14, 8);
  addInput(linker, generic, "generic.o");
  addInput(linker, specific, "specific.o");
  std::string err;
  // Settles the link's processor, which buildOutputHdrs then writes, so it has to run first.
  ASSERT_TRUE(linker.verifyProcessor(err)) << err;
  ASSERT_TRUE(linker.buildOutputHdrs(err));
  EXPECT_EQ(uint32_t(linker.cOutput.cOptHdr.proc_type), kCore14Code);
  // Unlike the processor, magic and version stamp still come from the first input, generic or not:
  // 0x1111 and 7, not 0x2222 and 9.
  EXPECT_EQ(uint16_t(linker.cOutput.cOptHdr.magic), 0x1111);
  EXPECT_EQ(uint16_t(linker.cOutput.cOptHdr.vstamp), 7);
}

TEST(OutputHeaders, ImageNamesOfNineCharactersAndMoreGoToTheStringTable) {
  struct Case {
    const char* data;
    std::map<int, std::string> table;
  };
  // The suffix "_i" adds two characters, so a data name of 7 is the shortest whose image no longer
  // fits into the eight bytes of the header.
  const std::vector<Case> cases = {
      {"abc", {}},
      {"abcdef", {}},                        // "abcdef_i": exactly 8, inline
      {"abcdefg", {{4, "abcdefg_i"}}},       // 9
      {"abcdefgh", {{4, "abcdefgh_i"}}},
  };
  for (const Case& c : cases) {
    Linker linker;
    linker.cScnType[c.data] = Coff::idata;
    linker.cScnType[std::string(c.data) + "_i"] = Coff::romdata;
    // Longer than eight characters too, but neither initialised data nor an image, so this step
    // must not add it.
    linker.cScnType["zz_code_long"] = Coff::code;
    std::string err;
    ASSERT_TRUE(linker.addInitScnNames(err));
    EXPECT_EQ(linker.cOutput.cStrTbl, c.table) << c.data;
  }
}

TEST(OutputHeaders, BytesPerLocation) {
  struct Case {
    uint32_t processor;
    uint16_t rom;
  };
  // Words of 12, 14 and 16 bits each take two bytes in the file, while Core16E addresses program
  // memory by the byte. Data memory has one byte a location on all four.
  for (const Case& c : {Case{kCore12Code, 2}, Case{kCore14Code, 2}, Case{kCore16Code, 2}, Case{kCore16ECode, 1}}) {
    Linker linker;
    CoffBuilder input;
    input.optionalHeader.procType = c.processor;
    addInput(linker, input, "in.o");
    std::string err;
    ASSERT_TRUE(linker.verifyProcessor(err)) << err;
    EXPECT_EQ(linker.bytesPerLocation(rom), c.rom) << std::hex << c.processor;
    EXPECT_EQ(linker.bytesPerLocation(ram), 1) << std::hex << c.processor;
  }
}

} // namespace
