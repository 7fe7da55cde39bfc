/*
 * Runs calls with arguments outside the processor library's accepted ranges, each in a child
 * process, and expects every one to end in SIGABRT. The table pairs a label with a closure, so a
 * new precondition needs one more row and no other change.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "Processor.h"
#include "RunProgram.h"

namespace {

// Breaking a precondition is an internal error: the program stops (abort),
// whatever the build.
TEST(Preconditions, StopTheProgram) {
  // The valid sets are numbered 1 to 4, so 0 and 5 test both ends just outside the range.
  const InstSet noSet = static_cast<InstSet>(5);
  uint8_t words = 0;
  uint16_t word = 0;
  InstType type = InstType::NOP;
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"decode an invalid word", [] { getInstType(0x0068, Core14); }},
      {"operand of an invalid word", [] { getOperandOne(0xEE40, Core16E); }},
      {"set 0", [] { isOpcodeValid(0, static_cast<InstSet>(0)); }},
      {"set 5", [&] { isOpcodeValid(0, noSet); }},
      {"type of another core", [] { hasWord2(InstType::BRA, Core14); }},
      {"BANKSEL", [] { getWord2Arg(InstType::BANKSEL, Core16E); }},
      {"operand index 3", [] { getOperand(0, Core14, 3); }},
      {"operand index -1", [] { hasOperand(InstType::NOP, Core14, -1); }},
      {"reloc index 3", [] { getOperandReloct(InstType::NOP, Core14, 3); }},
      {"name of type 0", [] { getInstName(static_cast<InstType>(0)); }},
      {"name of type 99", [] { getInstName(static_cast<InstType>(99)); }},
      {"encode a type of another core", [&] { setInstType(&word, InstType::TRIS, Core16); }},
      {"write an operand of an invalid word", [&] {
         // The word already stored must be the invalid one, since the operand value 1 is harmless;
         // it is set here so the case does not depend on earlier rows.
         word = 0x0068;
         setOperandOne(&word, 1, Core14);
       }},
      {"disassemble an invalid word", [&] { disasm(0, 0x0002, 0, &words, Core16E); }},
      {"disassemble with set 5", [&] { disasm(0, 0, 0, &words, noSet); }},
      {"look up with set 0", [&] { mnemonic2type("NOP", &type, static_cast<InstSet>(0)); }},
      {"processor type 0", [] { getInstSet(0); }},
      {"processor type 177", [] { getRomWidth(177); }},
      {"bank of type -1", [] { isGpr(-1, 0); }},
      {"unsupported code", [] { convertPcdProcType(0x0000); }},
      {"name lookup without a store", [] { convertPcdProcName("K14-001", nullptr); }},
  };
  for (const auto& c : cases) {
    // The child takes the abort, so the loop survives and goes on to the next row. A call that
    // simply returns fails the signal check.
    const RunResult result = runInChild(c.call);
    EXPECT_EQ(result.status, -1) << c.name;
    EXPECT_EQ(result.signal, SIGABRT) << c.name;
  }
}

}  // namespace
