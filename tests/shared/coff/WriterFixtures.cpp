/*
 * Supplies COFF objects and libraries in two forms, as Coff structures in memory and as the exact
 * bytes expected in a file. threeSectionCoff and threeSectionBytes describe the same object, so a
 * change to one must be carried into the other. writtenBytes turns a Coff into a string by way of
 * a temporary stream, which lets a test compare the two forms directly. The small helpers at the
 * top fill single records and fixed-width text fields for these builders.
 */
#include "WriterFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>

#include "CoffFixtures.h"

namespace {

// Clearing the whole record gives a defined 0 to the fields that a caller does not set. The memset
// is valid only for plain records without constructors or owning members.
template <class Record> Record zeroed() {
  Record record;
  std::memset(&record, 0, sizeof record);
  return record;
}

scnhdr sectionHeader(const char* name, uint32_t address, uint32_t flags) {
  scnhdr hdr = zeroed<scnhdr>();
  // strncpy pads a short name with NULs to the end of the field, as the file format expects. A
  // name that fills the field gets no terminator, and a longer one is cut.
  std::strncpy(hdr._s_name, name, sizeof hdr._s_name);
  hdr.s_paddr = address;
  hdr.s_vaddr = address;
  hdr.s_flags = flags;
  return hdr;
}

// numaux only states how many auxiliary slots follow; the caller must push that many records right
// after this symbol.
syment symbol(const char* name, int16_t scnum, uint16_t type, int8_t sclass, int8_t numaux) {
  syment sym = zeroed<syment>();
  std::strncpy(sym._n_name, name, sizeof sym._n_name);
  sym.n_scnum = scnum;
  sym.n_type = type;
  sym.n_sclass = sclass;
  sym.n_numaux = numaux;
  return sym;
}

reloc relocation(uint32_t vaddr, uint32_t symndx, int16_t offset, uint16_t type) {
  reloc entry;
  entry.r_vaddr = vaddr;
  entry.r_symndx = symndx;
  entry.r_offset = offset;
  entry.r_type = type;
  return entry;
}

// fcnndx is the symbol table slot of the function that the line belongs to, and LINENO_HASFCN
// marks the entry as carrying it.
coff_lineno line(uint16_t lnno, uint32_t paddr, uint32_t fcnndx) {
  coff_lineno entry;
  entry.l_srcndx = 0;
  entry.l_lnno = lnno;
  entry.l_paddr = paddr;
  entry.l_flags = LINENO_HASFCN;
  entry.l_fcnndx = fcnndx;
  return entry;
}

// Cutting to width - 1 keeps room for at least one NUL. With width 10, 354 becomes "354l" and six
// NULs, while 1234567890 becomes "123456789" and one NUL, losing its last digit and the l. The
// width must be at least 1, since 0 would wrap around in the subtraction.
std::string numberField(uint64_t value, std::size_t width) {
  std::string text = std::to_string(value) + "l";
  text = text.substr(0, width - 1);
  return text + std::string(width - text.size(), '\0');
}

} // namespace

std::unique_ptr<Coff> threeSectionCoff() {
  std::unique_ptr<Coff> coff(new Coff);
  coff->cFileName = "three.o";
  coff->cFileHdr.f_opthdr = 16;
  coff->cOptHdr.magic = 0x5678;
  coff->cOptHdr.vstamp = 1;
  coff->cOptHdr.proc_type = 0x1108;
  coff->cOptHdr.rom_width_bits = 14;
  coff->cOptHdr.ram_width_bits = 8;
  // Section numbers count from 1, and the symbols below use them: _main lies in 1 (.text) and
  // _table in 3 (.idata).
  coff->cScnNum = {{1, ".text"}, {2, ".udata"}, {3, ".idata"}};
  // Only name, address and flags are set here. Size, file pointers and counts stay 0 until the
  // object is laid out; for .text the expected bytes then hold size 6 and the pointers 156, 165
  // and 201.
  coff->cScnHdr[".text"] = sectionHeader(".text", 0, STYP_TEXT);
  coff->cScnHdr[".udata"] = sectionHeader(".udata", 0x20, STYP_BSS);
  coff->cScnHdr[".idata"] = sectionHeader(".idata", 0x30, STYP_DATA);
  coff->cRawData[".text"] = Data(6, "\x01\x02\x03\x04\x05\x06");
  coff->cRawData[".udata"] = Data(4);
  coff->cRawData[".idata"] = Data(3, "\xAA\xBB\xCC");
  // Symbol indexes count auxiliary slots too: .file is 0, its aux 1, _main 2, its aux 3 and _table
  // 4. Inserting a symbol shifts the indexes used here, in the line entries and in x_endndx.
  coff->cRelocs[".text"] = {relocation(0, 2, 0, RELOCT_CALL), relocation(2, 4, -1, RELOCT_F)};
  coff->cRelocs[".idata"] = {relocation(1, 4, 2, RELOCT_LOW)};
  coff->cLineInfo[".text"] = {line(10, 0, 2), line(11, 1, 2), line(12, 2, 2)};
  coff->cSymTbl.push_back(symbol(".file", N_DEBUG, 0, C_FILE, 1));
  syment file = zeroed<syment>();
  // An auxiliary record occupies an ordinary symbol slot and is filled through auxAs. Offset 4 is
  // the first place after the string table's length word and must match the key in cStrTbl.
  auxAs<aux_file>(file).x_offset = 4;
  coff->cSymTbl.push_back(file);
  coff->cSymTbl.push_back(symbol("_main", 1, 0x20, C_EXT, 1));
  syment function = zeroed<syment>();
  auxAs<aux_fcn>(function).x_size = 6;
  // The end index names the slot after the function's own records, here _table. The line pointer
  // is left at 0; the expected bytes hold 233, the last of three 16-byte entries starting at 201.
  auxAs<aux_fcn>(function).x_endndx = 4;
  coff->cSymTbl.push_back(function);
  coff->cSymTbl.push_back(symbol("_table", 3, 0, C_EXT, 0));
  // Runs parallel to cSymTbl, one entry for each of the five slots, so both must grow together.
  coff->cAuxType = {AUX_NONE, AUX_FILE, AUX_NONE, AUX_FCN, AUX_NONE};
  coff->cStrTbl[4] = "source.asm";
  return coff;
}

// The offsets add up from the record sizes: 20 for the file header, 16 for the optional header and
// 3 * 40 for the sections give 156. Then come 9 bytes of contents (165), 3 * 12 of relocations
// (201), 3 * 16 of lines (249), 5 * 18 of symbols (339) and 15 of strings, 354 in all.
std::string threeSectionBytes() {
  return fromHex(
      // file header: magic, 3 sections, time 1700000000, symbols at 249, 5 slots, f_opthdr 16, flags 0
      "34 12  03 00  00 f1 53 65  f9 00 00 00  05 00 00 00  10 00  00 00"
      // optional header: magic 0x5678, vstamp 1, processor 0x1108, widths 14 and 8
      "78 56  01 00  08 11 00 00  0e 00 00 00  08 00 00 00"
      // section 1 at 36: .text, size 6, contents 156, relocations 165, lines 201, 2 and 3, code
      "2e 74 65 78 74 00 00 00  00 00 00 00  00 00 00 00  06 00 00 00"
      "9c 00 00 00  a5 00 00 00  c9 00 00 00  02 00  03 00  20 00 00 00"
      // section 2 at 76: .udata at 0x20, size 4, nothing in the file, uninitialised data
      "2e 75 64 61 74 61 00 00  20 00 00 00  20 00 00 00  04 00 00 00"
      "00 00 00 00  00 00 00 00  00 00 00 00  00 00  00 00  80 00 00 00"
      // section 3 at 116: .idata at 0x30, size 3, contents 162, relocation 189, no lines, data
      "2e 69 64 61 74 61 00 00  30 00 00 00  30 00 00 00  03 00 00 00"
      "a2 00 00 00  bd 00 00 00  00 00 00 00  01 00  00 00  40 00 00 00"
      // contents at 156: .text, then .idata
      "01 02 03 04 05 06  aa bb cc"
      // relocations at 165: {0, symbol 2, 0, RELOCT_CALL}, {2, symbol 4, -1, RELOCT_F}, {1, symbol 4, 2, RELOCT_LOW}
      "00 00 00 00  02 00 00 00  00 00  01 00"
      "02 00 00 00  04 00 00 00  ff ff  0a 00"
      "01 00 00 00  04 00 00 00  02 00  04 00"
      // line entries at 201: lines 10, 11, 12 at 0, 1, 2 in function 2
      "00 00 00 00  0a 00  00 00 00 00  01 00  02 00 00 00"
      "00 00 00 00  0b 00  01 00 00 00  01 00  02 00 00 00"
      "00 00 00 00  0c 00  02 00 00 00  01 00  02 00 00 00"
      // symbols at 249: .file (C_FILE, N_DEBUG, 1 aux), its aux_file (name at 4),
      "2e 66 69 6c 65 00 00 00  00 00 00 00  fe ff  00 00  67  01"
      "04 00 00 00  00 00 00 00  00 00 00 00 00 00 00 00 00 00"
      // _main (C_EXT, section 1, function, 1 aux), its aux_fcn (size 6, last line entry at 233, end 4),
      "5f 6d 61 69 6e 00 00 00  00 00 00 00  01 00  20 00  02  01"
      "00 00 00 00  06 00 00 00  e9 00 00 00  04 00 00 00  00 00"
      // _table (C_EXT, section 3)
      "5f 74 61 62 6c 65 00 00  00 00 00 00  03 00  00 00  02  00"
      // string table at 339: length 15, "source.asm"
      "0f 00 00 00  73 6f 75 72 63 65 2e 61 73 6d 00");
}

std::string emptyObjectBytes(uint32_t timdat) {
  std::string bytes = fromHex("34 12  00 00") + CoffBuilder::u32(timdat) +
                      fromHex("00 00 00 00  00 00 00 00  10 00  00 00");
  // The optional header is all zeros, and the string table is just its length word, which counts
  // itself and so holds 4. That makes 20 + 16 + 4 = 40 bytes.
  return bytes + std::string(16, '\0') + fromHex("04 00 00 00");
}

std::string memberHeader(const std::string& name, uint32_t date, uint64_t size) {
  // Cutting the name to 255 leaves room for the slash, so the blank count below cannot go under
  // zero. A header is 256 + 12 + 10 + 2 = 280 bytes long.
  std::string field = name.substr(0, 255) + "/";
  field += std::string(256 - field.size(), ' ');
  return field + numberField(date, 12) + numberField(size, 10) + "`\n";
}

// Members follow one another without padding, even after one of odd length.
std::string libraryBytes(const std::vector<LibraryMember>& members) {
  std::string bytes = "!<arch>\n";
  for (const LibraryMember& member : members)
    bytes += memberHeader(member.name, 0, member.bytes.size()) + member.bytes;
  return bytes;
}

std::string writtenBytes(Coff& coff) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr)
    return std::string();
  std::string bytes;
  if (coff.write(file, 0)) {
    // The stream position after the write is taken as the length, so write must finish at the end
    // of its output. A failed ftell gives -1 and ends as an empty string.
    long length = std::ftell(file);
    bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    // A stream needs repositioning between writing and reading.
    std::rewind(file);
    if (std::fread(&bytes[0], 1, bytes.size(), file) != bytes.size())
      bytes.clear();
  }
  std::fclose(file);
  return bytes;
}

// A directory that cannot be opened gives the same empty list as an empty one. Sorting is needed
// because readdir promises no order.
std::vector<std::string> directoryEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}
