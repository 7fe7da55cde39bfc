/*
 * Checks how buildSectionAttribs() merges the section headers of several inputs into one set of
 * attributes per section name, and how verifySectionDesc() then holds a section directive against
 * the result. Tables of cases describe the inputs as lists of Part; addInputs() encodes each list
 * as an object file and hands it to a Linker made for that case. The tests compare the merged
 * attributes, written out as text, or the exact error message. Where an input breaks several rules
 * at once, the expected message also fixes which rule is tested first.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "LinkerFixture.h"

namespace {

struct Part {
  std::string name;
  uint32_t flags;
  uint32_t size;
  uint32_t paddr;
};

// One input per list of parts, each part a section of its own.
void addInputs(Linker& linker, const std::vector<std::vector<Part>>& inputs) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    CoffBuilder coff;
    coff.optionalHeader.procType = kCore14Code;
    for (const Part& part : inputs[i]) {
      // The contents stay empty and the size is passed separately, so a part can have a size with
      // no bytes behind it.
      CoffBuilder::Section section(part.name, part.flags, std::string(), part.size);
      section.paddr = part.paddr;
      coff.addSection(section);
    }
    // The position gives the file name, which the expected messages rely on: the second list
    // becomes "in1.o".
    addInput(linker, coff, "in" + std::to_string(i) + ".o");
  }
}

std::string attributes(Linker& linker, const std::string& name) {
  std::ostringstream text;
  text << "size " << linker.cScnSize[name] << " type " << linker.cScnType[name] << " abs " << linker.cScnAbs[name]
       << " share " << linker.cScnShare[name] << " overlay " << linker.cScnOverlay[name] << " access "
       << linker.cScnAccess[name];
  // Start and size are added only where a start was recorded, so an expected text without " at "
  // also demands that there is none. The start prints in hex, 0x20 as "20"; std::hex stays in
  // force on the stream, hence std::dec before the size.
  if (linker.cScnAbsStart.count(name) != 0)
    text << " at " << std::hex << linker.cScnAbsStart[name] << " abs size " << std::dec << linker.cScnAbsSize[name];
  return text.str();
}

const uint32_t code = STYP_TEXT, udata = STYP_BSS, idata = STYP_DATA, absolute = STYP_ABSOLUTE,
               overlay = STYP_OVERLAY, shared = STYP_SHARED, access = STYP_ACCESS;

// Sizes of ordinary parts add up, 4 + 6 + 2 = 12, whereas overlay parts count by the largest, 10
// out of 4, 10 and 6. Absolute overlay parts follow the same rule and keep their common start.
TEST(SectionAttributes, PartsOfOneNameMerge) {
  const struct {
    std::vector<std::vector<Part>> inputs;
    std::string result;
  } cases[] = {
      {{{{".c", code, 4, 0}}, {{".c", code, 6, 0}}, {{".c", code, 2, 0}}}, "size 12 type 1 abs 0 share 0 overlay 0 access 0"},
      {{{{".o", udata | overlay, 4, 0}}, {{".o", udata | overlay, 10, 0}}, {{".o", udata | overlay, 6, 0}}},
       "size 10 type 3 abs 0 share 0 overlay 1 access 0"},
      {{{{".o", udata | overlay | absolute, 4, 0x20}}, {{".o", udata | overlay | absolute, 8, 0x20}}},
       "size 8 type 3 abs 1 share 0 overlay 1 access 0 at 20 abs size 8"},
      {{{{".a", code | absolute, 6, 0x100}}}, "size 6 type 1 abs 1 share 0 overlay 0 access 0 at 100 abs size 6"},
      {{{{".s", idata | shared, 0, 0}}, {{".s", idata | shared, 3, 0}}}, "size 3 type 2 abs 0 share 1 overlay 0 access 0"},
      {{{{".x", udata | access, 1, 0}}}, "size 1 type 3 abs 0 share 0 overlay 0 access 1"},
  };
  for (const auto& c : cases) {
    Linker linker;
    addInputs(linker, c.inputs);
    std::string err;
    ASSERT_TRUE(linker.buildSectionAttribs(err)) << err;
    EXPECT_EQ(attributes(linker, c.inputs[0][0].name), c.result);
  }
}

// Two parts whose sizes together pass 32 bits: the merged size does not wrap.
TEST(SectionAttributes, MergedSizesDoNotWrap) {
  Linker linker;
  addInputs(linker, {{{".u", udata, 2, 0}}, {{".u", udata, 2, 0}}});
  // The size is overwritten in the header already loaded, so no input has to be built that large.
  // The sum is 2 + 0xFFFFFFFF = 0x100000001; in 32 bits it would come out as 1.
  linker.cCoff[1]->cScnHdr[".u"].s_size = 0xFFFFFFFFu;
  std::string err;
  ASSERT_TRUE(linker.buildSectionAttribs(err));
  EXPECT_EQ(linker.cScnSize[".u"], 0x100000001ll);
}

// Flags of 0 are an unknown type for the new name ".u", but a type mismatch for ".c", which an
// earlier input has already defined. The third case differs in its overlay, absolute and share
// flags together, and the overlay message wins. A non-overlay section found in two inputs is
// refused even when just the second part is absolute.
TEST(SectionAttributes, DisagreementsEndTheStepInOrder) {
  const struct {
    std::vector<std::vector<Part>> inputs;
    std::string message;
  } cases[] = {
      {{{{".c", code, 2, 0}}, {{".u", 0, 2, 0}}}, "unknown section type for '.u' in file 'in1.o'."},
      {{{{".c", code, 2, 0}}, {{".c", 0, 2, 0}}}, "section types for '.c' do not match across input files."},
      {{{{".c", code, 2, 0}}, {{".c", code | overlay | absolute | shared, 2, 0}}},
       "section overlay types for '.c' do not match across input files."},
      {{{{".o", udata | overlay, 2, 0}}, {{".o", udata | overlay | absolute, 2, 0}}},
       "section absolute types for '.o' do not match across input files."},
      {{{{".o", udata | overlay | absolute, 2, 0x20}}, {{".o", udata | overlay | absolute, 2, 0x22}}},
       "starting addresses for absolute overlay section '.o' do not match across all input files."},
      // The absolute flag of an overlay section is compared before its type.
      {{{{".o", udata | overlay, 2, 0}}, {{".o", idata | overlay | absolute, 2, 0}}},
       "section absolute types for '.o' do not match across input files."},
      {{{{".s", idata | shared, 2, 0}}, {{".s", idata, 2, 0}}}, "section share types for '.s' do not match across input files."},
      {{{{".x", udata, 2, 0}}, {{".x", udata | access, 2, 0}}}, "section access types for '.x' do not match across input files."},
      {{{{".a", code | absolute, 2, 0}}, {{".a", code | absolute, 2, 0}}},
       "section '.a' type is non-overlay and absolute but occurs in more than one input file."},
      {{{{".a", code, 2, 0}}, {{".a", code | absolute, 2, 0x10}}},
       "section '.a' type is non-overlay and absolute but occurs in more than one input file."},
      // ... but the absolute flag of any other section only after its type.
      {{{{".a", code | absolute, 2, 0}}, {{".a", idata, 2, 0}}}, "section types for '.a' do not match across input files."},
  };
  for (const auto& c : cases) {
    Linker linker;
    addInputs(linker, c.inputs);
    std::string err;
    EXPECT_FALSE(linker.buildSectionAttribs(err));
    EXPECT_EQ(err, c.message);
  }
}

// Naming a suitable region does not excuse an unsuitable one: ".code" with both p0 and b0 still
// fails over b0. ".act" may name both kinds, and a directive for ".nowhere", a section that no
// input has, passes.
TEST(SectionAttributes, SectionDirectivesMustSuitTheSectionType) {
  const std::string suffix = " memory attribute specified in the linker command file.";
  const struct {
    std::string name;
    std::string rom;
    std::string ram;
    std::string message;
  } cases[] = {
      {".code", "p0", "", ""},
      {".code", "", "b0", "section '.code' contains code and can not have a 'RAM'" + suffix},
      {".code", "p0", "b0", "section '.code' contains code and can not have a 'RAM'" + suffix},
      {".idata", "", "b0", ""},
      {".idata", "p0", "", "section '.idata' contains initialized data and can not have a 'ROM'" + suffix},
      {".udata", "p0", "", "section '.udata' contains uninitialized data and can not have a 'ROM'" + suffix},
      {".rom", "", "b0", "section '.rom' contains initialized rom data and can not have a 'RAM'" + suffix},
      {".act", "p0", "b0", ""},
      {".nowhere", "p0", "b0", ""},
  };
  for (const auto& c : cases) {
    Linker linker;
    addInputs(linker, {{{".code", code, 2, 0},
                        {".idata", idata, 2, 0},
                        {".udata", udata, 2, 0},
                        {".rom", STYP_ROMDATA, 2, 0},
                        {".act", STYP_ACTREC, 2, 0}}});
    std::string err;
    ASSERT_TRUE(linker.AddCodePage(codePage("p0", 0, 0x7FF), err));
    ASSERT_TRUE(linker.AddDataBank(dataBank("b0", 0x20, 0x7F), err));
    ASSERT_TRUE(linker.AddSectionDesc(SectionDesc(c.name, c.rom, c.ram), err));
    // The check judges a directive by the type of its section, and this step derives that type
    // from the inputs' flags, so it has to run first.
    ASSERT_TRUE(linker.buildSectionAttribs(err));
    // An empty message marks a directive that must be accepted. One err serves all five calls, so
    // in those cases the next line also demands that none of them left text in it.
    EXPECT_EQ(linker.verifySectionDesc(err), c.message.empty()) << c.name;
    EXPECT_EQ(err, c.message);
  }
}

} // namespace
