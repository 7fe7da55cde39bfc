// Stand-ins for the allocation steps until they are built: each step that can
// fail says so, so a link ends with a clear message where the first one runs.
#include "Linker.h"

namespace {
bool notBuilt(const char* step, std::string& err) {
  err = std::string("the link step '") + step + "' is not built yet.";
  return false;
}
} // namespace

// The image of initialised data: its name, and its length in program memory,
// where a location that is not whole bytes holds one RETLW word per byte.
uint32_t Linker::getInitImageSize(uint32_t size) const { return cRomWidthBits % 8 != 0 ? 2 * size : size; }
std::string Linker::getInitImageName(const std::string& name) const { return name + "_i"; }
std::string Linker::getInitRamName(const std::string& name) const { return name; }
bool Linker::allocateRelAssigned(std::list<Memory>&, const std::string&, const std::string&, uint32_t, bool,
                                 std::string& err) {
  return notBuilt("allocateRelAssigned", err);
}
bool Linker::allocateRelUnassigned(std::list<Memory>&, const std::string&, uint32_t, bool, std::string& err) {
  return notBuilt("allocateRelUnassigned", err);
}
bool Linker::allocateActUnassigned(std::multiset<std::pair<std::string, uint32_t>>&, std::list<Memory>&,
                                   std::string& err) {
  return notBuilt("allocateActUnassigned", err);
}
bool Linker::allocateAbsAssigned(std::list<Memory>&, const std::string&, const std::string&, uint32_t, uint32_t,
                                 bool, std::string& err) {
  return notBuilt("allocateAbsAssigned", err);
}
bool Linker::allocateAbsUnassigned(std::list<Memory>&, const std::string&, uint32_t, uint32_t, bool,
                                   std::string& err) {
  return notBuilt("allocateAbsUnassigned", err);
}
bool Linker::allocateInitSection(const std::string&, std::string& err) { return notBuilt("allocateInitSection", err); }
bool Linker::mapSections(std::string& err) { return notBuilt("mapSections", err); }
bool Linker::allocateStack(std::string& err) { return notBuilt("allocateStack", err); }
bool Linker::loadSections(std::string& err) { return notBuilt("loadSections", err); }
bool Linker::allocateInitTable(std::string& err) { return notBuilt("allocateInitTable", err); }
bool Linker::buildInitTable(std::string& err) { return notBuilt("buildInitTable", err); }
bool Linker::isStackAssigned() { return false; }
bool Linker::isInitTableAssigned() { return false; }
uint32_t Linker::getInitTableSize() { return 0; }
void Linker::buildCallGraph() {}
void Linker::buildInterferenceGraph() {}
void Linker::buildScnActivationRecordMap() {}
void Linker::propagateInterruptCalls(std::set<const syment*>&, std::map<const syment*, std::set<const syment*>>&,
                                     const syment*, const syment*) {}
