// Converts a Core16E executable of 64 KiB of code with 20,000 symbols and
// 50,000 line entries over 50 source files (scale 1), and the same at larger
// scales (default 1 2 4 8): code, symbols and line entries grow with the
// scale, the number of sources stays 50. Prints the best of three times of
// reading the executable, converting it with its listing, and writing the COD
// file. Beyond scale 8 the COD file would need more blocks than its 16-bit
// block numbers reach, which the writer refuses.
#include <chrono>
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

const int kSources = 50;
const uint32_t kCore16E = 0x0195;

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct Sizes {
  uint32_t codeBytes;
  int symbols;
  int lineEntries;
};

// Sources source<k>.asm, each with its share of lines and one line entry per
// line; the symbols of a source stand between its ".file" and its ".eof", so
// the listing's scans pass them.
std::string buildExecutable(const std::string& dir, const Sizes& sizes) {
  CoffBuilder coff;
  coff.flags = 0x0002;
  coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, kCore16E, 8, 8);

  std::string code;
  for (uint32_t i = 0; i < sizes.codeBytes / 2; ++i)
    code += CoffBuilder::u16(i % 7 == 0 ? 0xC012 : (i % 7 == 1 ? 0xF034 : 0x0E05));
  CoffBuilder::Section text(".text", 0x20, code);
  int linesPerSource = sizes.lineEntries / kSources;
  int symbolsPerSource = (sizes.symbols - 3 * kSources) / kSources; // .file, its aux and .eof count as symbols
  for (int source = 0; source < kSources; ++source) {
    uint32_t fileIndex = static_cast<uint32_t>(source * (3 + symbolsPerSource));
    for (int line = 1; line <= linesPerSource; ++line) {
      uint32_t entry = static_cast<uint32_t>(source * linesPerSource + line - 1);
      text.lines.push_back(CoffBuilder::Line(fileIndex, static_cast<uint16_t>(line), (2 * entry) % sizes.codeBytes));
    }
  }
  coff.addSection(text);

  for (int source = 0; source < kSources; ++source) {
    std::string name = dir + "/source" + std::to_string(source) + ".asm";
    std::string text;
    for (int line = 1; line <= linesPerSource; ++line)
      text += "        movlw   " + std::to_string(line) + "        ; line " + std::to_string(line) + "\n";
    writeFile(name, text);
    coff.addSymbol(CoffBuilder::Symbol(".file", 0, -2, 0, 103, {CoffBuilder::file(name)}));
    for (int k = 0; k < symbolsPerSource; ++k) {
      uint32_t value = static_cast<uint32_t>((source * symbolsPerSource + k) * 2) % sizes.codeBytes;
      coff.addSymbol(CoffBuilder::Symbol("symbol_" + std::to_string(source) + "_" + std::to_string(k), value, 1, 0, 2));
    }
    coff.addSymbol(CoffBuilder::Symbol(".eof", 0, -2, 0, 0));
  }
  std::string path = dir + "/prog.cof";
  writeFile(path, coff.build().bytes);
  return path;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void run(int scale, const std::string& dir) {
  Sizes sizes{65536u * static_cast<uint32_t>(scale), 20000 * scale, 50000 * scale};
  std::string path = buildExecutable(dir, sizes);
  double best = 1e9;
  std::size_t listing = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<Coff> coff(Coff::make(path));
    Coff2Cod converter;
    if (!coff || converter.transform(*coff, 60, false) == nullptr || !converter.createListFile(*coff) ||
        !converter.preWrite(converter.codFileName()) || !converter.write(converter.codFileName())) {
      std::fprintf(stderr, "conversion failed\n");
      std::exit(1);
    }
    best = std::min(best, seconds(start));
    listing = 0;
    for (const auto& page : converter.cLineInfoTable)
      listing += page.size();
  }
  std::printf("scale %d: %6u code bytes, %6d symbols, %6d line entries, %d sources: %.3f s (%zu line records)\n",
              scale, sizes.codeBytes, sizes.symbols, sizes.lineEntries, kSources, best, listing);
}

} // namespace

int main(int argc, char* argv[]) {
  std::vector<int> scales;
  for (int i = 1; i < argc; ++i)
    scales.push_back(std::atoi(argv[i]));
  if (scales.empty())
    scales = {1, 2, 4, 8};
  char pattern[] = "/tmp/quelm-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    return 1;
  std::string dir = pattern;
  for (int scale : scales)
    run(scale, dir);
  std::filesystem::remove_all(dir);
  return 0;
}
