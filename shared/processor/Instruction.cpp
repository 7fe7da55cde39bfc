/*
 * Answers questions about instruction words and instruction types from the per-core tables; beyond
 * the mnemonics, no opcode knowledge sits here. A question about a word finds the row that its
 * opcode bits match, while a question about a type goes to the row of that type and needs no word.
 * The general forms take the set, and the forms with a core in their name pass that core on to
 * them. A word from outside has to pass isOpcodeValid before it is decoded, since the other word
 * operations demand a matching row.
 */
#include "Instruction.h"

#include "InstructionTable.h"
#include "Invariant.h"

namespace {

// Indexed by the number of the InstType, so the order must follow that enum name for name: ADDWF
// is 2 and finds instNames[2]. The null fills index 0, a number no type has.
const char* const instNames[] = {
    nullptr, "ADDLW", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BC", "BCF", "BN", "BNC", "BNN",
    "BNOV", "BNZ", "BOV", "BRA", "BSF", "BTFSC", "BTFSS", "BTG", "BZ", "CALL",
    "CLRF", "CLRW", "CLRWDT", "COMF", "CPFSEQ", "CPFSGT", "CPFSLT", "DAW", "DCFSNZ", "DECF",
    "DECFSZ", "GOTO", "HALT", "INCF", "INCFSZ", "INFSNZ", "IORLW", "IORWF", "LCALL", "LFSR",
    "LOG", "MOVF", "MOVFF", "MOVFP", "MOVLB", "MOVLR", "MOVLW", "MOVPF", "MOVWF", "MULLW",
    "MULWF", "NEGF", "NEGW", "NOP", "OPTION", "PAUSE", "POP", "PUSH", "RCALL", "RESET",
    "RETFIE", "RETLW", "RETURN", "RLCF", "RLF", "RLNCF", "RRCF", "RRF", "RRNCF", "SETF",
    "SLEEP", "STOP", "SUBFWB", "SUBLW", "SUBWF", "SUBWFB", "SWAPF", "TABLRD", "TABLWT", "TBLRD",
    "TBLRDPOSTDEC", "TBLRDPOSTINC", "TBLRDPREINC", "TBLWT", "TBLWTPOSTDEC", "TBLWTPOSTINC", "TBLWTPREINC", "TLRD", "TLWT", "TRAP",
    "TRET", "TRIS", "TSTFSZ", "WORD2", "XORLW", "XORWF", "BANKSEL", "PAGESEL",
};
// Catches a missing or an extra name, but not two names in swapped places.
static_assert(sizeof instNames / sizeof instNames[0] == 99, "a name for each of the 98 types");

// A type the core lacks fails the INVARIANT in rowOfType, as CLRW does for Core16. The per-type
// questions therefore cannot be used to find out whether a core has a type.
const InstructionRow& row(InstSet set, InstType type) { return rowOfType(instructionTable(set), type); }

// Decodes the word anew on each call, then reads the field from that same word. For Core14, 0x1683
// matches BSF and gives 0x03 for index 0, 5 (bits 9..7) for index 1 and 0 for index 2. The index
// is not checked here: callers pass a constant or run checkIndex first.
uint16_t operand(InstSet set, uint16_t word, int index) {
  return rowOfWord(instructionTable(set), word).operand[index].read(word);
}

// The dispatchers with an index only choose among the three operands.
void checkIndex(int index) { INVARIANT(index >= 0 && index <= 2); }

}  // namespace

const char* getInstName(InstType type) {
  const int32_t t = static_cast<int32_t>(type);
  // BANKSEL (97) and PAGESEL (98) pass although no core's table has a row for them, because the
  // name comes from the array and not from a row.
  INVARIANT(t >= 1 && t <= 98);
  return instNames[t];
}

// Decoding.

InstType getInstType(uint16_t word, InstSet set) { return rowOfWord(instructionTable(set), word).type; }
InstType getInstType_Core14(uint16_t word) { return getInstType(word, Core14); }
InstType getInstType_Core16(uint16_t word) { return getInstType(word, Core16); }
InstType getInstType_Core12(uint16_t word) { return getInstType(word, Core12); }
InstType getInstType_Core16E(uint16_t word) { return getInstType(word, Core16E); }

// findRow reports a miss as null instead of failing, so this takes words that the decoding
// functions reject, such as 0x0001 for Core14.
bool isOpcodeValid(uint16_t word, InstSet set) { return findRow(instructionTable(set), word) != nullptr; }
bool isOpcodeValid_Core14(uint16_t word) { return isOpcodeValid(word, Core14); }
bool isOpcodeValid_Core16(uint16_t word) { return isOpcodeValid(word, Core16); }
bool isOpcodeValid_Core12(uint16_t word) { return isOpcodeValid(word, Core12); }
bool isOpcodeValid_Core16E(uint16_t word) { return isOpcodeValid(word, Core16E); }

// Operands.

uint16_t getOperandOne(uint16_t word, InstSet set) { return operand(set, word, 0); }
uint16_t getOperandOne_Core14(uint16_t word) { return getOperandOne(word, Core14); }
uint16_t getOperandOne_Core16(uint16_t word) { return getOperandOne(word, Core16); }
uint16_t getOperandOne_Core12(uint16_t word) { return getOperandOne(word, Core12); }
uint16_t getOperandOne_Core16E(uint16_t word) { return getOperandOne(word, Core16E); }

uint16_t getOperandTwo(uint16_t word, InstSet set) { return operand(set, word, 1); }
uint16_t getOperandTwo_Core14(uint16_t word) { return getOperandTwo(word, Core14); }
uint16_t getOperandTwo_Core16(uint16_t word) { return getOperandTwo(word, Core16); }
uint16_t getOperandTwo_Core12(uint16_t word) { return getOperandTwo(word, Core12); }
uint16_t getOperandTwo_Core16E(uint16_t word) { return getOperandTwo(word, Core16E); }

uint16_t getOperandThree(uint16_t word, InstSet set) { return operand(set, word, 2); }
// Gives 0 for every valid word, as no Core14 row has a third operand; the same holds for Core12.
uint16_t getOperandThree_Core14(uint16_t word) { return getOperandThree(word, Core14); }
// TABLRD and TABLWT are the Core16 types with a third operand: 0xAB12 is TABLRD with the operands
// 1, 1 and 0x12.
uint16_t getOperandThree_Core16(uint16_t word) { return getOperandThree(word, Core16); }
uint16_t getOperandThree_Core12(uint16_t word) { return getOperandThree(word, Core12); }
uint16_t getOperandThree_Core16E(uint16_t word) { return getOperandThree(word, Core16E); }

uint16_t getOperand(uint16_t word, InstSet set, int index) {
  // Must run before the lookup, as an index outside 0 to 2 would read beyond the row's three
  // entries.
  checkIndex(index);
  return operand(set, word, index);
}

// Attributes.

bool hasOperandOne(InstType type, InstSet set) { return row(set, type).operand[0].present; }
bool hasOperandOne_Core14(InstType type) { return hasOperandOne(type, Core14); }
bool hasOperandOne_Core16(InstType type) { return hasOperandOne(type, Core16); }
bool hasOperandOne_Core12(InstType type) { return hasOperandOne(type, Core12); }
bool hasOperandOne_Core16E(InstType type) { return hasOperandOne(type, Core16E); }

bool hasOperandTwo(InstType type, InstSet set) { return row(set, type).operand[1].present; }
bool hasOperandTwo_Core14(InstType type) { return hasOperandTwo(type, Core14); }
bool hasOperandTwo_Core16(InstType type) { return hasOperandTwo(type, Core16); }
bool hasOperandTwo_Core12(InstType type) { return hasOperandTwo(type, Core12); }
// True for MOVFF although getOperandTwo gives 0 for it: that operand lies wholly in the second
// word, so presence does not mean that the first word has a field for it.
bool hasOperandTwo_Core16E(InstType type) { return hasOperandTwo(type, Core16E); }

bool hasOperandThree(InstType type, InstSet set) { return row(set, type).operand[2].present; }
bool hasOperandThree_Core14(InstType type) { return hasOperandThree(type, Core14); }
bool hasOperandThree_Core16(InstType type) { return hasOperandThree(type, Core16); }
bool hasOperandThree_Core12(InstType type) { return hasOperandThree(type, Core12); }
bool hasOperandThree_Core16E(InstType type) { return hasOperandThree(type, Core16E); }

bool hasOperand(InstType type, InstSet set, int index) {
  checkIndex(index);
  return row(set, type).operand[index].present;
}

bool hasWord2(InstType type, InstSet set) { return row(set, type).word2.present; }
bool hasWord2_Core14(InstType type) { return hasWord2(type, Core14); }
bool hasWord2_Core16(InstType type) { return hasWord2(type, Core16); }
bool hasWord2_Core12(InstType type) { return hasWord2(type, Core12); }
bool hasWord2_Core16E(InstType type) { return hasWord2(type, Core16E); }

int getOperandOneReloct(InstType type, InstSet set) { return row(set, type).operandReloct[0]; }
int getOperandOneReloct_Core14(InstType type) { return getOperandOneReloct(type, Core14); }
int getOperandOneReloct_Core16(InstType type) { return getOperandOneReloct(type, Core16); }
int getOperandOneReloct_Core12(InstType type) { return getOperandOneReloct(type, Core12); }
// LFSR gives -1 here, since its first-word relocation belongs to operand two.
int getOperandOneReloct_Core16E(InstType type) { return getOperandOneReloct(type, Core16E); }

int getOperandTwoReloct(InstType type, InstSet set) { return row(set, type).operandReloct[1]; }
int getOperandTwoReloct_Core14(InstType type) { return getOperandTwoReloct(type, Core14); }
int getOperandTwoReloct_Core16(InstType type) { return getOperandTwoReloct(type, Core16); }
int getOperandTwoReloct_Core12(InstType type) { return getOperandTwoReloct(type, Core12); }
int getOperandTwoReloct_Core16E(InstType type) { return getOperandTwoReloct(type, Core16E); }

int getOperandThreeReloct(InstType type, InstSet set) { return row(set, type).operandReloct[2]; }
int getOperandThreeReloct_Core14(InstType type) { return getOperandThreeReloct(type, Core14); }
int getOperandThreeReloct_Core16(InstType type) { return getOperandThreeReloct(type, Core16); }
int getOperandThreeReloct_Core12(InstType type) { return getOperandThreeReloct(type, Core12); }
// Gives -1 for every type of the core: no Core16E row names a relocation for its third operand.
int getOperandThreeReloct_Core16E(InstType type) { return getOperandThreeReloct(type, Core16E); }

int getOperandReloct(InstType type, InstSet set, int index) {
  checkIndex(index);
  return row(set, type).operandReloct[index];
}

int getWord2Reloct(InstType type, InstSet set) { return row(set, type).word2.reloct; }
int getWord2Reloct_Core14(InstType type) { return getWord2Reloct(type, Core14); }
int getWord2Reloct_Core16(InstType type) { return getWord2Reloct(type, Core16); }
int getWord2Reloct_Core12(InstType type) { return getWord2Reloct(type, Core12); }
// CALL and GOTO share one code here (14), although their first words carry different ones (1 and
// 2).
int getWord2Reloct_Core16E(InstType type) { return getWord2Reloct(type, Core16E); }

// A result other than -1 does not prove that there is a second word: RCALL of Core16E gives 0, yet
// hasWord2 is false for it. Ask hasWord2 for that.
int getWord2Arg(InstType type, InstSet set) { return row(set, type).word2.arg; }
int getWord2Arg_Core14(InstType type) { return getWord2Arg(type, Core14); }
int getWord2Arg_Core16(InstType type) { return getWord2Arg(type, Core16); }
int getWord2Arg_Core12(InstType type) { return getWord2Arg(type, Core12); }
int getWord2Arg_Core16E(InstType type) { return getWord2Arg(type, Core16E); }
