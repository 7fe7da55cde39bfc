// Any byte string describes a linked executable: its processor, sections with
// contents and line entries, and a symbol table of sources, includes, listing
// switches and symbols. The fixture builder encodes it, the COFF reader reads
// it, and the converter makes the COD file and the listing from it, reading
// real source files. Nothing may crash, hang, leak or read out of bounds.
//
// Names are always in the string table, since a missing one ends the program
// by design (a fatal report), which a fuzzer would take for a crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Coff.h"
#include "Coff2Cod.h"
#include "CoffBuilder.h"
#include "Error.h"

namespace {

class Input {
public:
  Input(const uint8_t* data, std::size_t size) : cData(data), cSize(size) {}
  bool empty() const { return cAt >= cSize; }
  uint8_t byte() { return cAt < cSize ? cData[cAt++] : 0; }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t u32() { return static_cast<uint32_t>(u16() | u16() << 16); }
  std::string bytes(std::size_t count) {
    std::string text;
    while (count-- > 0 && !empty())
      text.push_back(static_cast<char>(byte()));
    return text;
  }

private:
  const uint8_t* cData;
  std::size_t cSize;
  std::size_t cAt = 0;
};

// A directory with three sources, made once per process and removed at its
// end. Its name is a plain array, which exit handlers can still read.
char gWorkDirectory[] = "/tmp/quelm-fuzz-XXXXXX";

void removeWorkDirectory() { std::filesystem::remove_all(gWorkDirectory); }

std::string workDirectory() {
  static const bool made = [] {
    if (::mkdtemp(gWorkDirectory) == nullptr)
      std::abort();
    std::string path = gWorkDirectory;
    std::ofstream(path + "/s0.asm") << "  movlw 1\n  nop\n\n  goto 0\n";
    std::ofstream(path + "/s1.inc") << "one\r\ntwo\nthree";
    std::ofstream(path + "/s2.asm") << std::string(1100, 'x') << "\nlast\n";
    std::atexit(removeWorkDirectory);
    return true;
  }();
  (void)made;
  return gWorkDirectory;
}

std::string sourceName(uint8_t choice) {
  const char* names[] = {"s0.asm", "s1.inc", "s2.asm", "missing.asm"};
  if (choice % 8 == 7)
    return std::string(70, 'n'); // too long for a source-name record
  return workDirectory() + "/" + names[choice % 4];
}

std::string symbolName(uint8_t choice) {
  switch (choice % 9) {
  case 0: return ".file";
  case 1: return ".eof";
  case 2: return ".list";
  case 3: return ".nolist";
  case 4: return "main";
  case 5: return "a_symbol_name_of_some_length";
  case 6: return std::string(200, 'L');
  case 7: return "x";
  default: return ".text";
  }
}

// An aux slot that the reader takes for a primary entry (its primary has no
// aux kind) is read by name: its first byte makes that name inline.
std::string inlineNamed(std::string slot) {
  if (slot.empty())
    slot.push_back('a');
  slot[0] = static_cast<char>(slot[0] | 1);
  return slot;
}

CoffBuilder describe(Input& in) {
  const uint32_t codes[] = {0x0101, 0x0102, 0x018a, 0x0195, 0x0777};
  const uint32_t widths[] = {14, 12, 16, 8, 10};
  uint8_t header = in.byte();
  CoffBuilder coff(header & 0x80 ? CoffBuilder::Variant::gnu : CoffBuilder::Variant::native);
  coff.optionalHeader = CoffBuilder::OptionalHeader(0, 0, codes[header % 5], widths[(header >> 3) % 5], 8);

  int sections = in.byte() % 5;
  for (int k = 0; k < sections; ++k) {
    const uint32_t kinds[] = {0x20, 0x100, 0x40, 0x80, 0x20 | 0x40};
    uint8_t kind = in.byte();
    uint32_t paddr = in.u32();
    if ((kind & 0x80) == 0)
      paddr &= 0x3FFFF; // mostly within the pages of real processors
    CoffBuilder::Section section(".s" + std::to_string(k), kinds[kind % 5], in.bytes(in.u16() % 1024));
    section.paddr = paddr;
    int lines = in.byte() % 16;
    for (int i = 0; i < lines; ++i)
      section.lines.push_back(CoffBuilder::Line(in.byte() % 24, in.byte() % 8, paddr + in.byte() % 32 - 4));
    coff.addSection(section);
  }

  while (!in.empty()) {
    uint8_t choice = in.byte();
    const int8_t classes[] = {103, 0, 2, 3, 6, 103, 0, 1};
    int8_t sclass = classes[(choice >> 4) % 8];
    std::string name = sclass == 103 ? ".file" : symbolName(choice);
    int16_t scnum = static_cast<int16_t>(static_cast<int8_t>(in.byte()) % 6);
    uint32_t value = in.byte() % 8 == 0 ? in.u32() : in.byte() % 10;
    std::vector<CoffBuilder::Aux> aux;
    int numaux = choice & 0x3;
    for (int i = 0; i < numaux && i < 2; ++i) {
      if (sclass == 103 && i == 0)
        aux.push_back(CoffBuilder::file(sourceName(in.byte()), in.byte() % 6));
      else
        aux.push_back(CoffBuilder::raw(inlineNamed(in.bytes(18))));
    }
    coff.addSymbol(CoffBuilder::Symbol(name, value, scnum, 0, sclass, aux));
  }
  return coff;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  Input in(data, size);
  if (in.empty())
    return 0;
  uint8_t options = in.byte();
  std::string bytes = describe(in).build().bytes;

  std::FILE* file = ::fmemopen(&bytes[0], bytes.size(), "rb");
  if (file == nullptr)
    return 0;
  std::unique_ptr<Coff> coff(Coff::make(file, 0, workDirectory() + "/fuzz.cof"));
  std::fclose(file);
  if (!coff)
    return 0;
  Coff2Cod converter;
  const int pageLengths[] = {0, 1, 3, -2};
  if (converter.transform(*coff, pageLengths[options % 4], (options & 0x4) != 0) == nullptr)
    return 0;
  if (converter.preWrite(converter.codFileName()))
    converter.write(converter.codFileName());
  return 0;
}
