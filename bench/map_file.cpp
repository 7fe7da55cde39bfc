// Writes the map file of an executable with many symbols: half of them with
// names longer than eight characters (in the string table), spread over 200
// sections of program and data memory, every 100 symbols a new source file.
// Prints the time at the symbol counts given (default 50000 200000), so that
// the growth between them shows the sorting and formatting stay n log n.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "Coff.h"
#include "MapFile.h"
#include "Timing.h"

namespace {

const int kSections = 200;

// Appends a string behind the table's last one; returns its offset.
uint32_t addString(Coff& coff, const std::string& text) {
  int offset = coff.cStrTbl.empty()
                   ? 4
                   : coff.cStrTbl.rbegin()->first + static_cast<int>(coff.cStrTbl.rbegin()->second.size()) + 1;
  coff.cStrTbl[offset] = text;
  return static_cast<uint32_t>(offset);
}

syment symbol(Coff& coff, const std::string& name, uint32_t value, int16_t scnum, int8_t sclass, int8_t numaux) {
  syment sym{};
  if (name.size() > 8) {
    sym._n_zeroes = 0;
    sym._n_offset = addString(coff, name);
  } else {
    Coff::setName(sym, coff.cStrTbl, name);
  }
  sym.n_value = value;
  sym.n_scnum = scnum;
  sym.n_sclass = sclass;
  sym.n_numaux = numaux;
  return sym;
}

Coff executable(int symbols) {
  Coff coff;
  coff.cOptHdr.proc_type = 0x0136;
  for (int k = 1; k <= kSections; ++k) {
    std::string name = "s" + std::to_string(k);
    coff.cScnNum[k] = name;
    scnhdr& hdr = coff.cScnHdr[name];
    Coff::setName(hdr, coff.cStrTbl, name);
    hdr.s_paddr = static_cast<uint32_t>(k * 0x100);
    hdr.s_size = 0x100;
    hdr.s_flags = k % 2 == 0 ? STYP_TEXT : STYP_DATA;
  }
  std::mt19937 random(7);
  for (int i = 0; i < symbols; ++i) {
    if (i % 100 == 0) {
      coff.cSymTbl.push_back(symbol(coff, ".file", 0, -2, 103, 1));
      syment aux{};
      auxAs<aux_file>(aux).x_offset = addString(coff, "source" + std::to_string(i / 100) + ".c");
      coff.cSymTbl.push_back(aux);
    }
    std::string name = (i % 2 == 0 ? "symbol_with_a_long_name_" : "s_") + std::to_string(random() % 1000000);
    int16_t scnum = static_cast<int16_t>(1 + random() % kSections);
    coff.cSymTbl.push_back(symbol(coff, name, static_cast<uint32_t>(random() % 0x10000), scnum,
                                  i % 3 == 0 ? C_STAT : C_EXT, 0));
    if (i % 100 == 99)
      coff.cSymTbl.push_back(symbol(coff, ".eof", 0, -2, 0, 0));
  }
  coff.cAuxType.assign(coff.cSymTbl.size(), AUX_NONE);
  return coff;
}

void run(int symbols) {
  Coff coff = executable(symbols);
  std::string name = "/tmp/bench_map_file." + std::to_string(getpid()) + ".map";
  auto begin = std::chrono::steady_clock::now();
  bool written = MapFile::write(name, coff, 0x8000);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::remove(name.c_str());
  if (!written) {
    std::printf("the map could not be written\n");
    std::exit(1);
  }
  std::printf("map file: %7d symbols  %8.2f ms  %6.2f us/symbol\n", symbols, elapsed * 1000,
              elapsed * 1e6 / symbols);
}

} // namespace

int main(int argc, char** argv) {
  std::vector<int> counts = countsFromArguments(argc, argv, {50000, 200000});
  for (int count : counts)
    run(count);
  return 0;
}
