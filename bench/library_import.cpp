// Imports library members through chains of references: 200 objects each
// start a chain, and every member of a chain refers to the next, so the link
// pulls `pulled` members out of a library of 5,000 (default 1,000 and 4,000).
// Prints the time of Linker::importLibraryMembers for each size.
// Usage: bench_library_import [pulled...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Linker.h"

namespace {

const int kObjects = 200;
const int kMembers = 5000;

syment symbol(const std::string& name, int16_t scnum, int8_t sclass, const std::map<int, std::string>& strings) {
  syment sym;
  std::memset(&sym, 0, sizeof sym);
  Coff::setName(sym, strings, name);
  sym.n_scnum = scnum;
  sym.n_sclass = sclass;
  return sym;
}

// One code section; the external definitions, the references and a few locals.
Coff* object(const std::string& name, const std::vector<std::string>& defines, const std::vector<std::string>& references) {
  Coff* coff = new Coff;
  coff->cFileName = name;
  coff->cFileHdr.f_opthdr = 16;
  coff->cOptHdr.proc_type = 0x0136;
  coff->cScnNum[1] = ".code";
  scnhdr& code = coff->cScnHdr[".code"];
  std::memset(&code, 0, sizeof code);
  std::strcpy(code._s_name, ".code");
  code.s_flags = STYP_TEXT;
  code.s_size = 128;
  coff->cRawData[".code"] = Data(128);
  for (const std::string& define : defines)
    coff->cSymTbl.push_back(symbol(define, 1, C_EXT, coff->cStrTbl));
  for (const std::string& reference : references)
    coff->cSymTbl.push_back(symbol(reference, 0, C_EXT, coff->cStrTbl));
  for (int i = 0; i < 16; ++i)
    coff->cSymTbl.push_back(symbol("l" + std::to_string(i), 1, C_STAT, coff->cStrTbl));
  coff->cAuxType.assign(coff->cSymTbl.size(), AUX_NONE);
  return coff;
}

std::string fn(int k) { return "_f" + std::to_string(k); }

double importSeconds(int pulled) {
  Linker linker;
  const int chain = pulled / kObjects;
  for (int i = 0; i < kObjects; ++i)
    linker.cCoff.push_back(object("o" + std::to_string(i) + ".o", {"_o" + std::to_string(i)}, {fn(i * chain)}));
  Archive* library = new Archive;
  library->cFileName = "big.lib";
  for (int k = 0; k < kMembers; ++k) {
    std::vector<std::string> references;
    // The last member of a chain refers to nothing further.
    if (k < pulled && (k + 1) % chain != 0)
      references.push_back(fn(k + 1));
    library->cMemberList.push_back(object("m" + std::to_string(k) + ".o", {fn(k)}, references));
  }
  library->makeSymbols();
  linker.cArchives.push_back(library);

  std::string err;
  auto start = std::chrono::steady_clock::now();
  if (!linker.importLibraryMembers(err) || linker.cCoff.size() != static_cast<std::size_t>(kObjects + pulled)) {
    std::fprintf(stderr, "import failed: %s (%zu inputs)\n", err.c_str(), linker.cCoff.size());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[]) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty())
    sizes = {1000, 4000};
  for (int pulled : sizes) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run)
      best = std::min(best, importSeconds(pulled));
    std::printf("%d objects, %d of %d members pulled: %.1f ms (%.2f us per member)\n", kObjects, pulled, kMembers,
                best * 1e3, best * 1e6 / pulled);
  }
  return 0;
}
