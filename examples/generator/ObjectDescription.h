#ifndef OSTREL_EXAMPLES_GENERATOR_OBJECTDESCRIPTION_H
#define OSTREL_EXAMPLES_GENERATOR_OBJECTDESCRIPTION_H

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Coff.h"
#include "ProcessorTable.h"

// One relocatable object as its plain-text description states it: the
// processor, the source file, the sections with their bytes, relocations and
// line numbers, the symbols the object defines and the ones it refers to.
// The reader checks everything a description can get wrong, so the builder
// can turn any description it hands over into an object without a failure.
namespace objgen {

// Every number is the description's own: offsets count bytes from the start
// of their section, line is the line of the description (for messages),
// sourceLine the line of the source file that a word comes from.
struct Relocation {
  uint32_t offset = 0;
  uint16_t type = 0; // RELOCT_...
  std::string symbol;
  int16_t addend = 0;
  int line = 0;
};

struct LineEntry {
  uint32_t offset = 0;
  uint16_t sourceLine = 0;
  int function = -1; // index in Description::symbols of the enclosing function, -1 for none
};

struct Call {
  std::string callee;
  int line = 0;
};

// A label or a function that the object defines.
struct Symbol {
  std::string name;
  std::size_t section = 0; // index in Description::sections
  uint32_t offset = 0;
  bool global = false;
  bool function = false;
  std::string frame;      // the function's activation-record section, empty for none
  uint32_t interrupt = 0; // interrupt kind, 0 for an ordinary function
  std::vector<Call> calls;
  uint32_t size = 0; // a function's bytes, up to the next function or its section's end
  int line = 0;
};

struct Section {
  std::string name;
  Coff::ScnType kind = Coff::unknown;
  bool absolute = false;
  uint32_t address = 0; // in locations of the section's memory; 0 unless absolute
  bool overlay = false;
  bool shared = false;
  bool access = false;
  std::vector<uint8_t> bytes;
  std::vector<Relocation> relocations;
  std::vector<LineEntry> lines;
  int line = 0;
};

struct External {
  std::string name;
  int line = 0;
};

struct Description {
  std::string fileName;
  ProcType processor = 0;
  std::string source;
  std::vector<Section> sections;
  std::vector<Symbol> symbols; // in the order the description defines them
  std::vector<External> externals;
};

// A fault of a description; what() is "file:line: text", or "file: text"
// for a fault of the whole description.
class DescriptionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Reads a description; fileName is used in messages and kept in the result.
// Throws DescriptionError at the first fault.
Description readDescription(const std::string& fileName, std::istream& text);

// The object in memory, laid out for writing under objectName. Its time
// stamp is 0, so the same description always gives the same bytes.
Coff buildObject(const Description& description, const std::string& objectName);

// Bytes per location of the memory that holds a section of this kind: program
// memory for code and ROM data, data memory (8-bit locations) otherwise.
uint32_t bytesPerLocation(ProcType processor, Coff::ScnType kind);

} // namespace objgen

#endif
