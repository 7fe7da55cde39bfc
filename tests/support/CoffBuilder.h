#ifndef OSTREL_TESTS_COFFBUILDER_H
#define OSTREL_TESTS_COFFBUILDER_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// COFF images for tests, encoded here byte by byte in little-endian order. It
// uses neither the Coff class nor any writer of the project, so a fixture and
// the code under test cannot share a mistake.
//
// Layout that build() produces, with every pointer and count computed from it:
//   file header (20 bytes) at 0;
//   native: optional header (16 bytes) at 20, f_opthdr 16;
//   GNU:    gnuOptHdrSize zero bytes at 20, f_opthdr gnuOptHdrSize;
//   section headers (40 bytes each), in the order the sections were added;
//   contents of every section that has bytes in the file, in section order;
//   relocations of all sections, in section order (native 12, GNU 10 bytes);
//   line entries of all sections, in section order (native 16, GNU 6 bytes);
//   symbol table (18 bytes a slot; f_symptr is 0 when it has no slot);
//   string table: u32 length (4 + every string with its NUL), then the strings.
// A pointer is 0 where its part is empty, as the native writer lays it out.
//
// Typical use:
//   CoffBuilder coff;
//   coff.optionalHeader.procType = 0x1108;
//   int text = coff.addSection({".text", 0x20, "\x01\x02"});
//   coff.addSymbol({"main", 0, int16_t(text), 0x20, 2, {CoffBuilder::function(0, 0, 0, 0, 0)}});
//   CoffBuilder::Image image = coff.build();   // image.bytes is the file
class CoffBuilder {
public:
  enum class Variant { native, gnu };

  // Constructors rather than bare aggregates, so a brace list may stop early
  // without compiler warnings.
  struct OptionalHeader {
    OptionalHeader(uint16_t magic = 0, uint16_t vstamp = 0, uint32_t procType = 0, uint32_t romWidthBits = 0,
                   uint32_t ramWidthBits = 0)
        : magic(magic), vstamp(vstamp), procType(procType), romWidthBits(romWidthBits),
          ramWidthBits(ramWidthBits) {}
    uint16_t magic = 0;
    uint16_t vstamp = 0;
    uint32_t procType = 0; // processor code in the low 16 bits
    uint32_t romWidthBits = 0;
    uint32_t ramWidthBits = 0;
  };

  struct Reloc {
    Reloc(uint32_t vaddr = 0, uint32_t symndx = 0, int16_t offset = 0, uint16_t type = 0)
        : vaddr(vaddr), symndx(symndx), offset(offset), type(type) {}
    uint32_t vaddr = 0;
    uint32_t symndx = 0;
    int16_t offset = 0; // not in the GNU record
    uint16_t type = 0;
  };

  // GNU records hold only paddr and lnno; a record with lnno 0 starts a
  // function and carries the function's symbol index in paddr.
  struct Line {
    Line(uint32_t srcndx = 0, uint16_t lnno = 0, uint32_t paddr = 0, uint16_t flags = 0, uint32_t fcnndx = 0)
        : srcndx(srcndx), lnno(lnno), paddr(paddr), flags(flags), fcnndx(fcnndx) {}
    uint32_t srcndx = 0;
    uint16_t lnno = 0;
    uint32_t paddr = 0;
    uint16_t flags = 0;
    uint32_t fcnndx = 0;
  };

  struct Section {
    Section(std::string name = std::string(), uint32_t flags = 0, std::string data = std::string(),
            std::optional<uint32_t> size = std::nullopt)
        : name(std::move(name)), flags(flags), data(std::move(data)), size(size) {}
    std::string name; // more than 8 characters: kept in the string table
    uint32_t flags = 0;
    // Written to the file unless empty or flags has STYP_BSS (0x80); such a
    // section gets s_scnptr 0.
    std::string data;
    std::optional<uint32_t> size; // s_size when it is not data.size() (uninitialised data)
    uint32_t paddr = 0;
    uint32_t vaddr = 0;
    std::vector<Reloc> relocs;
    std::vector<Line> lines;
    bool nameInStringTable = false; // also a short name
  };

  // One 18-byte auxiliary slot.
  struct Aux {
    std::string bytes;    // the slot, zero-padded to 18 bytes
    bool isFile = false;  // a .file entry: its name is encoded by variant
    std::string fileName;
    uint32_t incline = 0;
  };

  struct Symbol {
    Symbol(std::string name = std::string(), uint32_t value = 0, int16_t scnum = 0, uint16_t type = 0,
           int8_t sclass = 0, std::vector<Aux> aux = std::vector<Aux>())
        : name(std::move(name)), value(value), scnum(scnum), type(type), sclass(sclass), aux(std::move(aux)) {}
    std::string name; // more than 8 characters: kept in the string table
    uint32_t value = 0;
    int16_t scnum = 0;
    uint16_t type = 0;
    int8_t sclass = 0;
    std::vector<Aux> aux; // n_numaux is their count
    bool nameInStringTable = false;
  };

  // Where build() put each part, for tests that patch or check bytes.
  struct SectionOffsets {
    uint32_t header = 0;
    uint32_t contents = 0; // 0 when the file holds no bytes of the section
    uint32_t relocs = 0;
    uint32_t lines = 0;
  };
  struct Image {
    std::string bytes;
    std::vector<SectionOffsets> sections; // [k] is section number k + 1
    uint32_t symbolTable = 0;              // where it starts, even when empty
    uint32_t stringTable = 0;
    uint32_t symbolOffset(uint32_t index) const { return symbolTable + 18 * index; }
  };

  explicit CoffBuilder(Variant variant = Variant::native);

  // File header fields; f_nscns, f_symptr, f_nsyms and f_opthdr come from the layout.
  uint16_t magic = 0x1234;
  uint32_t timdat = 0;
  uint16_t flags = 0;
  OptionalHeader optionalHeader; // written only in the native variant
  uint16_t gnuOptHdrSize = 0;    // f_opthdr of a GNU image

  int addSection(const Section& section);  // returns the section number, from 1
  uint32_t addSymbol(const Symbol& symbol); // returns its index; its aux slots follow it
  // Appends a string (even one already there) and returns its offset. Names
  // reuse the offset of an equal string added before.
  uint32_t addString(const std::string& text);

  Image build() const;

  // Auxiliary slots.
  static Aux raw(const std::string& bytes); // at most 18 bytes
  // Native: x_offset of the name in the string table, x_incline. GNU: the name
  // inline, NUL-padded, cut at 18 bytes (no NUL when it has 18 or more).
  static Aux file(const std::string& name, uint32_t incline = 0);
  static Aux section(uint32_t length, uint16_t nreloc, uint16_t nlinno);
  static Aux function(uint32_t tagndx, uint32_t size, uint32_t lnnoptr, uint32_t endndx, int16_t actscnum);
  static Aux call(uint32_t calleendx, uint32_t isInterrupt);

  // Little-endian pieces, for raw slots and for patching images.
  static std::string u16(uint16_t value);
  static std::string u32(uint32_t value);
  static void putU16(std::string& bytes, std::size_t offset, uint16_t value);
  static void putU32(std::string& bytes, std::size_t offset, uint32_t value);

private:
  uint32_t nameOffset(const std::string& text);
  std::string nameField(const std::string& name, bool inStringTable);
  std::string auxSlot(const Aux& aux);

  Variant cVariant;
  std::vector<Section> cSections;
  std::vector<std::string> cSectionNames; // 8-byte name fields
  std::string cSymbols;                   // encoded slots
  uint32_t cSlots = 0;
  std::vector<std::string> cStrings;
  std::vector<uint32_t> cStringOffsets;
  uint32_t cNextString = 4;
};

#endif
