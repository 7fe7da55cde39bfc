#ifndef OSTREL_TESTS_LINKER_DRIVER_RECORDINGCLIENT_H
#define OSTREL_TESTS_LINKER_DRIVER_RECORDINGCLIENT_H

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Parser.h"
#include "ParserClient.h"
#include "RunProgram.h"

// Stands in for the link description: prints every call, one line each, on
// standard output (where the parser's messages go too, so the two interleave
// in the order they happened), and rejects the operations it is told to with
// the text it is given.
class RecordingClient : public ParserClient {
public:
  explicit RecordingClient(std::map<std::string, std::string> rejections = {}) : cRejections(rejections) {}

  bool AddMinHeapSize(uint32_t size, std::string& err) override {
    return call("AddMinHeapSize", std::to_string(size), err);
  }
  bool AddMapFile(const std::string& name, std::string& err) override { return call("AddMapFile", name, err); }
  bool AddOutputFile(const std::string& name, std::string& err) override {
    return call("AddOutputFile", name, err);
  }
  bool AddObjectFile(const std::string& name, std::string& err) override {
    return call("AddObjectFile", name, err);
  }
  bool AddLibraryFile(const std::string& name, std::string& err) override {
    return call("AddLibraryFile", name, err);
  }
  bool AddCodePage(const Memory& region, std::string& err) override {
    return call("AddCodePage", describe(region), err);
  }
  bool AddDataBank(const Memory& region, std::string& err) override {
    return call("AddDataBank", describe(region), err);
  }
  bool AddShareBank(const Memory& region, std::string& err) override {
    return call("AddShareBank", describe(region), err);
  }
  bool AddAccessBank(const Memory& region, std::string& err) override {
    return call("AddAccessBank", describe(region), err);
  }
  bool AddSectionDesc(const SectionDesc& section, std::string& err) override {
    return call("AddSectionDesc",
                section.getName() + " ROM=" + section.getLoadMemory() + " RAM=" + section.getRunMemory(), err);
  }
  bool AddStackDesc(const StackDesc& stack, std::string& err) override {
    return call("AddStackDesc", std::to_string(stack.getSize()) + " RAM=" + stack.getRunMemory(), err);
  }
  bool AddLibPath(const std::string& directory, std::string& err) override {
    return call("AddLibPath", directory, err);
  }
  bool AddStrip(bool strip, std::string& err) override { return call("AddStrip", strip ? "1" : "0", err); }

  // "p0 0x0..0x7ff rom PROTECTED FILL=0x00FF"; the region must come with one hole over its bounds.
  static std::string describe(const Memory& region) {
    char bounds[64];
    std::snprintf(bounds, sizeof bounds, " 0x%x..0x%x", region.getPhysicalStart(), region.getPhysicalEnd());
    std::string text = region.getName() + bounds + (region.type() == rom ? " rom" : " ram");
    if (region.isProtected())
      text += " PROTECTED";
    if (region.hasFill())
      text += " FILL=" + region.getFill();
    std::list<Range> holes = region.holes();
    if (holes.size() != 1 || holes.front().getStart() != region.getPhysicalStart() ||
        holes.front().locations() != region.size())
      text += " (holes do not cover the region)";
    return text;
  }

private:
  bool call(const std::string& operation, const std::string& value, std::string& err) {
    std::cout << operation << ' ' << value << '\n';
    std::map<std::string, std::string>::const_iterator rejection = cRejections.find(operation);
    if (rejection == cRejections.end())
      return true;
    err = rejection->second;
    return false;
  }

  std::map<std::string, std::string> cRejections;
};

// Runs Parser::parse over the arguments behind the program name in a child
// process working in directory; the output holds the client's calls, the
// messages and, when parse returns, the line "parsed".
inline RunResult parseIn(const std::string& directory, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& rejections = {}) {
  return runInChild([&] {
    if (::chdir(directory.c_str()) != 0)
      std::_Exit(120);
    RecordingClient client(rejections);
    Parser parser;
    parser.parse(LinkCommandLine(arguments), client);
    std::cout << "parsed\n";
  });
}

inline std::string errorText(const std::string& message) { return "Error - " + message + "\nErrors    : 1\n\n"; }

#endif
