// Feeds arbitrary text to the linker command-file reader as the file
// "input.lkr" of a private working directory. Every rejection must come back
// as a Parser::Rejection; a crash, a hang, an out-of-bounds access or a region
// that a client could not use is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Error.h"
#include "Parser.h"

namespace {

std::string gDirectory;

void check(bool condition) {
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
    Memory copy = region;
    copy.setRangeWidths(region.type() == rom ? 14 : 8);
    check(copy.largestHole() == static_cast<uint64_t>(region.size()) * (region.type() == rom ? 2 : 1));
    check(copy.allocateSection(".fuzz", 1, false, 1));
    return true;
  }
};

void removeDirectory() {
  std::remove((gDirectory + "/input.lkr").c_str());
  ::rmdir(gDirectory.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/ostrel-parser-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0)
    std::abort();
  gDirectory = pattern;
  std::atexit(removeDirectory);
  Error::quiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen("input.lkr", "wb");
  if (file == nullptr)
    std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size)
    std::abort();
  std::fclose(file);
  AcceptingClient client;
  Parser parser;
  try {
    parser.readCmdFile("input.lkr", client);
  } catch (const Parser::Rejection& rejection) {
    check(!rejection.message.empty());
  }
  return 0;
}
