// The whole link on arbitrary input: the input's first byte picks a processor
// core and what the rest is. Either the rest is an object file, linked in a
// private directory with a fixed small object of that core and a fixed command
// file, as `_ostrel fixed.o fuzz.o link.lkr /m out.map /o out.cof` would
// link them; or it is a library file, from which a fixed object that
// calls two library functions ("led_init" and "delay" on Core14, "port_init"
// and "wait" on Core16E) imports its members, as
// `_ostrel fixed.o caller.o fuzz.lib link.lkr /l . /m out.map /o out.cof`.
// Nothing may crash, hang, leak or read out of bounds; a link that succeeds
// writes an executable that reads back and passes its own check, one that
// fails leaves no executable; nothing but the executable and the map appears;
// and the same inputs link to the same bytes.
//
// Two kinds of ending are by design and are not findings. A name that the
// string table lacks ends the program where it is read (FuzzSupport and
// linkerNamesKnown screen such objects and library members out). And the
// call-graph steps end the program for what overlaid activation records
// cannot handle (no "main", a call through a pointer, recursion): that ending
// goes through Error::terminate, which this target has the link editor wrap
// (see linker_link.cmake) so that it throws instead.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Archive.h"
#include "Coff.h"
#include "Error.h"
#include "FuzzSupport.h"
#include "Linker.h"
#include "ObjectDescription.h"
#include "Parser.h"
#include "Clock.h"
#include "SymbolWalk.h"

namespace {

using fuzz::check;

// The fixed object of a core: "main" with an activation record, calling a
// function of its own; initialised and uninitialised data; relocations of
// the common kinds. The fuzzed object may use its global names.
struct Setup {
  const char* description;
  const char* commands;
  const char* caller; // the object that calls the library's functions
};

// The end of both fixed objects: the uninitialised data's label, and the
// activation record of "main".
#define FIXED_OBJECT_TAIL                                                                                                     \
  "label count global\n"                                                                                              \
  "  space 2\n"                                                                                                       \
  "section .frame_main actrec\n"                                                                                      \
  "label local\n"                                                                                                     \
  "  space 1\n"                                                                                                       \
  "extern _stack\n"

const Setup kSetups[] = {
    {// Core14
     "processor K14-054\n"
     "source fixed.src\n"
     "section .code_fixed code\n"
     "function main global frame .frame_main calls fixed_helper\n"
     "  word 3000 line 1 LOW _stack\n"
     "  word 0084 line 1\n"
     "  word 1283 line 2 BANKSEL value\n"
     "  word 1303 line 2\n"
     "  word 0800 line 2 F value\n"
     "  word 118A line 3 PAGESEL_BITS fixed_helper\n"
     "  word 120A line 3\n"
     "  word 2000 line 3 CALL fixed_helper\n"
     "  word 00A0 line 4 F local\n"
     "  word 2800 line 5 GOTO main\n"
     "function fixed_helper global\n"
     "  word 0AA0 line 6 F count\n"
     "  word 0008 line 7\n"
     "section .idata_fixed idata\n"
     "label value global\n"
     "  data 2A 00\n"
     "section .udata_fixed udata\n" FIXED_OBJECT_TAIL,
     "CODEPAGE NAME=vectors START=0x0    END=0x4    PROTECTED FILL=0x3FFF\n"
     "CODEPAGE NAME=page0   START=0x5    END=0x7FF\n"
     "CODEPAGE NAME=page1   START=0x800  END=0xFFF\n"
     "DATABANK NAME=sfr0    START=0x0    END=0x1F   PROTECTED\n"
     "DATABANK NAME=gpr0    START=0x20   END=0x6F\n"
     "DATABANK NAME=sfr1    START=0x80   END=0x9F   PROTECTED\n"
     "DATABANK NAME=gpr1    START=0xA0   END=0xFF\n"
     "SHAREBANK NAME=shared START=0x70   END=0x7F\n"
     "SECTION NAME=.code_fixed ROM=page0\n"
     "STACK SIZE=0x10 RAM=gpr1\n",
     "processor K14-054\n"
     "source caller.src\n"
     "section .code_caller code\n"
     "function caller global calls led_init delay\n"
     "  word 118A line 1 PAGESEL_BITS led_init\n"
     "  word 120A line 1\n"
     "  word 2000 line 1 CALL led_init\n"
     "  word 118A line 2 PAGESEL_BITS delay\n"
     "  word 120A line 2\n"
     "  word 2000 line 2 CALL delay\n"
     "  word 0008 line 3\n"
     "extern led_init delay\n"},
    {// Core16E
     "processor K16E-172\n"
     "source fixed.src\n"
     "section .code_fixed code\n"
     "function main global frame .frame_main calls fixed_helper\n"
     "  word EE10 line 1 LFSR1 _stack\n"
     "  word F000 line 1 LFSR2 _stack\n"
     "  word 0100 line 2 MOVLB value\n"
     "  word 5000 line 2 F value ACCESS value\n"
     "  word EC00 line 3 CALL fixed_helper\n"
     "  word F000 line 3 CALL2 fixed_helper\n"
     "  word C000 line 4 FF1 value\n"
     "  word F000 line 4 FF2 local\n"
     "  word D000 line 5 BRA main\n"
     "function fixed_helper global\n"
     "  word 2A00 line 6 F count ACCESS count\n"
     "  word E100 line 6 CONDBRA fixed_helper\n"
     "  word 0012 line 7\n"
     "section .idata_fixed idata\n"
     "label value global\n"
     "  data 2A 00 01\n"
     "section .udata_fixed udata access\n" FIXED_OBJECT_TAIL,
     "CODEPAGE   NAME=vectors START=0x0    END=0x17    PROTECTED FILL=0xFFFF\n"
     "CODEPAGE   NAME=program START=0x18   END=0x7FFF\n"
     "ACCESSBANK NAME=access  START=0x0    END=0x5F\n"
     "DATABANK   NAME=gpr0    START=0x60   END=0xFF\n"
     "DATABANK   NAME=gpr1    START=0x100  END=0x1FF\n"
     "DATABANK   NAME=gpr2    START=0x200  END=0x2FF\n"
     "ACCESSBANK NAME=sfr     START=0xF60  END=0xFFF   PROTECTED\n"
     "SECTION NAME=.idata_fixed RAM=gpr1\n"
     "STACK SIZE=0x20 RAM=gpr2\n",
     "processor K16E-172\n"
     "source caller.src\n"
     "section .code_caller code\n"
     "function caller global calls port_init wait\n"
     "  word EC00 line 1 CALL port_init\n"
     "  word F000 line 1 CALL2 port_init\n"
     "  word EC00 line 2 CALL wait\n"
     "  word F000 line 2 CALL2 wait\n"
     "  word 0012 line 3\n"
     "extern port_init wait\n"},
};
const std::size_t kSetupCount = sizeof kSetups / sizeof kSetups[0];

// What Error::terminate does in this target: the link editor sends every call
// of it from outside its own file here.
struct LinkEnded {
  int status;
};

std::string setupDirectory(std::size_t setup) { return fuzz::privateDirectory() + "/core" + std::to_string(setup); }

void writeSetups() {
  for (std::size_t k = 0; k < kSetupCount; ++k) {
    const std::string directory = setupDirectory(k);
    std::filesystem::create_directory(directory);
    for (const auto& object : {std::make_pair("fixed", kSetups[k].description),
                               std::make_pair("caller", kSetups[k].caller)}) {
      std::istringstream text(object.second);
      objgen::Description description = objgen::readDescription(std::string(object.first) + ".desc", text);
      Coff built = objgen::buildObject(description, directory + "/" + object.first + ".o");
      check(built.write());
    }
    fuzz::writeFile(directory + "/link.lkr", kSetups[k].commands);
  }
}

// The names the linker reads where its own walk over the symbol table finds
// them: each primary entry skips its n_numaux slots, whatever the reader took
// them for. The string-table merge reads the name of every primary of that
// walk, and the file name in the slot after each one named ".file". The
// Core16E patcher reads the name of every relocation's symbol, which may be
// any slot; the merge renumbers the names of the slots that the reader took
// for entries, but an auxiliary slot read as a name keeps its old offset.
bool linkerNamesKnown(const Coff& coff) {
  const std::vector<syment>& table = coff.cSymTbl;
  auto known = [&](const syment& entry) { return !Coff::needsString(entry) || fuzz::nameKnown(entry._n_offset, coff); };
  for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
    if (!known(table[i]))
      return false;
    if (table[i].n_numaux > 0 && i + 1 < table.size() && Coff::getName(table[i], coff.cStrTbl) == ".file" &&
        !fuzz::nameKnown(auxAs<aux_file>(table[i + 1]).x_offset, coff))
      return false;
  }
  for (const auto& section : coff.cRelocs)
    for (const reloc& r : section.second)
      if (r.r_symndx < table.size() && Coff::needsString(table[r.r_symndx]) &&
          (coff.cAuxType[r.r_symndx] != AUX_NONE || !known(table[r.r_symndx])))
        return false;
  return true;
}

std::set<std::string> filesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// Whether every member that the library reader reaches can be imported
// without a fatal report: the library is read as the link reads it.
bool libraryMembersKnown(std::vector<uint8_t>& bytes) {
  if (!fuzz::libraryReadable(bytes))
    return false;
  fuzz::writeFile("fuzz.lib", std::string(bytes.begin(), bytes.end()));
  std::unique_ptr<Archive> library(Archive::make("fuzz.lib"));
  if (!library)
    return true; // the link fails where it reads the library
  for (const ArchiveMember& member : library->cMemberList) {
    std::unique_ptr<Coff> coff(member.makeCoff());
    if (coff && (!fuzz::symbolNamesKnown(*coff) || !linkerNamesKnown(*coff)))
      return false;
  }
  return true;
}

// One link as the linker's main runs it; false when it failed or ended.
bool linkOnce(const std::vector<std::string>& inputs, const std::string& output, const std::string& map) {
  std::vector<std::string> arguments = inputs;
  arguments.insert(arguments.end(), {"link.lkr", "/m", map, "/o", output});
  Error::startRun();
  Error::quiet(true);
  try {
    Linker linker;
    Parser parser;
    parser.parse(LinkCommandLine(arguments), linker);
    std::string err;
    return linker.run(err);
  } catch (const LinkEnded& ended) {
    // Only the call-graph steps end a link on their own, with status -1.
    check(ended.status == -1);
    return false;
  }
}

} // namespace

extern "C" [[noreturn]] void __wrap__ZN5Error9terminateEi(int status) { throw LinkEnded{status}; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::absoluteArguments(argc, argv);
  Error::quiet(true);
  platform::setClockForTests(1781179200);
  writeSetups();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t first = in.byte();
  const std::size_t setup = first % kSetupCount;
  const bool isLibrary = (first / kSetupCount) % 2 == 1;
  const std::string input = isLibrary ? "fuzz.lib" : "fuzz.o";
  const std::vector<std::string> inputs = isLibrary ? std::vector<std::string>{"fixed.o", "caller.o", input, "/l", "."}
                                                    : std::vector<std::string>{"fixed.o", input};
  std::vector<uint8_t> bytes = in.rest();

  const std::string directory = setupDirectory(setup);
  check(::chdir(directory.c_str()) == 0);
  for (const char* name : {"fuzz.o", "fuzz.lib", "out.cof", "out.map", "again.cof", "again.map"})
    std::filesystem::remove(name);
  if (isLibrary) {
    if (!libraryMembersKnown(bytes))
      return 0;
  } else {
    std::unique_ptr<Coff> screened = fuzz::readScreened(bytes, "fuzz.o");
    if (!screened || !fuzz::symbolNamesKnown(*screened) || !linkerNamesKnown(*screened))
      return 0;
    fuzz::writeFile("fuzz.o", std::string(bytes.begin(), bytes.end()));
  }

  const bool linked = linkOnce(inputs, "out.cof", "out.map");
  std::set<std::string> expected = {"fixed.o", "caller.o", input, "link.lkr"};
  if (linked) {
    std::unique_ptr<Coff> executable(Coff::make("out.cof"));
    check(executable != nullptr && executable->verify());
    expected.insert({"out.cof", "out.map"});
  } else {
    check(!std::filesystem::exists("out.cof"));
    if (std::filesystem::exists("out.map")) // the error map of a failed link
      expected.insert("out.map");
  }
  check(filesIn(directory) == expected);

  // The same inputs give the same bytes, whatever the addresses of this run.
  check(linkOnce(inputs, "again.cof", "again.map") == linked);
  check(fuzz::readFile("again.cof") == fuzz::readFile("out.cof"));
  check(fuzz::readFile("again.map") == fuzz::readFile("out.map"));
  return 0;
}
