// Arbitrary instruction words, addresses, mnemonics and processor codes: the
// tables must answer every one that passes the validity tests without
// breaking their own invariants, and keep their round trips.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "NoCase.h"
#include "Processor.h"

namespace {

// Builds the value low byte first: the bytes 34 12 read with bytes = 2 give 0x1234. When the input
// runs out, the missing high bytes stay zero, so a short input still reaches the checks. It
// advances data and size for the caller, so the order of the calls fixes the layout of the input.
uint32_t take(const uint8_t*& data, size_t& size, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes && size > 0; ++i, ++data, --size)
    value |= static_cast<uint32_t>(*data) << (8 * i);
  return value;
}

void check(bool condition) {
  if (!condition)
    std::abort();
}

void checkInstruction(InstSet set, uint32_t address, uint16_t first, uint16_t second) {
  if (!isOpcodeValid(first, set))
    return;
  const InstType type = getInstType(first, set);
  uint8_t words = 0;
  const char* text = disasm(address, first, second, &words, set);
  check(std::strlen(text) <= 22);
  check(std::strncmp(text, getInstName(type), std::strlen(getInstName(type))) == 0);
  check(words == 1 || (words == 2 && hasWord2(type, set)));

  // Writing a word's own type and operands back changes nothing.
  uint16_t copy = first;
  setInstType(&copy, type, set);
  check(copy == first);
  // Each operand is written back over a copy that already equals the original word, so any bit
  // that still differs after the third call comes from a getter and setter that disagree.
  setOperandOne(&copy, getOperandOne(first, set), set);
  setOperandTwo(&copy, getOperandTwo(first, set), set);
  setOperandThree(&copy, getOperandThree(first, set), set);
  check(copy == first);

  InstType found = InstType::PAGESEL;
  check(mnemonic2type(getInstName(type), &found, set) && found == type);
}

void checkMnemonic(InstSet set, const std::string& text) {
  // PAGESEL marks the variable as untouched: a lookup that returns false must leave it as it was.
  InstType type = InstType::PAGESEL;
  if (mnemonic2type(text.c_str(), &type, set))
    check(platform::equalNoCase(text, getInstName(type)));
  else
    check(type == InstType::PAGESEL);
}

void checkProcessor(PcdProcType code, const std::string& name) {
  if (isPcdProcTypeSupported(code)) {
    const ProcType type = convertPcdProcType(code);
    check(getPcdProcType(type) == code);
    check(getDataBankOffset(type, code) < getLocationsPerBank(type));
  }
  // -5 plays the same part here: a failed name lookup must not write to type.
  ProcType type = -5;
  if (convertPcdProcName(name.c_str(), &type))
    check(platform::equalNoCase(name, getPcdProcName(type)));
  else
    check(type == -5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The remainder keeps the set within 1 to 4: a byte of 7 gives 1 + 3 = 4, and empty input gives
  // 1.
  const InstSet set = static_cast<InstSet>(1 + take(data, size, 1) % 4);
  const uint32_t address = take(data, size, 4);
  const uint16_t first = static_cast<uint16_t>(take(data, size, 2));
  const uint16_t second = static_cast<uint16_t>(take(data, size, 2));
  const PcdProcType code = static_cast<PcdProcType>(take(data, size, 2));
  // The input has no terminating zero, so strnlen stops at size. Cutting at the first zero byte
  // also makes text and text.c_str() hold the same characters in the comparisons.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  checkInstruction(set, address, first, second);
  checkMnemonic(set, text);
  checkProcessor(code, text);
  return 0;
}
