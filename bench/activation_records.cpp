// The call graph, the interference graph and the overlaid activation records
// of one large input: f functions with c random calls (each to a function
// further on, so there is no recursion), r of them owning a record of 1 to 8
// bytes, main calling the first ones, and a few interrupt routines. Prints the
// time of each step at the sizes given as f:c:r (default 5000:20000:1000 and
// 10000:40000:2000), then for a chain of 100000 calls with a record on every
// thousandth function.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Linker.h"

namespace {

// With chain set, each function calls just the next one and calls is ignored; otherwise calls
// counts random calls. In both shapes records is the number of record draws or evenly spaced
// owners.
struct Program {
  uint32_t functions;
  uint32_t calls;
  uint32_t records;
  bool chain;
};

// The name is copied without a terminator when it fills all 8 bytes. numaux is narrowed to a
// signed byte, so a function must have at most 127 auxiliary slots.
syment functionEntry(const std::string& name, uint32_t numaux) {
  syment sym;
  std::memset(&sym, 0, sizeof sym);
  std::memcpy(sym._n_name, name.c_str(), std::min<std::size_t>(name.size(), 8));
  sym.n_scnum = 1;
  sym.n_type = 0x20;
  sym.n_sclass = C_EXT;
  sym.n_numaux = static_cast<int8_t>(numaux);
  return sym;
}

// Auxiliary entries share the table with symbols, so the fields are copied as raw bytes into a
// syment-sized slot: first at byte 0, second at 4, actscnum at 16.
syment auxSlot(uint32_t first, uint32_t second, int16_t actscnum) {
  syment slot;
  std::memset(&slot, 0, sizeof slot);
  std::memcpy(reinterpret_cast<char*>(&slot), &first, 4);
  std::memcpy(reinterpret_cast<char*>(&slot) + 4, &second, 4);
  std::memcpy(reinterpret_cast<char*>(&slot) + 16, &actscnum, 2);
  return slot;
}

void addSection(Coff& coff, const std::string& name, uint32_t flags, uint32_t size) {
  scnhdr hdr;
  std::memset(&hdr, 0, sizeof hdr);
  hdr.s_size = size;
  hdr.s_flags = flags;
  coff.cScnHdr[name] = hdr;
  // Numbers run from 1 without gaps, so right after a call the map's size is the number of the
  // section just added.
  coff.cScnNum[static_cast<int>(coff.cScnNum.size()) + 1] = name;
}

// Calls of each function (numbers of later functions) and its record size, or -1.
Coff* makeInput(const std::vector<std::vector<uint32_t>>& calls, const std::vector<int>& recordSize,
                uint32_t routines) {
  Coff* coff = new Coff;
  coff->cFileName = "big.o";
  coff->cOptHdr.proc_type = 0x018a;
  addSection(*coff, ".text", STYP_TEXT, 2);
  const uint32_t n = static_cast<uint32_t>(calls.size());
  std::vector<uint32_t> index(n);
  uint32_t next = 0;
  // A first pass fixes every function's table index, because calls point forward to entries not
  // yet written. Each function takes its symbol, a record slot, one slot per call and one more for
  // an interrupt routine: if main makes 3 calls, it fills slots 0 to 4 and f1 starts at 5.
  for (uint32_t f = 0; f < n; ++f) {
    index[f] = next;
    next += 2 + static_cast<uint32_t>(calls[f].size()) + (f + routines >= n ? 1 : 0);
  }
  for (uint32_t f = 0; f < n; ++f) {
    int16_t record = 0;
    if (recordSize[f] >= 0) {
      addSection(*coff, "r" + std::to_string(f), STYP_ACTREC, static_cast<uint32_t>(recordSize[f]));
      record = static_cast<int16_t>(coff->cScnNum.size());
    }
    // The last functions are interrupt routines of kind 1 and 2 that call nothing.
    const bool routine = f + routines >= n;
    const std::string name = f == 0 ? "main" : "f" + std::to_string(f);
    // The auxiliary count must be one less than the slots reserved in the first pass, or the
    // callee indexes would point at wrong entries.
    coff->cSymTbl.push_back(functionEntry(name, 1 + static_cast<uint32_t>(calls[f].size()) + (routine ? 1 : 0)));
    coff->cSymTbl.push_back(auxSlot(0, 0, record));
    for (uint32_t callee : calls[f])
      coff->cSymTbl.push_back(auxSlot(index[callee], 0, 0));
    if (routine)
      coff->cSymTbl.push_back(auxSlot(0, 1 + f % 2, 0));
  }
  coff->cAuxType.assign(coff->cSymTbl.size(), 0);
  return coff;
}

// Milliseconds, as the report prints them.
double since(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count() * 1000;
}

void run(const Program& program) {
  // The fixed seed gives the same graph for the same sizes, so runs can be compared.
  std::mt19937 random(5);
  const uint32_t n = program.functions;
  const uint32_t routines = program.chain ? 0 : 6;
  std::vector<std::vector<uint32_t>> calls(n);
  std::vector<int> recordSize(n, -1);
  if (program.chain) {
    for (uint32_t f = 0; f + 1 < n; ++f)
      calls[f].push_back(f + 1);
    for (uint32_t f = 0; f < n; f += n / program.records)
      recordSize[f] = 1 + static_cast<int>(random() % 8);
  } else {
    // Callees lie between caller + 1 and callers - 1, so the routines at the end are never called.
    // With 5000 functions callers is 4994: callers are drawn from 0 to 4992, and 4992 can only
    // call 4993.
    const uint32_t callers = n - routines;
    for (uint32_t c = 0; c < program.calls; ++c) {
      const uint32_t caller = static_cast<uint32_t>(random() % (callers - 1));
      calls[caller].push_back(caller + 1 + static_cast<uint32_t>(random() % (callers - 1 - caller)));
    }
    // Draws can hit the same function again, which leaves fewer records than asked for. Main and
    // the interrupt routines get none.
    for (uint32_t r = 0; r < program.records; ++r)
      recordSize[1 + random() % (callers - 1)] = 1 + static_cast<int>(random() % 8);
  }

  Linker linker;
  linker.cCoff.push_back(makeInput(calls, recordSize, routines));
  linker.cCodePage.push_back(Memory("page", 0, 0xFFFF, rom, false, false, ""));
  // End addresses are inclusive, so the banks adjoin without overlap: bank 63 covers 0x3F000 to
  // 0x3FFFF.
  for (int b = 0; b < 64; ++b)
    linker.cDataBanks.push_back(
        Memory("bank" + std::to_string(b), b * 0x1000, b * 0x1000 + 0xFFF, ram, false, false, ""));
  std::string err;
  if (!linker.verifyProcessor(err) || !linker.buildSectionAttribs(err)) {
    std::printf("setup failed: %s\n", err.c_str());
    std::exit(1);
  }

  auto begin = std::chrono::steady_clock::now();
  linker.buildCallGraph();
  const double callGraph = since(begin);
  begin = std::chrono::steady_clock::now();
  linker.buildInterferenceGraph();
  const double interference = since(begin);
  // The placement time includes building the record map as well as mapping the sections.
  begin = std::chrono::steady_clock::now();
  linker.buildScnActivationRecordMap();
  if (!linker.mapSections(err)) {
    std::printf("placement failed: %s\n", err.c_str());
    std::exit(1);
  }
  const double placement = since(begin);
  std::printf("%s %6u functions %6u calls %5zu records: call graph %8.2f ms, interference %8.2f ms, "
              "placement %8.2f ms\n",
              program.chain ? "chain" : "graph", n, program.chain ? n - 1 : program.calls, linker.cScnActRec.size(),
              callGraph, interference, placement);
}

} // namespace

int main(int argc, char** argv) {
  std::vector<Program> programs;
  for (int i = 1; i < argc; ++i) {
    Program program{0, 0, 0, false};
    // Ten functions leave 4 after the 6 routines, which keeps the moduli in run above zero.
    if (std::sscanf(argv[i], "%u:%u:%u", &program.functions, &program.calls, &program.records) != 3 ||
        program.functions < 10 || program.records == 0) {
      std::fprintf(stderr, "usage: %s [functions:calls:records]...\n", argv[0]);
      return 1;
    }
    programs.push_back(program);
  }
  if (programs.empty())
    programs = {{5000, 20000, 1000, false}, {10000, 40000, 2000, false}};
  // Runs last whatever the arguments. 100000 / 100 puts a record on functions 0, 1000, up to
  // 99000.
  programs.push_back({100000, 0, 100, true});
  for (const Program& program : programs)
    run(program);
  return 0;
}
