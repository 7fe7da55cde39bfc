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

CoffBuilder objectFor(uint32_t processorCode) {
  CoffBuilder object;
  object.optionalHeader.procType = processorCode;
  return object;
}

CoffBuilder::Section sectionOfSize(const std::string& name, uint32_t flags, uint32_t size, uint32_t paddr) {
  CoffBuilder::Section section(name, flags, std::string(), size);
  section.paddr = paddr;
  return section;
}

bool mergeInputs(Linker& linker) {
  std::string err;
  bool merged = linker.verifyProcessor(err) && linker.buildSectionAttribs(err);
  EXPECT_TRUE(merged) << err;
  return merged;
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
