/*
 * Checks the linker's steps from file names to the final list of inputs: finding and reading
 * objects and libraries, importing library members for undefined names, and agreeing on a
 * processor. Objects are mostly built in memory by object() and gathered into archives by
 * library(); the tests then look at linker.cCoff, where imported members follow the objects in the
 * order they were taken. Steps that are to print messages or change the working directory run in a
 * child, from which only output and status come back. One test compares the import with a plain
 * second implementation, importByRecollecting, on random inputs.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

#include "Error.h"
#include "LinkerFixture.h"
#include "SymbolWalk.h"

namespace {

// An object of the 14-bit core with one code section, defining and referencing external names.
CoffBuilder object(const std::vector<std::string>& defines, const std::vector<std::string>& references,
                   uint32_t processor = kCore14Code, uint16_t flags = 0) {
  CoffBuilder coff;
  coff.optionalHeader.procType = processor;
  coff.flags = flags;
  int code = coff.addSection({".code", STYP_TEXT, std::string(4, '\0')});
  // The section number tells the two kinds of name apart: that of the code section for a
  // definition, 0 for a name expected from elsewhere.
  for (const std::string& name : defines)
    coff.addSymbol({name, 0, int16_t(code), 0, C_EXT});
  for (const std::string& name : references)
    coff.addSymbol({name, 0, 0, 0, C_EXT});
  return coff;
}

// A library in memory, as buildLibs leaves it.
Archive* library(const std::string& name, const std::vector<std::pair<std::string, CoffBuilder>>& members) {
  // The archive goes to the caller, who puts it into a linker's cArchives or a unique_ptr; the
  // member list takes over each released object.
  Archive* archive = new Archive;
  archive->cFileName = name;
  for (const auto& member : members)
    archive->cMemberList.push_back(readImage(member.second.build(), member.first).release());
  // Last, because the index of names is built from the members present at this point.
  archive->makeSymbols();
  return archive;
}

std::string inputNames(const Linker& linker) {
  std::string names;
  for (const Coff* coff : linker.cCoff)
    names += (names.empty() ? "" : " ") + coff->cFileName;
  return names;
}

// Runs buildCoffs and buildLibs in dir and prints the names the files were found under, or the message.
std::string locate(const LinkDirectory& dir, const std::list<std::string>& objects,
                   const std::list<std::string>& libraries, const std::list<std::string>& libPath) {
  // In a child, because chdir would otherwise change the working directory of the whole test
  // program.
  return runInChild([&] {
           if (::chdir(dir.path().c_str()) != 0)
             std::_Exit(3);
           Linker linker;
           linker.cObjectFile = objects;
           linker.cLibraryFile = libraries;
           linker.cLibPath = libPath;
           std::string err;
           if (!linker.buildCoffs(err) || !linker.buildLibs(err)) {
             // The count of objects already read tells the steps apart: in the rows below, read=0
             // means that building the objects failed before any was read, read=1 that x.o had
             // been read when a library was not found.
             std::cout << err << " read=" << linker.cCoff.size();
             return;
           }
           // The steps replace a name by the path found, so 'y.o' comes out as 'lib/y.o'.
           for (const std::string& name : linker.cObjectFile)
             std::cout << name << " ";
           for (const std::string& name : linker.cLibraryFile)
             std::cout << name << " ";
           std::cout << "inputs: " << inputNames(linker);
         })
      .output;
}

TEST(InputFiles, ObjectsAreSearchedInTheCurrentDirectoryFirstLibrariesOnlyInSearchDirectories) {
  LinkDirectory dir;
  ::mkdir((dir.path() + "/lib").c_str(), 0755);
  ::mkdir((dir.path() + "/sub").c_str(), 0755);
  // x.o lies in both places, which shows that the current directory wins over lib.
  for (const char* name : {"x.o", "lib/x.o", "lib/y.o", "sub/z.o"})
    dir.writeObject(name, object({}, {}));
  Archive empty;
  empty.cFileName = dir.path() + "/lib/l.lib";
  ASSERT_TRUE(empty.write());
  dir.write("w.lib", readFile(dir.path() + "/lib/l.lib"));

  const struct {
    std::list<std::string> objects;
    std::list<std::string> libraries;
    std::list<std::string> libPath;
    std::string result;
  } cases[] = {
      {{"x.o"}, {}, {"lib"}, "./x.o inputs: ./x.o"},
      {{"y.o"}, {}, {"lib"}, "lib/y.o inputs: lib/y.o"},
      {{"y.o"}, {}, {"nowhere", "lib/"}, "lib/y.o inputs: lib/y.o"},
      {{"y.o"}, {}, {""}, "could not find file 'y.o'. read=0"},
      {{"x.o", "y.o"}, {"l.lib"}, {"lib"}, "./x.o lib/y.o lib/l.lib inputs: ./x.o lib/y.o"},
      // A library in the current directory is found only through a search directory or its path.
      {{"x.o"}, {"w.lib"}, {"lib"}, "could not find file 'w.lib'. read=1"},
      {{"x.o"}, {"w.lib"}, {"lib", "."}, "./x.o ./w.lib inputs: ./x.o"},
      {{"x.o"}, {"./w.lib"}, {}, "./x.o ./w.lib inputs: ./x.o"},
      // A name with a directory is tested only where it points.
      {{"sub/z.o"}, {}, {"lib"}, "sub/z.o inputs: sub/z.o"},
      {{"sub/x.o"}, {}, {"lib"}, "could not find file 'sub/x.o'. read=0"},
      {{"lib\\y.o"}, {}, {"lib"}, "could not find file 'lib\\y.o'. read=0"},
      // Every object is located before the first is read.
      {{"x.o", "missing.o", "y.o"}, {}, {"lib"}, "could not find file 'missing.o'. read=0"},
      {{}, {"l.lib"}, {"lib"}, "no input object files specified. read=0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(locate(dir, c.objects, c.libraries, c.libPath), c.result) << c.result;
}

TEST(InputFiles, ImportTakesTheSmallestUndefinedNameFromTheFirstLibraryThatDefinesIt) {
  Linker linker;
  // After main.o the undefined names are _a, _b and _none. _a comes first and brings a.o, which
  // adds _c and _x; then follow _b from b.o, _c from c.o, which adds _d, and _d from d.o. Nothing
  // defines _none, so it is passed over. _x is in both libraries and is taken from the first, as
  // dup.o, so x.o stays out, like unused.o, whose name nothing references.
  addInput(linker, object({"_main"}, {"_b", "_a", "_none"}), "main.o");
  linker.cArchives.push_back(library("one.lib", {{"b.o", object({"_b"}, {})}, {"dup.o", object({"_x"}, {})}}));
  linker.cArchives.push_back(library("two.lib", {{"a.o", object({"_a"}, {"_c", "_x"})},
                                                 {"c.o", object({"_c"}, {"_d"})},
                                                 {"d.o", object({"_d"}, {})},
                                                 {"x.o", object({"_x"}, {})},
                                                 {"unused.o", object({"_unused"}, {})}}));
  std::string err;
  // An undefined name that no library defines is no failure of this step: it returns true with
  // _none still open.
  ASSERT_TRUE(linker.importLibraryMembers(err));
  EXPECT_EQ(inputNames(linker), "main.o a.o b.o c.o d.o dup.o");
  EXPECT_EQ(err, "");
}

// The file name does not identify a member, so the second a.o is not mistaken for the one already
// imported.
TEST(InputFiles, MembersOfOneNameFromTwoLibrariesAreTwoInputs) {
  Linker linker;
  addInput(linker, object({"_main"}, {"_f", "_g"}), "main.o");
  linker.cArchives.push_back(library("one.lib", {{"a.o", object({"_f"}, {})}}));
  linker.cArchives.push_back(library("two.lib", {{"a.o", object({"_g"}, {})}}));
  std::string err;
  ASSERT_TRUE(linker.importLibraryMembers(err));
  ASSERT_EQ(linker.cCoff.size(), 3u);
  EXPECT_EQ(inputNames(linker), "main.o a.o a.o");
  EXPECT_NE(linker.cCoff[1], linker.cCoff[2]);
  EXPECT_EQ(Coff::getName(linker.cCoff[1]->cSymTbl[0], linker.cCoff[1]->cStrTbl), "_f");
  EXPECT_EQ(Coff::getName(linker.cCoff[2]->cSymTbl[0], linker.cCoff[2]->cStrTbl), "_g");
  // Imported members are copies: the libraries keep their own.
  EXPECT_NE(linker.cCoff[1], linker.cArchives.front()->cMemberList.front().object());
}

TEST(InputFiles, AMemberThatFailsItsCheckEndsTheLink) {
  RunResult result = runInChild([] {
    Linker linker;
    addInput(linker, object({"_main"}, {"_f"}), "main.o");
    CoffBuilder broken = object({"_f"}, {});
    broken.addSymbol({"_stray", 0, 7, 0, C_EXT}); // no section 7
    linker.cArchives.push_back(library("one.lib", {{"bad.o", broken}}));
    std::string err;
    // The refused member is not added to the inputs. Since C++17 the operands of << are evaluated
    // from left to right, so inputNames sees the list as the import left it.
    std::cout << linker.importLibraryMembers(err) << " " << err << " inputs: " << inputNames(linker) << "\n";
  });
  EXPECT_NE(result.output.find("Error - "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("0 member 'bad.o' of library 'one.lib' is not a valid object file. inputs: main.o\n"),
            std::string::npos)
      << result.output;
}

// A library is read again member by member as the import takes them: a file
// changed since the link read it ends the link, reported, with no member taken.
TEST(InputFiles, ALibraryChangedUnderTheLinkEndsIt) {
  TempDir dir;
  const std::string path = dir.file("changing.lib");
  std::unique_ptr<Archive> original(library(path, {{"f.o", object({"_f"}, {})}}));
  ASSERT_TRUE(original->write());
  RunResult result = runInChild([&] {
    Linker linker;
    addInput(linker, object({"_main"}, {"_f"}), "main.o");
    // The library is still whole when make reads it; the next line cuts the file down to its
    // opening mark, so the member f.o can no longer be read when the import asks for it.
    linker.cArchives.push_back(Archive::make(path));
    writeFile(path, "!<arch>\n");
    std::string err;
    std::cout << linker.importLibraryMembers(err) << " '" << err << "' inputs: " << inputNames(linker) << "\n";
  });
  // The messages are printed during the reading and err stays empty, so a caller cannot count on
  // err to explain a false result.
  EXPECT_EQ(result.output, "Error - Coff file 'f.o' could not read file header.\n"
                           "Error - Could not build member 'f.o' in library file '" + path + "'. \n"
                           "0 '' inputs: main.o\n");
}

// A damaged member whose symbol table the library's index reads one way (an
// auxiliary slot of a symbol of no known kind is an entry of its own) and the
// link another (every primary skips its n_numaux slots) ends the link with a
// message, instead of being imported again and again for a name it never
// defines.
TEST(InputFiles, AMemberThatDoesNotDefineTheNameItIsImportedForEndsTheLink) {
  // The slot of _pad holds the bytes of a definition of _x in section 1.
  CoffBuilder slotReadAsDefinition = object({}, {});
  // The length 18 is given because the bytes include zeros, at which a string built from the
  // literal alone would end.
  slotReadAsDefinition.addSymbol(
      {"_pad", 0, 1, 0, C_EXT, {CoffBuilder::raw(std::string("_x\0\0\0\0\0\0\0\0\0\0\x01\0\0\0\x02\0", 18))}});
  // An ordinary member with one byte changed: n_numaux of the entry before
  // the definition of _x, 0 before.
  CoffBuilder::Image countChanged = object({"_before", "_x"}, {}).build();
  // Byte 17 is the last of the 18-byte entry. With a count of 1 the link steps from _before over
  // the next slot, which is the definition of _x, while the index still lists _x.
  countChanged.bytes[countChanged.symbolOffset(0) + 17] = 1;
  const struct {
    const char* what;
    std::string member;
  } cases[] = {
      {"an auxiliary slot read as a definition", slotReadAsDefinition.build().bytes},
      {"an auxiliary count changed from 0 to 1", countChanged.bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkDirectory dir;
    dir.writeObject("main.o", object({"_main"}, {"_x"}));
    dir.write("mx.o", c.member);
    dir.makeLibrary("m.lib", {"mx.o"});
    dir.write("t.lkr", "CODEPAGE NAME=p START=0 END=0x7ff\nDATABANK NAME=b START=0x20 END=0x6f\n");
    RunResult result = dir.link({"main.o", "m.lib", "t.lkr", "/l", ".", "/o", "x.cof"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("Error - member 'mx.o' of library './m.lib' does not define symbol '_x', for which "
                                 "the library's index names it.\nErrors    : 1\n"),
              std::string::npos)
        << result.output;
    EXPECT_FALSE(dir.exists("x.cof"));
  }
}

// The import order of the name sets collected anew from every input after each import.
std::vector<std::string> importByRecollecting(const std::vector<Coff*>& objects, const std::list<Archive*>& libraries) {
  // inputs only points to the objects; imported owns the copies made by getCoff and must live as
  // long as the loop reads them.
  std::vector<const Coff*> inputs(objects.begin(), objects.end());
  std::vector<std::unique_ptr<Coff>> imported;
  std::vector<std::string> order;
  for (;;) {
    // std::set is sorted, so the loop below meets the smallest undefined name first.
    std::set<std::string> defined, referenced;
    for (const Coff* coff : inputs)
      for (uint64_t i = 0; i < coff->cSymTbl.size(); i = nextPrimary(coff->cSymTbl[i], i, coff->cSymTbl.size())) {
        if (Coff::isExtDefinition(coff->cSymTbl[i]))
          defined.insert(Coff::getName(coff->cSymTbl[i], coff->cStrTbl));
        else if (Coff::isExtReference(coff->cSymTbl[i]))
          referenced.insert(Coff::getName(coff->cSymTbl[i], coff->cStrTbl));
      }
    bool importedOne = false;
    for (const std::string& name : referenced) {
      if (defined.count(name) != 0)
        continue;
      for (const Archive* archive : libraries) {
        if (archive->hasExtDefinition(name)) {
          imported.emplace_back(archive->getCoff(name));
          inputs.push_back(imported.back().get());
          order.push_back(imported.back()->cFileName);
          importedOne = true;
          break;
        }
      }
      // One import for each pass: a new member may bring a smaller undefined name than the ones
      // left, and that name has to go first.
      if (importedOne)
        break;
    }
    if (!importedOne)
      return order;
  }
}

TEST(InputFiles, ImportOrderIsThatOfCollectingTheNamesAnewAfterEachImport) {
  std::mt19937 random(20261217);
  std::size_t imports = 0;
  for (int round = 0; round < 40; ++round) {
    // One of _s0 to _s60, both ends included. With so few names the members often need one
    // another's, which gives chains of imports.
    auto name = [&](int limit) { return "_s" + std::to_string(std::uniform_int_distribution<int>(0, limit)(random)); };
    Linker linker;
    for (int i = 0; i < 3; ++i)
      addInput(linker, object({name(60)}, {name(60), name(60)}), "o" + std::to_string(i) + ".o");
    for (int l = 0; l < 3; ++l) {
      std::vector<std::pair<std::string, CoffBuilder>> members;
      for (int m = 0; m < 12; ++m) {
        std::set<std::string> defines = {name(60), name(60)};
        // Member names tell the libraries apart.
        members.push_back({"l" + std::to_string(l) + "m" + std::to_string(m) + ".o",
                           object(std::vector<std::string>(defines.begin(), defines.end()), {name(60), name(60)})});
      }
      // Filled by hand rather than by library(), so that makeSymbols runs on the full list inside
      // the capture below, which drops what it prints.
      Archive* archive = library("l" + std::to_string(l) + ".lib", {});
      for (const auto& member : members) {
        // A name defined twice in one library stays with its first member.
        archive->cMemberList.push_back(readImage(member.second.build(), member.first).release());
      }
      testing::internal::CaptureStdout();
      archive->makeSymbols();
      testing::internal::GetCapturedStdout();
      linker.cArchives.push_back(archive);
    }
    // Worked out first, because the import appends to cCoff.
    std::vector<std::string> expected = importByRecollecting(linker.cCoff, linker.cArchives);
    std::string err;
    ASSERT_TRUE(linker.importLibraryMembers(err));
    std::vector<std::string> actual;
    for (std::size_t i = 3; i < linker.cCoff.size(); ++i)
      actual.push_back(linker.cCoff[i]->cFileName);
    EXPECT_EQ(actual, expected) << "round " << round;
    imports += actual.size();
  }
  EXPECT_GT(imports, 200u); // the rounds do import, through chains
}

TEST(InputFiles, TheFirstInputThatIsNotGenericDecidesTheProcessor) {
  const uint16_t generic = F_GENERIC;
  const uint32_t otherCore14 = 0x0101; // another 14-bit type
  // In the first row the middle input, which is not generic, sets type 54; if all are generic, as
  // in the second, the first decides, type 1. Being generic does not excuse another core: a 12-bit
  // generic input beside a 14-bit one is refused. An unsupported code is reported with its file,
  // generic or not.
  const struct {
    std::vector<std::pair<uint32_t, uint16_t>> inputs; // processor code, flags
    std::string result;
  } cases[] = {
      {{{otherCore14, generic}, {kCore14Code, 0}, {otherCore14, generic}}, "type 54 rom 14 ram 8"},
      {{{otherCore14, generic}, {kCore14Code, generic}}, "type 1 rom 14 ram 8"},
      {{{kCore16ECode, 0}}, "type 172 rom 8 ram 8"},
      {{{kCore12Code, 0}, {kCore12Code, generic}}, "type 2 rom 12 ram 8"},
      {{{kCore14Code, 0}, {otherCore14, 0}}, "processor types do not agree across all input files."},
      {{{kCore14Code, 0}, {kCore12Code, generic}}, "processor types do not agree across all input files."},
      {{{kCore16Code, generic}, {kCore14Code, 0}}, "processor types do not agree across all input files."},
      {{{kCore14Code, 0}, {0x7777, generic}}, "Unsupported processor type in file 'i1.o'"},
      {{{0x0000, 0}}, "Unsupported processor type in file 'i0.o'"},
  };
  for (const auto& c : cases) {
    Linker linker;
    std::string err;
    // A page and a bank are added before the processor is known, so that the checks below show the
    // widths being passed on to the holes of regions that already exist.
    ASSERT_TRUE(linker.AddCodePage(codePage("p0", 0, 0x7FF), err));
    ASSERT_TRUE(linker.AddDataBank(dataBank("b0", 0x20, 0x7F), err));
    for (std::size_t i = 0; i < c.inputs.size(); ++i)
      addInput(linker, object({}, {}, c.inputs[i].first, c.inputs[i].second), "i" + std::to_string(i) + ".o");
    if (!linker.verifyProcessor(err)) {
      EXPECT_EQ(err, c.result);
      continue;
    }
    std::ostringstream result;
    result << "type " << linker.cProcType << " rom " << linker.cRomWidthBits << " ram " << linker.cRamWidthBits;
    EXPECT_EQ(result.str(), c.result);
    EXPECT_EQ(linker.cCodePage.front().holes().front().widthBits(), linker.cRomWidthBits);
    EXPECT_EQ(linker.cDataBanks.front().holes().front().widthBits(), linker.cRamWidthBits);
  }
}

} // namespace
