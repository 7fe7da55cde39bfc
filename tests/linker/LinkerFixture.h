#ifndef OSTREL_TESTS_LINKER_LINKERFIXTURE_H
#define OSTREL_TESTS_LINKER_LINKERFIXTURE_H

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Coff.h"
#include "CoffBuilder.h"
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

// A region as the command-file reader makes it.
Memory codePage(const std::string& name, uint32_t start, uint32_t end, const std::string& fill = std::string());
Memory dataBank(const std::string& name, uint32_t start, uint32_t end, bool isProtected = false);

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

// A directory with the files of one link: objects written from fixture
// builders, command files and libraries, and _ostrel run on them there.
class LinkDirectory {
public:
  void write(const std::string& name, const std::string& bytes) const;
  void writeObject(const std::string& name, const CoffBuilder& object) const;
  RunResult link(const std::vector<std::string>& arguments) const;
  std::string read(const std::string& name) const { return readFile(cDir.file(name)); }
  bool exists(const std::string& name) const;
  const std::string& path() const { return cDir.path(); }

private:
  TempDir cDir;
};

#endif
