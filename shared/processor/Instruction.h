#ifndef OSTREL_PROCESSOR_INSTRUCTION_H
#define OSTREL_PROCESSOR_INSTRUCTION_H

#include <cstdint>

// The instruction set of a processor core, as getInstSet gives it for a type.
enum InstSet : int32_t { Core14 = 1, Core16 = 2, Core12 = 3, Core16E = 4 };

// One numbering of instruction types for all cores: the mnemonics of the four
// cores in character-code order, then BANKSEL and PAGESEL, which no core has.
enum class InstType : int32_t {
  ADDLW = 1, ADDWF, ADDWFC, ANDLW, ANDWF, BC, BCF, BN, BNC, BNN,
  BNOV, BNZ, BOV, BRA, BSF, BTFSC, BTFSS, BTG, BZ, CALL,
  CLRF, CLRW, CLRWDT, COMF, CPFSEQ, CPFSGT, CPFSLT, DAW, DCFSNZ, DECF,
  DECFSZ, GOTO, HALT, INCF, INCFSZ, INFSNZ, IORLW, IORWF, LCALL, LFSR,
  LOG, MOVF, MOVFF, MOVFP, MOVLB, MOVLR, MOVLW, MOVPF, MOVWF, MULLW,
  MULWF, NEGF, NEGW, NOP, OPTION, PAUSE, POP, PUSH, RCALL, RESET,
  RETFIE, RETLW, RETURN, RLCF, RLF, RLNCF, RRCF, RRF, RRNCF, SETF,
  SLEEP, STOP, SUBFWB, SUBLW, SUBWF, SUBWFB, SWAPF, TABLRD, TABLWT, TBLRD,
  TBLRDPOSTDEC, TBLRDPOSTINC, TBLRDPREINC, TBLWT, TBLWTPOSTDEC, TBLWTPOSTINC, TBLWTPREINC, TLRD, TLWT, TRAP,
  TRET, TRIS, TSTFSZ, WORD2, XORLW, XORWF, BANKSEL, PAGESEL
};
static_assert(static_cast<int32_t>(InstType::PAGESEL) == 98, "98 instruction types");

// Preconditions, checked with INVARIANT: the set is 1 to 4; a word to decode
// is one that isOpcodeValid accepts for the set (words from a file are tested
// first); a type passed to a per-type operation is a type of the core; an
// operand index is 0, 1 or 2. Instruction words are 16 bits; Core12 and Core14
// ignore the bits above 12 and 14.

// The mnemonic in capital letters, for every type 1 to 98.
const char* getInstName(InstType type);

InstType getInstType(uint16_t word, InstSet set);
InstType getInstType_Core14(uint16_t word);
InstType getInstType_Core16(uint16_t word);
InstType getInstType_Core12(uint16_t word);
InstType getInstType_Core16E(uint16_t word);

// Answers for every word.
bool isOpcodeValid(uint16_t word, InstSet set);
bool isOpcodeValid_Core14(uint16_t word);
bool isOpcodeValid_Core16(uint16_t word);
bool isOpcodeValid_Core12(uint16_t word);
bool isOpcodeValid_Core16E(uint16_t word);

// An operand's field of the first word as stored (no sign extension, no second
// word), 0 when the type has no such field.
uint16_t getOperandOne(uint16_t word, InstSet set);
uint16_t getOperandOne_Core14(uint16_t word);
uint16_t getOperandOne_Core16(uint16_t word);
uint16_t getOperandOne_Core12(uint16_t word);
uint16_t getOperandOne_Core16E(uint16_t word);
uint16_t getOperandTwo(uint16_t word, InstSet set);
uint16_t getOperandTwo_Core14(uint16_t word);
uint16_t getOperandTwo_Core16(uint16_t word);
uint16_t getOperandTwo_Core12(uint16_t word);
uint16_t getOperandTwo_Core16E(uint16_t word);
uint16_t getOperandThree(uint16_t word, InstSet set);
uint16_t getOperandThree_Core14(uint16_t word);
uint16_t getOperandThree_Core16(uint16_t word);
uint16_t getOperandThree_Core12(uint16_t word);
uint16_t getOperandThree_Core16E(uint16_t word);
uint16_t getOperand(uint16_t word, InstSet set, int index);

bool hasOperandOne(InstType type, InstSet set);
bool hasOperandOne_Core14(InstType type);
bool hasOperandOne_Core16(InstType type);
bool hasOperandOne_Core12(InstType type);
bool hasOperandOne_Core16E(InstType type);
bool hasOperandTwo(InstType type, InstSet set);
bool hasOperandTwo_Core14(InstType type);
bool hasOperandTwo_Core16(InstType type);
bool hasOperandTwo_Core12(InstType type);
bool hasOperandTwo_Core16E(InstType type);
bool hasOperandThree(InstType type, InstSet set);
bool hasOperandThree_Core14(InstType type);
bool hasOperandThree_Core16(InstType type);
bool hasOperandThree_Core12(InstType type);
bool hasOperandThree_Core16E(InstType type);
bool hasOperand(InstType type, InstSet set, int index);

bool hasWord2(InstType type, InstSet set);
bool hasWord2_Core14(InstType type);
bool hasWord2_Core16(InstType type);
bool hasWord2_Core12(InstType type);
bool hasWord2_Core16E(InstType type);

// Relocation type codes (RELOCT_...) that apply to an operand or to the second
// word; -1 for none.
int getOperandOneReloct(InstType type, InstSet set);
int getOperandOneReloct_Core14(InstType type);
int getOperandOneReloct_Core16(InstType type);
int getOperandOneReloct_Core12(InstType type);
int getOperandOneReloct_Core16E(InstType type);
int getOperandTwoReloct(InstType type, InstSet set);
int getOperandTwoReloct_Core14(InstType type);
int getOperandTwoReloct_Core16(InstType type);
int getOperandTwoReloct_Core12(InstType type);
int getOperandTwoReloct_Core16E(InstType type);
int getOperandThreeReloct(InstType type, InstSet set);
int getOperandThreeReloct_Core14(InstType type);
int getOperandThreeReloct_Core16(InstType type);
int getOperandThreeReloct_Core12(InstType type);
int getOperandThreeReloct_Core16E(InstType type);
int getOperandReloct(InstType type, InstSet set, int index);
int getWord2Reloct(InstType type, InstSet set);
int getWord2Reloct_Core14(InstType type);
int getWord2Reloct_Core16(InstType type);
int getWord2Reloct_Core12(InstType type);
int getWord2Reloct_Core16E(InstType type);

// Which operand continues in the second word: 1 or 2; 0 for RCALL, TRAP and
// TRET of Core16E; -1 for every other type.
int getWord2Arg(InstType type, InstSet set);
int getWord2Arg_Core14(InstType type);
int getWord2Arg_Core16(InstType type);
int getWord2Arg_Core12(InstType type);
int getWord2Arg_Core16E(InstType type);

#endif
