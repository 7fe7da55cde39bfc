// Stand-ins for the relocation steps until they are built: each step that
// can fail says so, so a link ends with a clear message where the first one
// runs.
#include "Linker.h"

namespace {
bool notBuilt(const char* step, std::string& err) {
  err = std::string("the link step '") + step + "' is not built yet.";
  return false;
}
} // namespace

bool Linker::verifyRelocations(std::string& err) { return notBuilt("verifyRelocations", err); }
bool Linker::patchSections(std::string& err) { return notBuilt("patchSections", err); }
bool Linker::doPatch(uint32_t, Data&, const reloc&, const std::vector<syment>&, const std::map<int, std::string>&,
                     std::string& err) {
  return notBuilt("doPatch", err);
}
bool Linker::doPatchCore16E(uint32_t, Data&, const reloc&, const std::vector<syment>&,
                            const std::map<int, std::string>&, std::string& err) {
  return notBuilt("doPatchCore16E", err);
}
bool Linker::doPatchCore16(Data&, const reloc&, const std::vector<syment>&, std::string& err) {
  return notBuilt("doPatchCore16", err);
}
bool Linker::doPatchCore12(Data&, const reloc&, const std::vector<syment>&, std::string& err) {
  return notBuilt("doPatchCore12", err);
}
bool Linker::doPatchCore14(Data&, const reloc&, const std::vector<syment>&, std::string& err) {
  return notBuilt("doPatchCore14", err);
}
void Linker::patch(Data&, uint32_t, uint32_t, uint16_t, uint16_t, uint16_t) {}
void Linker::bitToggle(Data&, uint64_t, bool) {}
