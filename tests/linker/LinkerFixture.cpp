#include "LinkerFixture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>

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

Memory codePage(const std::string& name, uint32_t start, uint32_t end, const std::string& fill) {
  return Memory(name, start, end, rom, false, !fill.empty(), fill);
}

Memory dataBank(const std::string& name, uint32_t start, uint32_t end, bool isProtected) {
  return Memory(name, start, end, ram, isProtected, false, "");
}

void placeSection(Linker& linker, Memory& region, const std::string& name, uint32_t start, uint32_t length,
                  bool overlay) {
  if (!region.allocateAbsSection(name, start, length, overlay))
    throw std::runtime_error("section " + name + " cannot be placed in " + region.getName());
  linker.cScnMem[name] = &region;
}

void loadParts(Linker& linker) {
  for (uint32_t input = 0; input < linker.cCoff.size(); ++input)
    for (const auto& section : linker.cCoff[input]->cScnNum) {
      const std::string& name = section.second;
      uint32_t length = linker.cCoff[input]->cScnHdr.at(name).s_size;
      if (linker.cScnMem.count(name) == 0 || !linker.cScnMem[name]->loadSection(input, name, length))
        throw std::runtime_error("the part of " + name + " cannot be loaded");
    }
}

Memory& regionNamed(Linker& linker, const std::string& name) {
  for (std::list<Memory>* regions : {&linker.cCodePage, &linker.cDataBanks, &linker.cShareBanks, &linker.cAccessBanks})
    for (Memory& region : *regions)
      if (region.getName() == name)
        return region;
  throw std::runtime_error("no region " + name);
}

FixedLocalTime::FixedLocalTime(std::time_t when) {
  const char* zone = std::getenv("TZ");
  cHadZone = zone != nullptr;
  cOldZone = cHadZone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  platform::setClockForTests(when);
}

FixedLocalTime::~FixedLocalTime() {
  platform::clearClockForTests();
  if (cHadZone)
    ::setenv("TZ", cOldZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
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
