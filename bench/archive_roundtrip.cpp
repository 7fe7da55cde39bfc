// Writes libraries of 1, 2,000 and 8,000 members of about 2.3 KiB each and
// reads them back. Side by side, in turn, as whole processes: `vandry /q /t lib`,
// which reads every member through the object reader and builds the index
// and then prints nothing, against `cat lib > /dev/null`, which only reads
// the bytes. Also, inside this process: Archive::write, Archive::make (and
// its first run alone, which pays for touching fresh memory), and a plain
// read of the file's bytes. Medians of several runs.
// Usage: bench_archive_roundtrip [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Archive.h"
#include "Coff.h"
#include "InputFile.h"
#include "RunProgram.h"
#include "Timing.h"

namespace {

syment symbol(const std::string& name, int16_t scnum, int8_t sclass, const std::map<int, std::string>& strings) {
  syment sym;
  std::memset(&sym, 0, sizeof sym);
  Coff::setName(sym, strings, name);
  sym.n_scnum = scnum;
  sym.n_sclass = sclass;
  return sym;
}

// One code section of 1400 bytes with 20 relocations and 10 line entries, two
// external definitions with long names, one reference and three locals.
Coff* member(int k) {
  Coff* coff = new Coff;
  coff->cFileName = "member" + std::to_string(k) + ".o";
  coff->cFileHdr.f_opthdr = 16;
  coff->cScnNum[1] = ".text";
  scnhdr& text = coff->cScnHdr[".text"];
  std::memset(&text, 0, sizeof text);
  std::strcpy(text._s_name, ".text");
  text.s_flags = STYP_TEXT;
  Data contents(1400);
  for (uint32_t i = 0; i < contents.size(); ++i)
    contents.bytes()[i] = static_cast<unsigned char>(i * 7 + k);
  coff->cRawData[".text"] = contents;
  for (uint32_t i = 0; i < 20; ++i)
    coff->cRelocs[".text"].push_back(reloc{2 * i, i % 6, 0, RELOCT_CALL});
  for (uint16_t i = 0; i < 10; ++i)
    coff->cLineInfo[".text"].push_back(coff_lineno{0, static_cast<uint16_t>(i + 1), 4u * i, 0, 0});
  std::string first = "_first_function_of_" + std::to_string(k);
  std::string second = "_second_function_of_" + std::to_string(k);
  coff->cStrTbl[4] = first;
  coff->cStrTbl[static_cast<int>(4 + first.size() + 1)] = second;
  coff->cSymTbl.push_back(symbol(first, 1, C_EXT, coff->cStrTbl));
  coff->cSymTbl.push_back(symbol(second, 1, C_EXT, coff->cStrTbl));
  coff->cSymTbl.push_back(symbol("_extern", 0, C_EXT, coff->cStrTbl));
  for (const char* local : {"loop", "done", "table"})
    coff->cSymTbl.push_back(symbol(local, 1, C_STAT, coff->cStrTbl));
  coff->cAuxType.assign(coff->cSymTbl.size(), AUX_NONE);
  coff->preWrite();
  return coff;
}

// The median of several runs; first, when given, gets the time of the first
// run, which meets memory that the process has not touched before.
template <class Operation> double medianMilliseconds(int runs, Operation operation, double* first = nullptr) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    if (!operation()) {
      std::printf("failed\n");
      std::exit(1);
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  if (first != nullptr)
    *first = times.front();
  return median(times);
}

void measure(int members, int runs, const TempDir& dir) {
  Archive archive;
  archive.cFileName = dir.file("lib" + std::to_string(members) + ".lib");
  for (int k = 0; k < members; ++k)
    archive.cMemberList.push_back(member(k));
  if (!archive.makeSymbols()) {
    std::printf("duplicate definitions\n");
    std::exit(1);
  }
  double writeTime = medianMilliseconds(runs, [&] { return archive.write(); });
  uint64_t bytes = readFile(archive.cFileName).size();
  double firstReadTime = 0;
  double readTime = medianMilliseconds(
      runs,
      [&] {
        std::unique_ptr<Archive> back(Archive::make(archive.cFileName));
        return back && back->cMemberList.size() == archive.cMemberList.size() &&
               back->cExtSymbols.size() == archive.cExtSymbols.size();
      },
      &firstReadTime);
  double bytesTime = medianMilliseconds(runs, [&] {
    std::vector<char> content;
    return platform::readWholeFile(archive.cFileName, content) && content.size() == bytes;
  });
  Comparison processes = compareAlternating({{binDirectory() + "/vandry", "/q", "/t", archive.cFileName}, "", nullptr},
                                            {{"cat", archive.cFileName}, "", nullptr}, runs);
  std::printf("%d members, %.1f MB:\n", members, bytes / 1e6);
  std::printf("  in this process: Archive::write %.1f ms, Archive::make %.1f ms (the first %.1f ms), the bytes "
              "alone %.1f ms\n",
              writeTime, readTime, firstReadTime, bytesTime);
  std::printf("  as processes: vandry /q /t %.1f ms, cat > /dev/null %.1f ms, ratio %.2f\n", processes.first * 1000,
              processes.second * 1000, processes.ratio);
}

} // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 11;
  TempDir dir;
  std::printf("medians of %d runs\n", runs);
  // One member shows what starting the programs costs by itself.
  for (int members : {1, 2000, 8000})
    measure(members, runs, dir);
  return 0;
}
