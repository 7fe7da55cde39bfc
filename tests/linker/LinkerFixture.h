#ifndef OSTREL_TESTS_LINKER_LINKERFIXTURE_H
#define OSTREL_TESTS_LINKER_LINKERFIXTURE_H

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Coff.h"
#include "CoffBuilder.h"
#include "FixedTime.h"
#include "Linker.h"
#include "RunProgram.h"

// Helpers shared by the linker's tests: objects made with the fixture
// builder, read back through the project's reader, and links run through
// the real program in a temporary directory.

// The image read with the project's reader under the given name; the test
// fails (and null is returned) when it cannot be read.
std::unique_ptr<Coff> readImage(const CoffBuilder::Image& image, const std::string& name);
// Appends the object to the link's inputs, as buildCoffs would.
Coff& addInput(Linker& linker, const CoffBuilder& object, const std::string& name);

// Places a section of the link's inputs in a region as the placement and
// load steps would (the region must be an element of one of the linker's
// region lists, with its width set): allocated relocatable, or absolute at
// absStart, with its merged size and overlay flag from cScnSize and
// cScnOverlay; recorded in cScnMem; and every input that has the section
// loaded there in input order. A failure fails the test.
void placeSection(Linker& linker, Memory& region, const std::string& secName,
                  std::optional<uint32_t> absStart = std::nullopt);

// An object of the processor with that code and nothing in it yet.
CoffBuilder objectFor(uint32_t processorCode);
// A section of size bytes whose contents the file does not hold (they read as zeros).
CoffBuilder::Section sectionOfSize(const std::string& name, uint32_t flags, uint32_t size,
                                   uint32_t paddr = 0);
// What the link run does with the inputs before the symbols: the processor
// check, which gives every region its location width, and the merge of the
// section attributes. False, with a test failure, when either fails.
bool mergeInputs(Linker& linker);

// A function of a test program. Its entry is followed by its aux_fcn and one
// call entry per call: a callee defined in the same object is called through
// its own entry, any other name through an external reference entry that the
// object adds after its functions; "*" is a call through a pointer.
struct TestFunction {
  TestFunction(std::string name, std::vector<std::string> calls = {}, int recordSize = -1,
               uint32_t interruptKind = 0)
      : name(std::move(name)), calls(std::move(calls)), recordSize(recordSize), interruptKind(interruptKind) {}
  std::string name;
  std::vector<std::string> calls;
  // The size of its activation-record section, named after the function with
  // "_ar" appended; -1 for a function without one.
  int recordSize;
  uint32_t interruptKind;
  int8_t storageClass = C_EXT;
};
// An object with one code section ".text" and the functions with their
// activation-record sections.
CoffBuilder functionsObject(uint32_t processorCode, const std::vector<TestFunction>& functions);
// Binds every external reference of the inputs to the definition of that name,
// as the symbol steps do before the call graph is built.
void bindExternals(Linker& linker);

// A region as the command-file reader makes it.
Memory codePage(const std::string& name, uint32_t start, uint32_t end, const std::string& fill = std::string());
Memory dataBank(const std::string& name, uint32_t start, uint32_t end, bool isProtected = false);
// The regions of most placement tests: CODEPAGE "page" 0x000-0x0FF and
// DATABANK "bank" 0x20-0x7F.
void addPageAndBank(Linker& linker);

// Placement and loading as the allocation steps leave them, for tests of the
// steps after them. placeSection puts a section (length in bytes) at start in
// the region, as an absolute section would lie, and enters the region in
// cScnMem; loadParts then loads every input's part of every section, in input
// order, as long as its section header says, as the load step does.
void placeSection(Linker& linker, Memory& region, const std::string& name, uint32_t start, uint32_t length,
                  bool overlay = false);
void loadParts(Linker& linker);
// The region of that name among the link's four lists.
Memory& regionNamed(Linker& linker, const std::string& name);

// While it lives, the platform clock stands at when and local time is
// universal time, so that the dates of written files are known.
class FixedLocalTime {
public:
  explicit FixedLocalTime(std::time_t when);
  ~FixedLocalTime();
  FixedLocalTime(const FixedLocalTime&) = delete;
  FixedLocalTime& operator=(const FixedLocalTime&) = delete;

private:
  std::string cOldZone;
  bool cHadZone;
};

// Processor codes of one type per core.
const uint32_t kCore14Code = 0x0136;  // K14-054: 4 pages, 4 banks
const uint32_t kCore12Code = 0x0102;  // K12-002: 2 pages, 4 banks
const uint32_t kCore16Code = 0x018a;  // K16-138
const uint32_t kCore16ECode = 0x01ac; // K16E-172: 128 KiB of program memory

// Instruction words as section contents, each low byte first.
std::string programWords(const std::vector<uint16_t>& words);
// quelm and brask convert the executable of that directory without an error,
// each writing its file beside it.
void expectConverters(const std::string& directory, const std::string& executable);
// The bytes that a Coff holds for a section; empty when it holds none.
std::string sectionBytes(const Coff& coff, const std::string& section);

// A directory with the files of one link: objects written from fixture
// builders, command files and libraries, and _ostrel run on them there.
class LinkDirectory {
public:
  void write(const std::string& name, const std::string& bytes) const;
  void writeObject(const std::string& name, const CoffBuilder& object) const;
  // A library of objects of this directory, made by the project's librarian.
  void makeLibrary(const std::string& name, const std::vector<std::string>& members) const;
  RunResult link(const std::vector<std::string>& arguments) const;
  // The same with the clock at kFixedTestTime and local time in UTC, so that
  // maps carry a known date: "Thu Jun 11 12:00:00 2026".
  RunResult linkAtFixedTime(const std::vector<std::string>& arguments) const;
  std::string read(const std::string& name) const { return readFile(cDir.file(name)); }
  bool exists(const std::string& name) const;
  const std::string& path() const { return cDir.path(); }
  // A written executable read back with the project's reader; a test failure
  // when it does not read or fails Coff::verify, and null when it does not read.
  std::unique_ptr<Coff> readExecutable(const std::string& name) const;

private:
  TempDir cDir;
};

#endif
