#include "CoffFixtures.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>

#include "Error.h"
#include "RunProgram.h"

std::string fromHex(const std::string& hex) {
  std::string bytes;
  std::string digits;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c)))
      continue;
    digits += c;
    if (digits.size() == 2) {
      bytes += static_cast<char>(std::stoul(digits, nullptr, 16));
      digits.clear();
    }
  }
  if (!digits.empty())
    throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

std::string workedExampleBytes() {
  return fromHex(
      // file header: magic, 2 sections, time 1000000000, symbols at 194, 5 slots, f_opthdr 16, flags 0
      "34 12  02 00  00 ca 9a 3b  c2 00 00 00  05 00 00 00  10 00  00 00"
      // optional header: magic 0x5678, vstamp 1, processor 0x0107, widths 14 and 8
      "78 56  01 00  07 01 00 00  0e 00 00 00  08 00 00 00"
      // header of section 1 at 36: .text, size 6, contents 116, relocations 122, lines 146, 2 and 3, code
      "2e 74 65 78 74 00 00 00  00 00 00 00  00 00 00 00  06 00 00 00"
      "74 00 00 00  7a 00 00 00  92 00 00 00  02 00  03 00  20 00 00 00"
      // header of section 2 at 76: .udata at 0x20, size 10, nothing in the file, uninitialised data
      "2e 75 64 61 74 61 00 00  20 00 00 00  00 00 00 00  0a 00 00 00"
      "00 00 00 00  00 00 00 00  00 00 00 00  00 00  00 00  80 00 00 00"
      // contents of .text at 116
      "01 02 03 04 05 06"
      // relocations at 122: {0, symbol 2, 0, RELOCT_CALL}, {2, symbol 4, -2, RELOCT_F}
      "00 00 00 00  02 00 00 00  00 00  01 00"
      "02 00 00 00  04 00 00 00  fe ff  0a 00"
      // line entries at 146: lines 10, 11, 12 at 0, 2, 4 in function 2
      "00 00 00 00  0a 00  00 00 00 00  01 00  02 00 00 00"
      "00 00 00 00  0b 00  02 00 00 00  01 00  02 00 00 00"
      "00 00 00 00  0c 00  04 00 00 00  01 00  02 00 00 00"
      // symbols at 194: .file (C_FILE, N_DEBUG, 1 aux), its aux_file (name at 4),
      "2e 66 69 6c 65 00 00 00  00 00 00 00  fe ff  00 00  67  01"
      "04 00 00 00  00 00 00 00  00 00 00 00 00 00 00 00 00 00"
      // main (C_EXT, section 1, function, 1 aux), its aux_fcn (size 6, lines at 146, end 4),
      "6d 61 69 6e 00 00 00 00  00 00 00 00  01 00  20 00  02  01"
      "00 00 00 00  06 00 00 00  92 00 00 00  04 00 00 00  00 00"
      // buf (C_EXT, section 2)
      "62 75 66 00 00 00 00 00  00 00 00 00  02 00  00 00  02  00"
      // string table at 284: length 14, "prog1.asm"
      "0e 00 00 00  70 72 6f 67 31 2e 61 73 6d 00");
}

CoffBuilder workedExampleBuilder() {
  CoffBuilder coff;
  coff.timdat = 1000000000;
  coff.optionalHeader = {0x5678, 1, 0x0107, 14, 8};
  CoffBuilder::Section text{".text", 0x20, "\x01\x02\x03\x04\x05\x06"};
  text.relocs = {{0, 2, 0, 1}, {2, 4, -2, 10}};
  text.lines = {{0, 10, 0, 1, 2}, {0, 11, 2, 1, 2}, {0, 12, 4, 1, 2}};
  coff.addSection(text);
  CoffBuilder::Section udata{".udata", 0x80};
  udata.size = 10;
  udata.paddr = 0x20;
  coff.addSection(udata);
  coff.addSymbol({".file", 0, -2, 0, 103, {CoffBuilder::file("prog1.asm")}});
  coff.addSymbol({"main", 0, 1, 0x20, 2, {CoffBuilder::function(0, 6, 146, 4, 0)}});
  coff.addSymbol({"buf", 0, 2, 0, 2});
  return coff;
}

ReadResult readImage(const std::string& fileBytes, int base, const std::string& name) {
  TempDir dir;
  std::string path = dir.file("image");
  writeFile(path, fileBytes);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    throw std::runtime_error("cannot open " + path);
  ReadResult result;
  int before = Error::errors();
  testing::internal::CaptureStdout();
  result.coff.reset(Coff::make(file, base, name));
  result.output = testing::internal::GetCapturedStdout();
  result.errors = Error::errors() - before;
  std::fclose(file);
  return result;
}

std::string readerError(const std::string& tail, const std::string& name) {
  return "Error - Coff file '" + name + "' " + tail + "\n";
}
