#include "LinkerFixture.h"

#include <cstdio>
#include <gtest/gtest.h>

#include "Platform.h"

std::unique_ptr<Coff> readImage(const CoffBuilder::Image& image, const std::string& name) {
  std::string bytes = image.bytes;
  std::FILE* file = ::fmemopen(&bytes[0], bytes.size(), "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr)
    return nullptr;
  std::unique_ptr<Coff> coff(Coff::make(file, 0, name));
  std::fclose(file);
  EXPECT_NE(coff, nullptr) << name << " could not be read";
  return coff;
}

Coff& addInput(Linker& linker, const CoffBuilder& object, const std::string& name) {
  std::unique_ptr<Coff> coff = readImage(object.build(), name);
  if (!coff)
    throw std::runtime_error("unreadable fixture " + name);
  linker.cCoff.push_back(coff.release());
  return *linker.cCoff.back();
}

void placeSection(Linker& linker, Memory& region, const std::string& secName, std::optional<uint32_t> absStart) {
  const uint32_t length = static_cast<uint32_t>(linker.cScnSize.at(secName));
  const bool overlay = linker.cScnOverlay.at(secName);
  bool placed = absStart ? region.allocateAbsSection(secName, *absStart, length, overlay)
                         : region.allocateSection(secName, length, overlay, 1);
  ASSERT_TRUE(placed) << secName << " does not fit into " << region.getName();
  linker.cScnMem[secName] = &region;
  for (uint32_t input = 0; input < linker.cCoff.size(); ++input) {
    auto hdr = linker.cCoff[input]->cScnHdr.find(secName);
    if (hdr == linker.cCoff[input]->cScnHdr.end())
      continue;
    const uint32_t size = hdr->second.s_size;
    bool loaded =
        absStart ? region.loadAbsSection(input, secName, *absStart, size) : region.loadSection(input, secName, size);
    ASSERT_TRUE(loaded) << secName << " of input " << input << " could not be loaded";
  }
}

Memory codePage(const std::string& name, uint32_t start, uint32_t end, const std::string& fill) {
  return Memory(name, start, end, rom, false, !fill.empty(), fill);
}

Memory dataBank(const std::string& name, uint32_t start, uint32_t end, bool isProtected) {
  return Memory(name, start, end, ram, isProtected, false, "");
}

void LinkDirectory::write(const std::string& name, const std::string& bytes) const {
  writeFile(cDir.file(name), bytes);
}

void LinkDirectory::writeObject(const std::string& name, const CoffBuilder& object) const {
  write(name, object.build().bytes);
}

RunResult LinkDirectory::link(const std::vector<std::string>& arguments) const {
  return runProgram("_ostrel", arguments, cDir.path());
}

bool LinkDirectory::exists(const std::string& name) const { return platform::pathExists(cDir.file(name)); }
