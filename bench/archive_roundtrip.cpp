// Writes a library of members of about 2 KiB each (default 2000 members) and
// reads it back: prints the time of Archive::write, of Archive::make (every
// member through the object reader, then the index), and the library's size.
// Usage: bench_archive_roundtrip [members] [directory]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Archive.h"
#include "Coff.h"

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

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
  int members = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::string directory = argc > 2 ? argv[2] : "/tmp";
  Archive archive;
  archive.cFileName = directory + "/bench_archive_roundtrip.lib";
  uint64_t bytes = 8;
  for (int k = 0; k < members; ++k) {
    archive.cMemberList.push_back(member(k));
    bytes += 280 + archive.cMemberList.back()->size();
  }
  archive.makeSymbols();

  auto start = std::chrono::steady_clock::now();
  bool written = archive.write();
  double writeTime = millisecondsSince(start);

  start = std::chrono::steady_clock::now();
  std::unique_ptr<Archive> back(Archive::make(archive.cFileName));
  double readTime = millisecondsSince(start);
  std::remove(archive.cFileName.c_str());
  if (!written || !back || back->cMemberList.size() != archive.cMemberList.size() ||
      back->cExtSymbols.size() != archive.cExtSymbols.size()) {
    std::printf("round trip failed\n");
    return 1;
  }
  std::printf("%d members, %llu bytes (%.0f bytes a member): write %.1f ms, read back %.1f ms\n", members,
              static_cast<unsigned long long>(bytes), double(bytes - 8) / members, writeTime, readTime);
  return 0;
}
