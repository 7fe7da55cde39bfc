#include "Hex.h"

#include <algorithm>
#include <sstream>

#include "Error.h"
#include "Invariant.h"
#include "OutputFile.h"
#include "StringHelpers.h"

namespace {

const char kDigits[] = "0123456789ABCDEF";
const char kEndOfFile[] = ":00000001FF\n";
const char kAddressTooHigh[] = "Selected hex format does not support byte addresses above 64kb; use INHX32 format!";

void putByte(std::string& out, unsigned value) {
  out += kDigits[(value >> 4) & 0xF];
  out += kDigits[value & 0xF];
}

// One record: count, 16-bit address, type, data taken every `stride` bytes.
void putRecord(std::string& out, unsigned type, uint32_t address, const unsigned char* data, unsigned count,
               unsigned stride) {
  unsigned sum = count + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
  out += ':';
  putByte(out, count);
  putByte(out, (address >> 8) & 0xFF);
  putByte(out, address & 0xFF);
  putByte(out, type);
  for (unsigned i = 0; i < count; ++i) {
    unsigned byte = data[i * stride];
    sum += byte;
    putByte(out, byte);
  }
  putByte(out, (0x100 - (sum & 0xFF)) & 0xFF);
  out += '\n';
}

// The address of the record that last needed an extended linear address
// record; reset by the first record of every file.
uint32_t prevAddr = 0;

class HexOutput {
public:
  explicit HexOutput(const std::string& name) : cName(name), cFile(name) {}
  bool opened() {
    if (cFile.file() != nullptr)
      return true;
    std::ostringstream message;
    message << "Could not open hex file '" << cName << "' for writing." << std::ends;
    Error::report(Error::error, "Hex::write()", message, false);
    return false;
  }
  void put(const std::string& text) {
    cPut = std::fwrite(text.data(), 1, text.size(), cFile.file()) == text.size();
  }
  bool finish() {
    if (cPut && cFile.commit())
      return true;
    std::ostringstream message;
    message << "Could not write hex file '" << cName << "'." << std::ends;
    Error::report(Error::error, "Hex::write()", message, false);
    return false;
  }
  bool direct() const { return cFile.direct(); }

private:
  std::string cName;
  platform::AtomicFile cFile;
  bool cPut = false;
};

} // namespace

void HexRange::print(std::ostream& os) const {
  os << "HexRange: cStart=" << hexPrint(cStart, 2) << ", cData=" << std::endl;
  cData.print(os);
  os << std::endl;
}

bool hexrange_less(const HexRange& a, const HexRange& b) { return a.cStart < b.cStart; }

void Hex::sortRanges() { std::sort(cRanges.begin(), cRanges.end(), hexrange_less); }

void Hex::print(std::ostream& os) const {
  os << "Hex: cFileBaseName=" << cFileBaseName << ", cRanges:" << std::endl;
  for (const HexRange& range : cRanges)
    range.print(os);
}

void Hex::doLinearAddressRecord(std::string& out, uint32_t addr, HexFormat format, bool first) {
  if (first)
    prevAddr = addr;
  uint32_t upper = addr >> 16;
  if (format == INHX8M || format == INHX8S) {
    if (upper != 0)
      Error::report(Error::error, "Hex::doLinearAddressRecord()", kAddressTooHigh, true);
  } else if (format == INHX32) {
    if (first || upper != (prevAddr >> 16)) {
      prevAddr = addr;
      unsigned char value[2] = {static_cast<unsigned char>(upper >> 8), static_cast<unsigned char>(upper)};
      putRecord(out, 4, 0, value, 2, 1);
    }
  }
}

// Checked before any output is opened, so that a run that cannot succeed leaves
// no partial HEX file behind.
void Hex::checkAddresses(HexFormat format) const {
  for (const HexRange& range : cRanges) {
    uint64_t size = range.cData.size();
    if (size == 0)
      continue;
    INVARIANT(range.cStart + size - 1 <= 0xFFFFFFFFull);
    if (format == INHX8M && range.cStart + size - 1 > 0xFFFF)
      Error::report(Error::error, "Hex::doLinearAddressRecord()", kAddressTooHigh, true);
    if (format == INHX8S && (range.cStart + size - 1) / 2 > 0xFFFF)
      Error::report(Error::error, "Hex::doLinearAddressRecord()", kAddressTooHigh, true);
  }
}

// About 2.8 characters a byte in full records, and a line of overhead for
// each record a range starts or ends short.
static size_t estimatedText(const std::vector<HexRange>& ranges) {
  size_t size = 64;
  for (const HexRange& range : ranges)
    size += range.cData.size() / 16 * 44 + 2 * 44 + 16;
  return size;
}

void Hex::writeBytewise(std::string& out, HexFormat format) {
  out.reserve(estimatedText(cRanges));
  bool first = true;
  for (HexRange& range : cRanges) {
    uint32_t addr = range.cStart;
    uint32_t size = range.cData.size();
    for (uint32_t pos = 0; pos < size;) {
      doLinearAddressRecord(out, addr, format, first);
      first = false;
      uint32_t n = std::min<uint32_t>(16 - addr % 16, size - pos);
      putRecord(out, 0, addr & 0xFFFF, range.cData.bytes() + pos, n, 1);
      pos += n;
      addr += n;
    }
  }
  out += kEndOfFile;
}

// One file of the INHX8S pair: the bytes of a range from offset `pos` on, every
// other one, each at its word address (byte address / 2).
void Hex::writeHalf(std::string& out, const HexRange& range, uint32_t pos, bool& first) {
  const uint32_t size = range.cData.size();
  while (pos < size) {
    uint32_t w = (range.cStart + pos) / 2;
    doLinearAddressRecord(out, w, INHX8S, first);
    first = false;
    uint32_t n = std::min<uint32_t>(16 - w % 16, (size - pos + 1) / 2);
    putRecord(out, 0, w & 0xFFFF, range.cData.bytes() + pos, n, 2);
    pos += 2 * n;
  }
}

// The byte at an even byte address goes to the low file, the byte at an odd
// one to the high file. A range of whole words gives both files records of
// the same counts and addresses; one that starts or ends inside a word (8-bit
// program memory) gives one file a byte more or less than the other.
void Hex::writeSplit(std::string& low, std::string& high) {
  low.reserve(estimatedText(cRanges) / 2 + 64);
  high.reserve(estimatedText(cRanges) / 2 + 64);
  bool lowFirst = true, highFirst = true;
  for (const HexRange& range : cRanges) {
    writeHalf(low, range, range.cStart % 2, lowFirst);
    writeHalf(high, range, 1 - range.cStart % 2, highFirst);
  }
  low += kEndOfFile;
  high += kEndOfFile;
}

std::vector<std::string> Hex::fileNames(const std::string& baseName, HexFormat format) {
  if (format == INHX8S)
    return {baseName + ".hxl", baseName + ".hxh"};
  return {baseName + ".hex"};
}

bool Hex::write(HexFormat format) {
  if (format != INHX8M && format != INHX8S && format != INHX32)
    return false;
  checkAddresses(format);
  const std::vector<std::string> names = fileNames(cFileBaseName, format);
  if (format == INHX8S) {
    sortRanges();
    std::string lowText, highText;
    writeSplit(lowText, highText);
    // A stream (a named pipe) is complete before the next file is opened, as
    // a reader of two pipes in turn reads them; a file is put in place only
    // once the other may be written too.
    HexOutput low(names[0]);
    if (!low.opened())
      return false;
    low.put(lowText);
    if (low.direct() && !low.finish())
      return false;
    HexOutput high(names[1]);
    if (!high.opened())
      return false;
    high.put(highText);
    return (low.direct() || low.finish()) && high.finish();
  }
  HexOutput output(names[0]);
  if (!output.opened())
    return false;
  sortRanges();
  std::string text;
  writeBytewise(text, format);
  output.put(text);
  return output.finish();
}
