// The bytes of every section of the executable: the inputs' patched parts at
// the positions where they were loaded, then the sections the linker makes
// itself: the program-memory images of initialised data, the initialisation
// table and the stack.
#include <cstring>
#include <iostream>

#include "Debug.h"
#include "InstructionEncoding.h"
#include "Invariant.h"
#include "Linker.h"
#include "StringHelpers.h"

namespace {

// A buffer's length is 32-bit.
const int64_t kLargestSection = 0xFFFFFFFF;

bool fail(const std::string& message, std::string& err) {
  err = message;
  return false;
}

void traceBytes(const std::string& name, const Data& data) {
  std::cout << "Linker::buildOutputRawData() - section '" << name << "' size=" << hexPrint(data.size(), 4)
            << std::endl;
  data.print(std::cout);
}

// Phase 1: a zeroed buffer of each merged section's size.
bool buildSectionBuffers(Linker& linker, std::string& err) {
  for (const std::pair<const std::string, int64_t>& size : linker.cScnSize) {
    if (size.second < 0 || size.second > kLargestSection)
      return fail("section '" + size.first + "' is larger than an executable can hold.", err);
    linker.cOutput.cRawData[size.first] = Data(static_cast<uint32_t>(size.second));
  }
  return true;
}

// Phase 2: each input's part at its load position. In memory of two-byte
// locations a part of odd length is padded to a whole location, so the next
// part starts one zero byte later; the merged size counts that pad, and a part
// that would still run past its section's buffer ends the link rather than
// being written beyond it.
bool copyInputParts(Linker& linker, bool trace, std::string& err) {
  for (std::vector<Coff*>::size_type input = 0; input < linker.cCoff.size(); ++input) {
    const Coff& coff = *linker.cCoff[input];
    for (const std::pair<const int, std::string>& section : coff.cScnNum) {
      const std::string& name = section.second;
      std::map<std::string, Memory*>::const_iterator region = linker.cScnMem.find(name);
      INVARIANT(region != linker.cScnMem.end());
      std::map<std::string, Coff::ScnType>::const_iterator type = linker.cScnType.find(name);
      if (type != linker.cScnType.end() && type->second == Coff::udata)
        continue;

      const Memory& memory = *region->second;
      const uint32_t input32 = static_cast<uint32_t>(input);
      uint32_t allocated = memory.getAllocatedStart(name);
      uint32_t loaded = memory.getLoadedStart(input32, name);
      uint32_t length = memory.getLoadedSize(input32, name);
      std::map<std::string, Data>::const_iterator part = coff.cRawData.find(name);
      uint32_t partSize = part == coff.cRawData.end() ? 0 : part->second.size();
      INVARIANT(length == partSize);
      if (length == 0)
        continue;

      INVARIANT(loaded >= allocated);
      uint64_t offset = static_cast<uint64_t>(loaded - allocated) * linker.bytesPerLocation(memory.type());
      Data& buffer = linker.cOutput.cRawData[name];
      if (offset + length > buffer.size())
        return fail("the part of section '" + name + "' from file '" + coff.cFileName +
                        "' lies beyond the section's size.",
                    err);
      std::memcpy(buffer.bytes() + offset, part->second.bytes(), length);
      if (trace)
        std::cout << "Linker::buildOutputRawData() - file '" << coff.cFileName << "', section '" << name
                  << "', offset=" << hexPrint(static_cast<uint32_t>(offset), 4)
                  << " length=" << hexPrint(length, 4) << std::endl;
    }
  }
  return true;
}

// A program-memory image: the bytes themselves where a location is whole
// bytes, else one RETLW instruction per byte, the byte as its literal.
bool makeImage(const Linker& linker, const Data& source, const std::string& name, Data& image,
               std::string& err) {
  // Doubling must not wrap the 32-bit length.
  if (linker.cRomWidthBits % 8 != 0 && source.size() > kLargestSection / 2)
    return fail("the image of section '" + name + "' is larger than an executable can hold.", err);
  uint32_t n = source.size();
  uint32_t m = linker.getInitImageSize(n);
  if (m == n) {
    image = source;
    return true;
  }
  INVARIANT(m == 2 * n);
  image = Data(m);
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t word = 0;
    setInstType(&word, InstType::RETLW, linker.cInstSet);
    setOperandOne(&word, source.bytes()[i], linker.cInstSet);
    image.bytes()[2 * i] = static_cast<unsigned char>(word & 0xFF);
    image.bytes()[2 * i + 1] = static_cast<unsigned char>(word >> 8);
  }
  return true;
}

// Phase 3, in ascending order of the data sections' names.
bool buildInitImages(Linker& linker, bool trace, std::string& err) {
  for (const std::pair<const std::string, int64_t>& size : linker.cScnSize) {
    std::map<std::string, Coff::ScnType>::const_iterator type = linker.cScnType.find(size.first);
    if (type == linker.cScnType.end() || type->second != Coff::idata)
      continue;
    const std::string imageName = linker.getInitImageName(size.first);
    Data image;
    if (!makeImage(linker, linker.cOutput.cRawData[size.first], imageName, image, err))
      return false;
    linker.cOutput.cRawData[imageName] = std::move(image);
    if (trace)
      traceBytes(imageName, linker.cOutput.cRawData[imageName]);
  }
  return true;
}

} // namespace

bool Linker::buildOutputRawData(std::string& err) {
  Debug trace("Linker::buildOutputRawData");
  if (!buildSectionBuffers(*this, err) || !copyInputParts(*this, bool(trace), err) ||
      !buildInitImages(*this, bool(trace), err))
    return false;

  Data table;
  if (!makeImage(*this, cInitTable, cInitTableName, table, err))
    return false;
  cOutput.cRawData[cInitTableName] = std::move(table);
  if (trace)
    traceBytes(cInitTableName, cOutput.cRawData[cInitTableName]);

  if (cStackDescSet)
    cOutput.cRawData[cStackScnName] = Data(cStackDesc.getSize());
  return true;
}
