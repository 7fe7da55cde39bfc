// Whole links through _ostrel that end at each point of the link run: what
// the user is told, which map file is left under the map switch's name (or
// sent down a pipe), and that only a link that completes leaves an executable.
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "LinkerFixture.h"
#include "Version.h"

namespace {

std::string banner() { return std::string(Version::linker()) + "\n" + Version::notice() + "\n"; }

// One line of a region table in the error map.
std::string row(const char* memory, const char* start, const char* end, const char* section, const char* address,
                const char* size) {
  char line[256];
  std::snprintf(line, sizeof line, "%10s %10s %10s %20s %10s %10s\n", memory, start, end, section, address, size);
  return line;
}

const std::string kHeadings = row("Memory", "Start", "End", "Section", "Address", "Size(Bytes)") +
                              row("---------", "---------", "---------", "---------", "---------", "---------");

// The error map of two CODEPAGEs and one DATABANK, from the rows of each.
std::string errorMap(const std::string& firstPage, const std::string& secondPage, const std::string& bank) {
  return "OSTREL 3.10, Linker\n"
         "Linker Error Map File - Created Thu Jun 11 12:00:00 2026\n"
         "\n"
         "*Warning* - This is only a partial map file due to a link time error.\n"
         "   Only sections which were allocated prior to the error are shown below.\n"
         "\n"
         "CODEPAGES:\n" +
         kHeadings + firstPage + "\n" + secondPage + "\n\n" + "SHAREBANKS:\n\n" + "DATABANKS:\n" + kHeadings + bank +
         "\n\n" + "ACCESSBANKS:\n\n";
}

// CODEPAGE vectors 0-3 (protected), CODEPAGE page0 4-0x7FF, DATABANK gpr0
// 0x20-0x6F. The sections, in the order in which they are placed:
//   .reset    absolute code at 0, 1 word             vectors 0x0000
//   .cinit    one narrow entry, 8 bytes as RETLWs    page0   0x0004, 16 bytes
//   .code     2 words                                page0   0x000c
//   .idata    2 bytes                                gpr0    0x0020
//   .idata_i  its image, 2 RETLWs                    page0   0x000e
//   .udata    4 bytes                                gpr0    0x0022
const std::string kCommands = "CODEPAGE NAME=vectors START=0 END=0x3 PROTECTED\n"
                              "CODEPAGE NAME=page0 START=0x4 END=0x7FF\n"
                              "DATABANK NAME=gpr0 START=0x20 END=0x6F\n";
const std::string kNothingPlaced =
    errorMap(row("vectors", "0x0000", "0x0003", "", "", ""), row("page0", "0x0004", "0x07ff", "", "", ""),
             row("gpr0", "0x0020", "0x006f", "", "", ""));
const std::string kVectors = row("vectors", "0x0000", "0x0003", ".reset", "0x0000", "0x0002");
const std::string kPage0 = row("page0", "0x0004", "0x07ff", ".cinit", "0x0004", "0x0010") +
                           row("", "", "", ".code", "0x000c", "0x0004") +
                           row("", "", "", ".idata_i", "0x000e", "0x0004");
const std::string kAllPlaced = errorMap(kVectors, kPage0,
                                        row("gpr0", "0x0020", "0x006f", ".idata", "0x0020", "0x0002") +
                                            row("", "", "", ".udata", "0x0022", "0x0004"));

// What one case changes in the link that otherwise succeeds.
struct Variation {
  uint32_t udataSize = 4;
  std::vector<CoffBuilder::Symbol> moreSymbols;
  bool unsupportedRelocation = false;
};

CoffBuilder mainObject(const Variation& v) {
  CoffBuilder object = objectFor(kCore14Code);
  CoffBuilder::Section reset(".reset", STYP_TEXT | STYP_ABSOLUTE, programWords({0x2800})); // GOTO main
  reset.relocs = {{0, 0, 0, RELOCT_GOTO}};
  object.addSection(reset);
  CoffBuilder::Section code(".code", STYP_TEXT, programWords({0x2000, 0x0008})); // CALL main, RETURN
  code.relocs = {{0, 0, 0, RELOCT_CALL}};
  if (v.unsupportedRelocation)
    code.relocs.push_back({2, 0, 0, RELOCT_CALL2});
  object.addSection(code);
  object.addSection({".idata", STYP_DATA, "\x01\x02"});
  object.addSection(sectionOfSize(".udata", STYP_BSS, v.udataSize));
  object.addSymbol({"main", 0, 2, 0x20, C_EXT, {CoffBuilder::function(0, 4, 0, 0, 0)}});
  for (const CoffBuilder::Symbol& symbol : v.moreSymbols)
    object.addSymbol(symbol);
  return object;
}

// Core16E: "far" at 0x1000 in page "high"; "code" by its directive in "low"
// at 0; .cinit (the count, 2 bytes) after the directives, in the page of the
// smaller largest hole, "low" again, at 2. The BRA at 0 would have to jump
// 0x1000 - 2 bytes, beyond its 2046. With toAuxSlot the branch names the
// auxiliary slot of a section symbol instead, whose bytes read as a name at
// an offset that the string table does not have: a fatal report, in the
// relocation step after the placement.
const std::string kBranchCommands = "CODEPAGE NAME=low START=0 END=0xFF\n"
                                    "CODEPAGE NAME=high START=0x100 END=0x1FFF\n"
                                    "DATABANK NAME=gpr0 START=0x60 END=0xFF\n"
                                    "SECTION NAME=code ROM=low\n";
const std::string kBranchPlaced = errorMap(row("low", "0x0000", "0x00ff", "code", "0x0000", "0x0002") +
                                               row("", "", "", ".cinit", "0x0002", "0x0002"),
                                           row("high", "0x0100", "0x1fff", "farcode", "0x1000", "0x0002"),
                                           row("gpr0", "0x0060", "0x00ff", "", "", ""));

CoffBuilder branchObject(bool toAuxSlot) {
  CoffBuilder object = objectFor(kCore16ECode);
  CoffBuilder::Section code("code", STYP_TEXT, programWords({0xD000})); // BRA far
  code.relocs = {{0, toAuxSlot ? 2u : 0u, 0, RELOCT_BRA}};
  object.addSection(code);
  CoffBuilder::Section far("farcode", STYP_TEXT | STYP_ABSOLUTE, programWords({0x0012}));
  far.paddr = 0x1000;
  object.addSection(far);
  object.addSymbol({"far", 0x1000, 2, 0x20, C_EXT});
  object.addSymbol({".code", 0, 1, 0, C_STAT, {CoffBuilder::raw(CoffBuilder::u32(0) + CoffBuilder::u32(999))}});
  return object;
}

// The full map of the link of mainObject(Variation()) and kCommands, as the
// linker has always written it.
std::string fullMap() { return readFile(testsSourceDirectory() + "/linker/driver/maps/link.map"); }

const std::string kOldMap = "the map of an earlier link\n";

struct Case {
  const char* what;
  CoffBuilder object;
  std::string commands;
  std::vector<std::string> moreArguments;
  int status;
  std::string message; // empty: the link succeeds
  std::string map;     // left in a regular file that held kOldMap
  std::string streamed; // what a stream receives
};

// Where the map goes: nowhere, a regular file that holds an older map, or the
// pipe of standard output (under /q, so that it carries the map alone).
enum class MapTo { nothing, file, stream };

// A regular file holds, at the end of the link, the last map written to it;
// a stream receives every map written to it, so it gets one, once, when the
// run ends: what a file would hold then (the error map of the placement where
// a later step fails or a fatal report ends the run), or nothing where no map
// is written.
TEST(LinkRun, MapsAtEachPointOfTheRun) {
  Variation undefined, twice, unplaced, unpatched, unresolved;
  undefined.moreSymbols = {{"missing", 0, 0, 0, C_EXT}};
  twice.moreSymbols = {{"_cinit", 0, 1, 0, C_EXT}};
  unplaced.udataSize = 0x4F; // .idata leaves 0x4E bytes of gpr0
  unpatched.unsupportedRelocation = true;
  unresolved.moreSymbols = {{".nowhere", 0, 0, 0, C_EXT}};
  const std::string partlyPlaced =
      errorMap(kVectors, kPage0, row("gpr0", "0x0020", "0x006f", ".idata", "0x0020", "0x0002"));
  const CoffBuilder linked = mainObject(Variation());
  const Case cases[] = {
      {"success", linked, kCommands, {}, 0, "", fullMap(), fullMap()},
      {"a section directive the sections refuse", linked, kCommands + "SECTION NAME=.code RAM=gpr0\n", {}, 1,
       "section '.code' contains code and can not have a 'RAM' memory attribute specified in the linker command "
       "file.",
       kOldMap, ""},
      {"a fatal report before the placement", functionsObject(kCore14Code, {{"main", {"f"}}, {"f", {"main"}, 2}}),
       kCommands, {}, 255, "Recursion not supported for functions with locals of \"overlay\" storage class: f",
       kOldMap, ""},
      {"a built-in symbol defined again", mainObject(twice), kCommands, {}, 1,
       "symbol '_cinit' has multiple definitions.", kNothingPlaced, kNothingPlaced},
      {"an undefined symbol", mainObject(undefined), kCommands, {}, 1,
       "could not find definition of symbol 'missing' in file './main.o'.", kNothingPlaced, kNothingPlaced},
      {"a section that does not fit", mainObject(unplaced), kCommands, {}, 1,
       "section '.udata' can not fit the section. Section '.udata' length=0x0000004f", partlyPlaced, partlyPlaced},
      {"a reference to no section", mainObject(unresolved), kCommands, {}, 1,
       "could not resolve section reference 'nowhere' in file './main.o'.", kAllPlaced, kAllPlaced},
      {"a relocation the core does not have", mainObject(unpatched), kCommands, {}, 1,
       "file './main.o', section '.code', unsupported relocation type.", kAllPlaced, kAllPlaced},
      {"a branch out of range", branchObject(false), kBranchCommands, {}, 1,
       "file './main.o', section 'code', Symbol 'far' out of range of relative branch instruction.", kBranchPlaced,
       kBranchPlaced},
      {"a fatal report after the placement", branchObject(true), kBranchCommands, {}, 255,
       "Unable to find symbol name in string table.", kBranchPlaced, kBranchPlaced},
      {"an executable that cannot be written", linked, kCommands, {"/o", "missing/a.out"}, 1,
       "Could not open Coff file 'missing/a.out' for writing.", kAllPlaced, kAllPlaced},
  };

  for (const Case& c : cases)
    for (MapTo to : {MapTo::nothing, MapTo::file, MapTo::stream}) {
      SCOPED_TRACE(std::string(c.what) +
                   (to == MapTo::nothing ? " without /m" : to == MapTo::file ? " to a file" : " to a pipe"));
      LinkDirectory dir;
      dir.writeObject("main.o", c.object);
      dir.write("link.lkr", c.commands);
      std::vector<std::string> arguments{"main.o", "link.lkr"};
      arguments.insert(arguments.end(), c.moreArguments.begin(), c.moreArguments.end());
      if (to == MapTo::file) {
        dir.write("link.map", kOldMap);
        arguments.insert(arguments.end(), {"/m", "link.map"});
      } else if (to == MapTo::stream) {
        arguments.insert(arguments.end(), {"/q", "/m", "/dev/stdout"});
      }
      RunResult result = dir.linkAtFixedTime(arguments);

      const bool succeeds = c.message.empty();
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(dir.exists("a.out"), succeeds);
      if (to == MapTo::stream) {
        EXPECT_EQ(result.output, c.streamed);
        continue;
      }
      EXPECT_EQ(result.output,
                banner() + (succeeds ? "Errors    : 0\n\n" : "Error - " + c.message + "\nErrors    : 1\n\n"));
      if (to == MapTo::file)
        EXPECT_EQ(dir.read("link.map"), c.map);
      else
        EXPECT_FALSE(dir.exists("link.map"));
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file left behind";
    }
}

// The call-graph steps end the program themselves, with status -1, before any
// map is written: an older map stays as it was.
TEST(LinkRun, CallGraphFailuresEndTheProgram) {
  const struct {
    std::vector<TestFunction> functions;
    std::string message;
  } cases[] = {
      {{{"start", {"f"}}, {"f", {}, 2}}, "unable to resolve symbol 'main'"},
      {{{"main", {"f"}}, {"f", {"main"}, 2}},
       "Recursion not supported for functions with locals of \"overlay\" storage class: f"},
      {{{"main", {"f"}}, {"f", {"*"}, 2}},
       "higher order function calls not supported yet in the presence of the overlay storage class"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    LinkDirectory dir;
    dir.writeObject("main.o", functionsObject(kCore14Code, c.functions));
    dir.write("link.lkr", kCommands);
    dir.write("link.map", kOldMap);
    RunResult result = dir.link({"main.o", "link.lkr", "/m", "link.map"});
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.output, banner() + "Error - " + c.message + "\nErrors    : 1\n\n");
    EXPECT_EQ(dir.read("link.map"), kOldMap);
    EXPECT_FALSE(dir.exists("a.out"));
  }
}

// A map that cannot be opened fails the link, which has written its
// executable all the same. It is opened once, for the full map, and reported
// once.
TEST(LinkRun, AMapThatCannotBeOpenedFailsTheLinkAndIsReportedOnce) {
  LinkDirectory dir;
  dir.writeObject("main.o", mainObject(Variation()));
  dir.write("link.lkr", kCommands);
  RunResult result = dir.link({"main.o", "link.lkr", "/m", "missing/link.map"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            banner() + "Error - Could not open map file 'missing/link.map' for writing.\nErrors    : 1\n\n");
  EXPECT_TRUE(dir.exists("a.out"));
}

// The executable goes where /o says, else to a.out.
TEST(LinkRun, ExecutableNamedByTheOutputSwitch) {
  LinkDirectory dir;
  dir.writeObject("main.o", mainObject(Variation()));
  dir.write("link.lkr", kCommands);
  RunResult result = dir.link({"/q", "main.o", "link.lkr", "/o", "main.cof"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(dir.exists("main.cof"));
  EXPECT_FALSE(dir.exists("a.out"));
}

// Under the link shell the check of the outputs looks for the sources of the
// listing, without a report of its own: a ".file" name missing from an
// object's string table is no source, and the link goes on to report what
// it reports alone (here the processors, before it comes to the names).
TEST(LinkRun, AFileNameMissingFromItsTableIsNoSourceOfTheListing) {
  LinkDirectory dir;
  CoffBuilder damaged = objectFor(kCore14Code);
  damaged.addSection({".code", STYP_TEXT, std::string(4, '\0')});
  damaged.addSymbol({".file", 0, N_DEBUG, 0, C_FILE, {CoffBuilder::raw(std::string("\x63\0\0\0", 4))}});
  dir.writeObject("a.o", damaged);
  dir.writeObject("b.o", objectFor(kCore12Code));
  dir.write("x.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\n");
  const std::string processors = "Error - processor types do not agree across all input files.\n";
  for (const char* program : {"_ostrel", "ostrel"}) {
    SCOPED_TRACE(program);
    RunResult run = runProgram(binDirectory() + "/" + program, {"x.lkr", "a.o", "b.o", "/o", "x.cof"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(processors), std::string::npos) << run.output;
  }
}

} // namespace
