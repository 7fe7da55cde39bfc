// Placement through whole links: objects and a command file go through
// _ostrel, and the addresses are read back from the executable's section
// headers. Each expected address is worked out by hand from the order of the
// placement phases and best fit over the holes.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LinkerFixture.h"
#include "Version.h"

namespace {

// One input section, its contents zero unless given.
struct Part {
  Part(std::string name, uint32_t flags, uint32_t size, uint32_t paddr = 0, std::string contents = std::string())
      : name(std::move(name)), flags(flags), size(size), paddr(paddr), contents(std::move(contents)) {}
  std::string name;
  uint32_t flags;
  uint32_t size;
  uint32_t paddr;
  std::string contents;
};

CoffBuilder objectOf(uint32_t processor, const std::vector<Part>& parts) {
  CoffBuilder object = objectFor(processor);
  for (const Part& part : parts) {
    CoffBuilder::Section section = part.contents.empty() ? sectionOfSize(part.name, part.flags, part.size, part.paddr)
                                                         : CoffBuilder::Section(part.name, part.flags, part.contents);
    section.paddr = part.paddr;
    object.addSection(section);
  }
  return object;
}

struct Placement {
  const char* what;
  uint32_t processor;
  std::vector<std::vector<Part>> objects; // a.o, b.o, ... in this order on the command line
  std::string commands;
  std::map<std::string, uint32_t> starts; // section to s_paddr in the executable
  std::map<std::string, std::string> contents = {}; // section to its bytes in the executable
};

std::map<std::string, uint32_t> startsIn(const Coff& coff) {
  std::map<std::string, uint32_t> starts;
  for (const auto& hdr : coff.cScnHdr)
    starts[hdr.first] = hdr.second.s_paddr;
  return starts;
}

// Links the objects with the command file; the executable, or null with a
// test failure when the link fails.
std::unique_ptr<Coff> linkObjects(const LinkDirectory& dir, const std::vector<CoffBuilder>& objects,
                                  const std::string& commands) {
  std::vector<std::string> arguments{"/q", "link.lkr"};
  for (std::size_t k = 0; k < objects.size(); ++k) {
    std::string name = std::string(1, static_cast<char>('a' + k)) + ".o";
    dir.writeObject(name, objects[k]);
    arguments.push_back(name);
  }
  dir.write("link.lkr", commands);
  RunResult run = dir.link(arguments);
  if (run.status != 0) {
    ADD_FAILURE() << "the link failed with status " << run.status << ": " << run.output;
    return nullptr;
  }
  return dir.readExecutable("a.out");
}

const uint32_t kCode = STYP_TEXT, kIdata = STYP_DATA, kUdata = STYP_BSS, kRom = STYP_ROMDATA;

TEST(PlacementLink, SectionsTakeTheirPlacesPhaseByPhase) {
  const Placement cases[] = {
      // Absolute first; the stack of RAM= next; then the SECTION directives in
      // their order (gamma before alpha); .cinit (one idata section: 2 + 6
      // bytes, doubled, 8 words); the rest by name, images by their own name
      // (beta, gamma_i, zeta, whatever the input order).
      {"the order of the phases",
       kCore14Code,
       {{{"zeta", kCode, 8}, {"beta", kCode, 8}, {"abs1", kCode | STYP_ABSOLUTE, 4, 0x00}},
        {{"gamma", kIdata, 3}, {"alpha", kUdata, 5}}},
       "CODEPAGE NAME=page START=0 END=0xFF\n"
       "DATABANK NAME=bank START=0x20 END=0x7F\n"
       "SECTION NAME=gamma RAM=bank\n"
       "SECTION NAME=alpha RAM=bank\n"
       "STACK SIZE=0x10 RAM=bank\n",
       {{"abs1", 0x00},
        {".cinit", 0x02},
        {"beta", 0x0A},
        {"gamma_i", 0x0E},
        {"zeta", 0x11},
        {".stack", 0x20},
        {"gamma", 0x30},
        {"alpha", 0x33}}},
      // Each section goes to the region whose largest hole is the smallest
      // that holds it, regions of equal holes in command-file order:
      // a (20) to gpr0, b (70) to gpr1, c (10) to what b left of gpr1,
      // d (16) exactly fills gpr2.
      {"best fit across regions",
       kCore14Code,
       {{{"a", kUdata, 20}, {"b", kUdata, 70}, {"c", kUdata, 10}, {"d", kUdata, 16}}},
       "CODEPAGE NAME=page START=0 END=0x7FF\n"
       "DATABANK NAME=gpr0 START=0x20 END=0x6F\n"
       "DATABANK NAME=gpr1 START=0xA0 END=0xEF\n"
       "DATABANK NAME=gpr2 START=0x120 END=0x12F\n",
       {{"a", 0x20}, {"b", 0xA0}, {"c", 0xE6}, {"d", 0x120}}},
      // Protected regions take absolute sections and those that a directive
      // sends there; best fit never uses them, though "vectors" has the
      // smaller hole. "abs" at 4 leaves 0-3 and 5-7; "pinned" (2 words) fits
      // the smaller 5-7.
      {"protected regions",
       kCore14Code,
       {{{"small", kCode, 4}, {"pinned", kCode, 4}, {"abs", kCode | STYP_ABSOLUTE, 2, 0x04}}},
       "CODEPAGE NAME=vectors START=0 END=7 PROTECTED\n"
       "CODEPAGE NAME=page0 START=8 END=0xFF\n"
       "SECTION NAME=pinned ROM=vectors\n",
       {{"abs", 0x04}, {"pinned", 0x05}, {".cinit", 0x08}, {"small", 0x0A}}},
      // Shared data goes to the SHAREBANKs: a directive finds the first of two
      // of one name; "common" then fits what is left of it, "common2" only the
      // second copy.
      {"share banks of one name",
       kCore14Code,
       {{{"common", kUdata | STYP_SHARED, 4}, {"common2", kUdata | STYP_SHARED, 14},
         {"pinned", kUdata | STYP_SHARED, 2}, {"plain", kUdata, 2}}},
       "CODEPAGE NAME=page START=0 END=0x7FF\n"
       "DATABANK NAME=gpr0 START=0x20 END=0x6F\n"
       "SHAREBANK NAME=shr START=0x70 END=0x7F\n"
       "SHAREBANK NAME=shr START=0xF0 END=0xFF\n"
       "SECTION NAME=pinned RAM=shr\n",
       {{"pinned", 0x70}, {"common", 0x72}, {"common2", 0xF0}, {"plain", 0x20}}},
      // Access data goes to the ACCESSBANK; a stack without RAM= only ever to
      // a DATABANK, after the directives and before the rest.
      {"access bank and a stack without RAM=",
       kCore16ECode,
       {{{"fast", kUdata | STYP_ACCESS, 4}, {"slow", kUdata, 4}}},
       "CODEPAGE NAME=page START=0 END=0x7FF\n"
       "ACCESSBANK NAME=accessram START=0 END=0x5F\n"
       "DATABANK NAME=gpr0 START=0x60 END=0xFF\n"
       "STACK SIZE=0x10\n",
       {{"fast", 0x00}, {".stack", 0x60}, {"slow", 0x70}}},
      // A stack whose RAM= names the ACCESSBANK is placed there first.
      {"stack in the access bank",
       kCore16ECode,
       {{{"fast", kUdata | STYP_ACCESS, 4}, {"slow", kUdata, 4}}},
       "CODEPAGE NAME=page START=0 END=0x7FF\n"
       "ACCESSBANK NAME=accessram START=0 END=0x5F\n"
       "DATABANK NAME=gpr0 START=0x60 END=0xFF\n"
       "STACK SIZE=8 RAM=accessram\n",
       {{".stack", 0x00}, {"fast", 0x08}, {"slow", 0x60}}},
      // Directives for .cinit and for an image move them to their page: the
      // table before every directive section, the image in its directive's
      // turn, the data section itself by best fit. Two data sections, one of
      // size 0: 2 + 2 * 6 bytes reserved, doubled, 14 words; the table holds
      // only d1's entry. Then by name: code to page1, whose largest hole is
      // now the smaller; d0 and its image take no room.
      {".cinit and images by directive",
       kCore14Code,
       {{{"d1", kIdata, 2, 0, "\x01\x02"}, {"d0", kIdata, 0}, {"code", kCode, 6}}, {{"d1", kIdata, 1, 0, "\x03"}}},
       "CODEPAGE NAME=page0 START=0 END=0x7FF\n"
       "CODEPAGE NAME=page1 START=0x800 END=0xFFF\n"
       "DATABANK NAME=gpr0 START=0x20 END=0x6F\n"
       "SECTION NAME=d1_i ROM=page1\n"
       "SECTION NAME=.cinit ROM=page1\n",
       {{".cinit", 0x800}, {"d1_i", 0x80E}, {"code", 0x811}, {"d0_i", 0x814}, {"d0", 0x20}, {"d1", 0x20}},
       {{".cinit", programWords({0x3401, 0x3400, 0x340E, 0x3408, 0x3420, 0x3400, 0x3403, 0x3400})},
        {"d1_i", programWords({0x3401, 0x3402, 0x3403})},
        {"d0_i", ""}}},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.what);
    LinkDirectory dir;
    std::vector<CoffBuilder> objects;
    for (const std::vector<Part>& parts : c.objects)
      objects.push_back(objectOf(c.processor, parts));
    std::unique_ptr<Coff> coff = linkObjects(dir, objects, c.commands);
    if (!coff)
      continue;
    std::map<std::string, uint32_t> starts = startsIn(*coff);
    for (const auto& expected : c.starts) {
      ASSERT_EQ(starts.count(expected.first), 1u) << expected.first;
      EXPECT_EQ(starts[expected.first], expected.second) << expected.first;
    }
    for (const auto& expected : c.contents)
      EXPECT_EQ(sectionBytes(*coff, expected.first), expected.second) << expected.first;
  }
}

// In program memory of two-byte locations every part but the last takes whole
// locations: the pad byte after an odd part is zero, and the next part, its
// symbols, line numbers and relocations start one location on.
//   .cinit  no initialised data: the count, 2 bytes as 2 RETLWs, at 0x000
//   .code   a.o 3 bytes + pad, b.o 3 bytes + pad, c.o 2 bytes: 10 bytes,
//           5 words at 0x002; the parts at 0x002, 0x004 and 0x006
//   tab     a.o 1 byte + pad, b.o 1 byte: 3 bytes, 2 words at 0x007
TEST(PlacementLink, OddPartsInTwoByteLocations) {
  CoffBuilder a = objectFor(kCore14Code);
  CoffBuilder::Section code(".code", kCode, std::string("\x00\x20\x7F", 3)); // CALL target, then a byte
  code.relocs = {{0, 1, 0, RELOCT_CALL}};
  a.addSection(code);
  a.addSection({"tab", kRom, "\x11"});
  a.addSymbol({"fa", 0, 1, 0x20, C_EXT});
  a.addSymbol({"target", 0, 0, 0x20, C_EXT});
  CoffBuilder b = objectFor(kCore14Code);
  CoffBuilder::Section more(".code", kCode, std::string("\x08\x00\x55", 3)); // RETURN, then a byte
  more.lines = {{0, 7, 1, 0, 0}};
  b.addSection(more);
  b.addSection({"tab", kRom, "\x22"});
  b.addSymbol({"lb", 1, 1, 0, C_STAT});
  b.addSymbol({"tb", 0, 2, 0, C_STAT});
  CoffBuilder c = objectFor(kCore14Code);
  c.addSection({".code", kCode, programWords({0x3000})});
  c.addSymbol({"target", 0, 1, 0x20, C_EXT});

  LinkDirectory dir;
  std::unique_ptr<Coff> coff = linkObjects(dir, {a, b, c},
                                           "CODEPAGE NAME=page START=0 END=0x7FF\n"
                                           "DATABANK NAME=gpr0 START=0x20 END=0x6F\n");
  ASSERT_NE(coff, nullptr);
  EXPECT_EQ(startsIn(*coff), (std::map<std::string, uint32_t>{{".cinit", 0x000}, {".code", 0x002}, {"tab", 0x007}}));
  EXPECT_EQ(sectionBytes(*coff, ".code"), std::string("\x06\x20\x7F\x00\x08\x00\x55\x00\x00\x30", 10));
  EXPECT_EQ(sectionBytes(*coff, "tab"), std::string("\x11\x00\x22", 3));
  // fa, target (a reference), lb, tb, target.
  ASSERT_EQ(coff->cSymTbl.size(), 5u);
  EXPECT_EQ(uint32_t(coff->cSymTbl[0].n_value), 0x002u);
  EXPECT_EQ(uint32_t(coff->cSymTbl[1].n_value), 0x006u);
  EXPECT_EQ(uint32_t(coff->cSymTbl[2].n_value), 0x005u);
  EXPECT_EQ(uint32_t(coff->cSymTbl[3].n_value), 0x008u);
  EXPECT_EQ(uint32_t(coff->cSymTbl[4].n_value), 0x006u);
  ASSERT_EQ(coff->cLineInfo[".code"].size(), 1u);
  EXPECT_EQ(uint32_t(coff->cLineInfo[".code"].front().l_paddr), 0x005u);
}

// Activation records of functions that are never active together share
// bytes; a record goes after every record it shares a byte with whose
// function reaches its own or is reached by it. Records are taken from the
// greatest name down into bundles, each in the largest hole of the last
// unprotected DATABANK that has one.
TEST(PlacementLink, OverlaidActivationRecords) {
  const std::string banks = "DATABANK NAME=gpr0 START=0x20 END=0x6F\n"
                            "DATABANK NAME=gpr1 START=0xA0 END=0xEF PROTECTED\n";
  const struct {
    const char* what;
    std::vector<TestFunction> functions;
    std::string banks;
    std::map<std::string, uint32_t> starts;
  } cases[] = {
      // fy calls fz and fx: z at 0 and y at 1; x interferes with y only, and
      // though it could share z's byte it would cover y's: it goes to 2.
      {"z, y and x",
       {{"main", {"fy"}}, {"fy", {"fz", "fx"}, 1}, {"fz", {}, 1}, {"fx", {}, 4}},
       banks,
       {{"fz_ar", 0x20}, {"fy_ar", 0x21}, {"fx_ar", 0x22}}},
      // A chain main, f, g lies end to end: main 0-1, g 3, f 4-6 (after the
      // routine at 2, which every function that main reaches may be
      // interrupted by, and after g); idle is reached by nothing and shares 0.
      {"a call chain and an interrupt routine",
       {{"main", {"f"}, 2}, {"f", {"g"}, 3}, {"g", {}, 1}, {"idle", {}, 4}, {"isr", {}, 1, 1}},
       banks,
       {{"main_ar", 0x20}, {"isr_ar", 0x22}, {"idle_ar", 0x20}, {"g_ar", 0x23}, {"f_ar", 0x24}}},
      // The first bundle fills the last bank, f3's record alone; the bank
      // has no hole left, so the next bundle goes to the one before it.
      {"bundles in two banks",
       {{"main", {"f3"}}, {"f3", {"f2"}, 4}, {"f2", {"f1"}, 2}, {"f1", {}, 2}},
       "DATABANK NAME=gpr0 START=0x20 END=0x6F\n"
       "DATABANK NAME=gpr1 START=0xA0 END=0xA3\n",
       {{"f3_ar", 0xA0}, {"f2_ar", 0x20}, {"f1_ar", 0x22}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkDirectory dir;
    std::unique_ptr<Coff> coff = linkObjects(dir, {functionsObject(kCore14Code, c.functions)},
                                             "CODEPAGE NAME=page START=0 END=0x7FF\n" + c.banks);
    ASSERT_NE(coff, nullptr);
    std::map<std::string, uint32_t> starts = startsIn(*coff);
    for (const auto& expected : c.starts)
      EXPECT_EQ(starts[expected.first], expected.second) << expected.first;
  }
}

std::string banner() { return std::string(Version::linker()) + "\n" + Version::notice() + "\n"; }

// Placements that cannot be made end the link with their message and status 1.
TEST(PlacementLink, FailuresAndTheirMessages) {
  const struct {
    const char* what;
    uint32_t processor;
    std::vector<Part> parts;
    std::string commands;
    std::string message;
  } cases[] = {
      {"a section too large for its directive's region", kCore14Code, {{"big", kCode, 0x1002}},
       "SECTION NAME=big ROM=page0\n",
       "section 'big' has a memory 'page0' which can not fit the section. Section 'big' length=0x00001002."},
      {"a section too large for every region", kCore14Code, {{"big", kCode, 0x1002}}, "",
       "section 'big' can not fit the section. Section 'big' length=0x00001002"},
      {"an absolute section outside every region", kCore14Code, {{"abs", kCode | STYP_ABSOLUTE, 4, 0x800}}, "",
       "section 'abs' can not fit the absolute section. Section 'abs' start=0x00000800, length=0x00000004"},
      {"an absolute section outside its directive's region", kCore14Code,
       {{"abs", kCode | STYP_ABSOLUTE, 4, 0x7FF}}, "SECTION NAME=abs ROM=page0\n",
       "section 'abs' has a memory 'page0' which can not fit the absolute section. Section 'abs' start=0x000007ff, "
       "length=0x00000004."},
      {"absolute code at an odd byte address", kCore16ECode, {{"vec", kCode | STYP_ABSOLUTE, 4, 0x11}}, "",
       "Absolute code section 'vec' must start at a word-aligned address."},
      {"an image directive with RAM=", kCore14Code, {{"d", kIdata, 2}}, "SECTION NAME=d_i ROM=page0 RAM=gpr0\n",
       "section 'd_i' can not have a 'RAM' memory attribute specified in the linker command file."},
      {"a .cinit directive with RAM=", kCore14Code, {{"d", kIdata, 2}}, "SECTION NAME=.cinit ROM=page0 RAM=gpr0\n",
       "section '.cinit' contains initialized rom data and can not have a 'RAM' memory attribute specified in the "
       "linker command file."},
      {"an input section named as the linker's own", kCore14Code, {{".cinit", kRom, 2}}, "",
       "section '.cinit' of file './a.o' has a name that the linker gives to a section of its own."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkDirectory dir;
    dir.writeObject("a.o", objectOf(c.processor, c.parts));
    dir.write("link.lkr", "CODEPAGE NAME=page0 START=0 END=0x7FF\n"
                          "DATABANK NAME=gpr0 START=0x20 END=0x6F\n" +
                              c.commands);
    RunResult result = dir.link({"a.o", "link.lkr"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner() + "Error - " + c.message + "\nErrors    : 1\n\n");
    EXPECT_FALSE(dir.exists("a.out"));
  }

  // Activation records: one larger than the largest hole fails in its empty
  // bundle; one that no function owns, or a function whose record is no such
  // section, ends the link before anything is placed.
  CoffBuilder wrongRecord = functionsObject(kCore14Code, {{"main"}});
  wrongRecord.addSymbol({"f", 0, 1, 0x20, C_STAT, {CoffBuilder::function(0, 0, 0, 0, 1)}});
  CoffBuilder noSuchRecord = functionsObject(kCore14Code, {{"main"}});
  noSuchRecord.addSymbol({"f", 0, 1, 0x20, C_STAT, {CoffBuilder::function(0, 0, 0, 0, 9)}});
  CoffBuilder orphan = functionsObject(kCore14Code, {{"main"}});
  orphan.addSection(sectionOfSize("orphan", STYP_ACTREC, 2));
  const struct {
    const char* what;
    CoffBuilder object;
    std::string message;
  } records[] = {
      {"a record too large", functionsObject(kCore14Code, {{"main", {"f"}}, {"f", {}, 0x60}}),
       "section 'f_ar' can not fit the section. Section 'f_ar' length=0x00000060"},
      {"a record that is no activation-record section", wrongRecord,
       "function 'f' of file './a.o' names section '.text' for its activation record, which is no "
       "activation-record section."},
      {"a record the file does not have", noSuchRecord,
       "function 'f' of file './a.o' names section number 9 for its activation record, which the file does not "
       "have."},
      {"a record of no function", orphan, "activation-record section 'orphan' of file './a.o' belongs to no function."},
  };
  for (const auto& c : records) {
    SCOPED_TRACE(c.what);
    LinkDirectory dir;
    dir.writeObject("a.o", c.object);
    dir.write("link.lkr", "CODEPAGE NAME=page0 START=0 END=0x7FF\nDATABANK NAME=gpr0 START=0x20 END=0x6F\n");
    RunResult result = dir.link({"a.o", "link.lkr"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, banner() + "Error - " + c.message + "\nErrors    : 1\n\n");
    EXPECT_FALSE(dir.exists("a.out"));
  }
}

} // namespace
