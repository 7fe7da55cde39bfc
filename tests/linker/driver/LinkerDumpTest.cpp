/*
 * Compares the text that Linker::print writes with a literal, character for character, for two
 * states of a linker. The first is freshly constructed. The second is filled through its Add
 * calls, then given two objects built in memory with CoffBuilder, after which verifyProcessor and
 * buildSectionAttribs derive the per-section tables printed under "Linker Internals". A change to
 * a default, a label or a blank line in the dump therefore needs the same change here.
 */
#include <gtest/gtest.h>
#include <sstream>

#include "Debug.h"
#include "LinkerFixture.h"

namespace {

TEST(LinkerDump, AFreshLinker) {
  Linker linker;
  std::ostringstream dump;
  linker.print(dump);
  // Empty lists print no entries but still leave their separating newlines, hence the run of blank
  // lines before cStrip. No section tables follow the last heading, because no input has been
  // added.
  EXPECT_EQ(dump.str(), "Linker:\n"
                        "  cMinHeapSize=0x00000020\n"
                        "  cStackDesc=StackDesc:  cSize=0x00000000, cRunMemory=\n"
                        "\n"
                        "  cMapFile=\n"
                        "  cOutputFile=\n"
                        "\n\n\n\n\n\n\n\n\n"
                        "  cStrip=0\n"
                        "------- Linker Internals: \n");
}

TEST(LinkerDump, ASmallLink) {
  Linker linker;
  std::string err;
  ASSERT_TRUE(linker.AddMapFile("x.map", err));
  ASSERT_TRUE(linker.AddObjectFile("a.o", err));
  ASSERT_TRUE(linker.AddObjectFile("b.o", err));
  ASSERT_TRUE(linker.AddLibraryFile("m.lib", err));
  ASSERT_TRUE(linker.AddCodePage(codePage("p0", 0, 0x7FF), err));
  ASSERT_TRUE(linker.AddDataBank(dataBank("b0", 0x20, 0x7F), err));
  ASSERT_TRUE(linker.AddStackDesc(StackDesc(0x10, "b0"), err));
  ASSERT_TRUE(linker.AddSectionDesc(SectionDesc(".code", "p0", ""), err));
  ASSERT_TRUE(linker.AddLibPath("lib", err));
  ASSERT_TRUE(linker.AddStrip(true, err));
  CoffBuilder a, b;
  a.optionalHeader.procType = b.optionalHeader.procType = kCore14Code;
  a.addSection({".code", STYP_TEXT, std::string(4, '\0')});
  // An absolute section carries its address in paddr. In the dump it gets the extra lines
  // cScnAbsStart=0x100 and cScnAbsSize=2, which .code does not have.
  CoffBuilder::Section reset(".abs", STYP_TEXT | STYP_ABSOLUTE, std::string(2, '\0'));
  reset.paddr = 0x100;
  a.addSection(reset);
  // Sections of the same name are summed over the inputs: 4 bytes from a.o and 2 from b.o give
  // cScnSize[.code]=6.
  b.addSection({".code", STYP_TEXT, std::string(2, '\0')});
  addInput(linker, a, "a.o");
  addInput(linker, b, "b.o");
  ASSERT_TRUE(linker.verifyProcessor(err));
  ASSERT_TRUE(linker.buildSectionAttribs(err));
  // Nothing allocates sections in this test, so the memory of .code is entered by hand. The entry
  // points into cCodePage and is printed by its region name; .abs has no entry and so no cScnMem
  // line.
  linker.cScnMem[".code"] = &linker.cCodePage.front();

  std::ostringstream dump;
  linker.print(dump);
  // In the range lines size counts bytes while start and end are locations. Page p0 has 0x800
  // two-byte locations, so size=0x1000 beside end=0x7ff; bank b0 has 0x60 one-byte locations, so
  // size=0x60.
  EXPECT_EQ(dump.str(),
            "Linker:\n"
            "  cMinHeapSize=0x00000020\n"
            "  cStackDesc=StackDesc:  cSize=0x00000010, cRunMemory=b0\n"
            "\n"
            "  cMapFile=x.map\n"
            "  cOutputFile=\n"
            "\n"
            "  cObjectFile[0]=a.o\n"
            "  cObjectFile[1]=b.o\n"
            "\n"
            "  cLibraryFile[0]=m.lib\n"
            "\n"
            "  cCodePage[0]=\n"
            "   Memory: name=p0 start=0x00000000 end=0x000007ff type=rom protected=0 hasFill=0 fill=\n"
            "---Allocated Ranges--- \n"
            "---Unallocated Ranges--- \n"
            "   start=0x00000000 size=0x00001000 end=0x000007ff pc=0x00000000 type=rom overlay=0\n"
            "\n"
            "  cDataBanks[0]=\n"
            "   Memory: name=b0 start=0x00000020 end=0x0000007f type=ram protected=0 hasFill=0 fill=\n"
            "---Allocated Ranges--- \n"
            "---Unallocated Ranges--- \n"
            "   start=0x00000020 size=0x00000060 end=0x0000007f pc=0x00000020 type=ram overlay=0\n"
            "\n"
            "\n"
            "\n"
            "  cSectionDesc[0]=\n"
            "   SectionDesc:  cName=.code, cLoadMemory=p0, cRunMemory=\n"
            "\n"
            "  cLibPath[0]=lib\n"
            "\n"
            "  cStrip=1\n"
            "------- Linker Internals: \n"
            "cScnSize[.abs]=2\n"
            "cScnType[.abs]=1\n"
            "cScnAbs[.abs]=1\n"
            "cScnShare[.abs]=0\n"
            "cScnAccess[.abs]=0\n"
            "cScnAbsStart[.abs]=0x00000100\n"
            "cScnAbsSize[.abs]=0x00000002\n"
            "\n"
            "cScnSize[.code]=6\n"
            "cScnType[.code]=1\n"
            "cScnAbs[.code]=0\n"
            "cScnShare[.code]=0\n"
            "cScnAccess[.code]=0\n"
            "cScnMem[.code]=p0\n"
            "\n");
}

} // namespace
