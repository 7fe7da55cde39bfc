/*
 * Stands in for the linker behind the parser's callbacks, so that parsed values are checked
 * without a link being run. Names, memory regions and section descriptions go through small
 * predicates that either abort the process or return true. No callback returns false or fills in
 * its message string, so the parser never sees a refusal.
 */
#ifndef OSTREL_TESTS_FUZZ_ACCEPTINGPARSERCLIENT_H
#define OSTREL_TESTS_FUZZ_ACCEPTINGPARSERCLIENT_H

// A linker parser client that takes everything it is handed, and aborts on
// anything that a real client could not use.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Memory.h"
#include "ParserClient.h"
#include "SectionDesc.h"

namespace {

void check(bool condition) {
  // Unlike assert, this still fires when NDEBUG is defined.
  if (!condition)
    std::abort();
}

class AcceptingClient : public ParserClient {
public:
  bool AddMinHeapSize(uint32_t, std::string&) override { return true; }
  bool AddMapFile(const std::string&, std::string&) override { return true; }
  bool AddOutputFile(const std::string&, std::string&) override { return true; }
  bool AddObjectFile(const std::string& name, std::string&) override { return named(name); }
  bool AddLibraryFile(const std::string& name, std::string&) override { return named(name); }
  bool AddCodePage(const Memory& region, std::string&) override { return usable(region); }
  bool AddDataBank(const Memory& region, std::string&) override { return usable(region); }
  bool AddShareBank(const Memory& region, std::string&) override { return usable(region); }
  bool AddAccessBank(const Memory& region, std::string&) override { return usable(region); }
  bool AddSectionDesc(const SectionDesc& section, std::string&) override {
    // One of the two memories may be empty, but not both: a section with only a run memory passes.
    check(!section.getName().empty() && !(section.getLoadMemory().empty() && section.getRunMemory().empty()));
    return true;
  }
  bool AddStackDesc(const StackDesc&, std::string&) override { return true; }
  bool AddLibPath(const std::string& directory, std::string&) override { return named(directory); }
  bool AddStrip(bool, std::string&) override { return true; }

private:
  static bool named(const std::string& name) {
    check(!name.empty());
    return true;
  }
  // A region must be one a link can place sections in.
  static bool usable(const Memory& region) {
    check(region.getPhysicalStart() <= region.getPhysicalEnd());
    // The region is const and belongs to the caller, so the widths and the trial section go into a
    // copy.
    Memory copy = region;
    copy.setRangeWidths(region.type() == rom ? 14 : 8);
    // A rom region counts two bytes per location, so a size of 0x100 must give a hole of 0x200.
    check(copy.largestHole() == static_cast<uint64_t>(region.size()) * (region.type() == rom ? 2 : 1));
    check(copy.allocateSection(".fuzz", 1, false, 1));
    return true;
  }
};

} // namespace

#endif
