/*
 * Holds the encoding of the four instruction sets as constant tables, one row per instruction
 * type, and the lookups that decoding, encoding and disassembly share. A row gives the opcode mask
 * and value, the place of each operand, the relocations, the second word and the way to print it.
 * A word is looked up by scanning the rows in order until one matches, so the row order is part of
 * the decoding. A type is looked up through an index computed from the rows at compile time, and
 * static assertions guard the row order and the row counts.
 */
#include "InstructionTable.h"

#include <array>

#include "Invariant.h"

namespace {

// Relocation type codes as COFF relocation records carry them in r_type.
constexpr int8_t noReloc = -1;
// Goes with the first word of a Core16E CALL; the second word has its own relocation,
// RELOCT_CALL2.
constexpr int8_t RELOCT_CALL = 1;
// Goes with the first word of a Core16E GOTO, whose second word shares RELOCT_CALL2 with CALL.
constexpr int8_t RELOCT_GOTO = 2;
// Used for register fields and for 8-bit literals alike: both ADDWF and ADDLW of Core16E carry it
// on operand one.
constexpr int8_t RELOCT_F = 10;
constexpr int8_t RELOCT_MOVLB = 13;
// Belongs to a second word, so the rows reach it through addressInWord2 and not through their
// operand relocations.
constexpr int8_t RELOCT_CALL2 = 14;
// The two halves of MOVFF: this one for the register in the first word, RELOCT_FF2 for the
// register in the second.
constexpr int8_t RELOCT_FF1 = 15;
constexpr int8_t RELOCT_FF2 = 16;
// Stands on operand two of LFSR, the literal, and not on operand one; RELOCT_LFSR2 covers the rest
// of the same literal in the second word.
constexpr int8_t RELOCT_LFSR1 = 17;
constexpr int8_t RELOCT_LFSR2 = 18;
// For the 11-bit offsets of BRA and RCALL, the two rows printed as longBranch.
constexpr int8_t RELOCT_BRA = 19;
// For the 8-bit offsets of the conditional branches, the rows printed as shortBranch. Choosing
// between this code and RELOCT_BRA goes by the width of the field, so the relocation and the
// disassembly kind of a row must agree.
constexpr int8_t RELOCT_CONDBRA = 20;

// An operand the type does not have: hasOperand answers false, and the disassembler's field
// printing passes over it.
constexpr OperandField none{0, 0, false};
// An operand that exists but has no bits in the first word. The width 0 makes reading give 0 and
// writing change nothing, while the true flag keeps hasOperand truthful. MOVFF uses it for its
// destination.
constexpr OperandField inSecondWord{0, 0, true};
// Takes the bit numbers with the high one first and stores the low bit and the width: bits(9, 7)
// becomes low 7, width 3. The high number must not be below the low one, or the width would wrap
// in its unsigned byte.
constexpr OperandField bits(int high, int low) {
  return {static_cast<uint8_t>(low), static_cast<uint8_t>(high - low + 1), true};
}
// A flag of one bit: bit(7) becomes low 7, width 1, and reads as 0 or 1.
constexpr OperandField bit(int number) { return bits(number, number); }

// The members are whether a second word follows, the relocation of that word, and the operand that
// continues in it. Here no operand continues, hence the -1.
constexpr SecondWord oneWord{false, noReloc, -1};
// RCALL, TRAP and TRET have no second word, yet getWord2Arg answers 0 for
// them rather than -1: kept as the instruction attributes define it.
constexpr SecondWord noWord2Arg0{false, noReloc, 0};
// Shared by CALL and GOTO: operand one, the address, has its low 8 bits in the first word and its
// high 12 bits in the second, 20 bits in all.
constexpr SecondWord addressInWord2{true, RELOCT_CALL2, 1};
// Operand two of LFSR continues here: the first word has the high four bits of the literal and the
// second the low byte, so 0xABC is split into 0xA and 0xBC.
constexpr SecondWord literalInWord2{true, RELOCT_LFSR2, 2};
// Operand two of MOVFF lies here as a whole, 12 bits. The row must pair this with inSecondWord, or
// the operand would be reported as absent.
constexpr SecondWord registerInWord2{true, RELOCT_FF2, 2};

// Masks and values cover bits 13..0.
constexpr InstructionRow core14Rows[] = {
    {InstType::ADDLW, 0x3E00, 0x3E00, {bits(7, 0), none, none}},
    {InstType::ADDWF, 0x3F00, 0x0700, {bits(6, 0), bit(7), none}},
    {InstType::ANDLW, 0x3F00, 0x3900, {bits(7, 0), none, none}},
    {InstType::ANDWF, 0x3F00, 0x0500, {bits(6, 0), bit(7), none}},
    {InstType::BCF, 0x3C00, 0x1000, {bits(6, 0), bits(9, 7), none}},
    {InstType::BSF, 0x3C00, 0x1400, {bits(6, 0), bits(9, 7), none}},
    {InstType::BTFSC, 0x3C00, 0x1800, {bits(6, 0), bits(9, 7), none}},
    {InstType::BTFSS, 0x3C00, 0x1C00, {bits(6, 0), bits(9, 7), none}},
    {InstType::CALL, 0x3800, 0x2000, {bits(10, 0), none, none}},
    {InstType::CLRF, 0x3F80, 0x0180, {bits(6, 0), none, none}},
    {InstType::CLRW, 0x3F80, 0x0100, {none, none, none}},
    {InstType::CLRWDT, 0x3FFF, 0x0064, {none, none, none}},
    {InstType::COMF, 0x3F00, 0x0900, {bits(6, 0), bit(7), none}},
    {InstType::DECF, 0x3F00, 0x0300, {bits(6, 0), bit(7), none}},
    {InstType::DECFSZ, 0x3F00, 0x0B00, {bits(6, 0), bit(7), none}},
    {InstType::GOTO, 0x3800, 0x2800, {bits(10, 0), none, none}},
    {InstType::INCF, 0x3F00, 0x0A00, {bits(6, 0), bit(7), none}},
    {InstType::INCFSZ, 0x3F00, 0x0F00, {bits(6, 0), bit(7), none}},
    {InstType::IORLW, 0x3F00, 0x3800, {bits(7, 0), none, none}},
    {InstType::IORWF, 0x3F00, 0x0400, {bits(6, 0), bit(7), none}},
    {InstType::MOVF, 0x3F00, 0x0800, {bits(6, 0), bit(7), none}},
    {InstType::MOVLW, 0x3C00, 0x3000, {bits(7, 0), none, none}},
    {InstType::MOVWF, 0x3F80, 0x0080, {bits(6, 0), none, none}},
    {InstType::NOP, 0x3F9F, 0x0000, {none, none, none}},
    {InstType::OPTION, 0x3FFF, 0x0062, {none, none, none}},
    {InstType::RETFIE, 0x3FFF, 0x0009, {none, none, none}},
    {InstType::RETLW, 0x3C00, 0x3400, {bits(7, 0), none, none}},
    {InstType::RETURN, 0x3FFF, 0x0008, {none, none, none}},
    {InstType::RLF, 0x3F00, 0x0D00, {bits(6, 0), bit(7), none}},
    {InstType::RRF, 0x3F00, 0x0C00, {bits(6, 0), bit(7), none}},
    {InstType::SLEEP, 0x3FFF, 0x0063, {none, none, none}},
    {InstType::SUBLW, 0x3E00, 0x3C00, {bits(7, 0), none, none}},
    {InstType::SUBWF, 0x3F00, 0x0200, {bits(6, 0), bit(7), none}},
    {InstType::SWAPF, 0x3F00, 0x0E00, {bits(6, 0), bit(7), none}},
    {InstType::TRIS, 0x3FF8, 0x0060, {bits(2, 0), none, none}},
    {InstType::XORLW, 0x3F00, 0x3A00, {bits(7, 0), none, none}},
    {InstType::XORWF, 0x3F00, 0x0600, {bits(6, 0), bit(7), none}},
};

// Except for the relocation of ADDLW, the rows stop after the operands, and the members left out
// take the defaults of InstructionRow. Operands are listed in the order they are printed, not by
// bit position: MOVFP has bits 7..0 first and bits 12..8 second, MOVPF the other way round. So
// 0x6A12 reads as 0x12 and 0x0A, but 0x4A12 as 0x0A and 0x12. MOVLR has its field in bits 7..4, so
// an operand of 3 is stored as 0x30.
constexpr InstructionRow core16Rows[] = {
    {InstType::ADDLW, 0xFF00, 0xB100, {bits(7, 0), none, none}, {RELOCT_F, noReloc, noReloc}},
    {InstType::ADDWF, 0xFE00, 0x0E00, {bits(7, 0), bit(8), none}},
    {InstType::ADDWFC, 0xFE00, 0x1000, {bits(7, 0), bit(8), none}},
    {InstType::ANDLW, 0xFF00, 0xB500, {bits(7, 0), none, none}},
    {InstType::ANDWF, 0xFE00, 0x0A00, {bits(7, 0), bit(8), none}},
    {InstType::BCF, 0xF800, 0x8800, {bits(7, 0), bits(10, 8), none}},
    {InstType::BSF, 0xF800, 0x8000, {bits(7, 0), bits(10, 8), none}},
    {InstType::BTFSC, 0xF800, 0x9800, {bits(7, 0), bits(10, 8), none}},
    {InstType::BTFSS, 0xF800, 0x9000, {bits(7, 0), bits(10, 8), none}},
    {InstType::BTG, 0xF800, 0x3800, {bits(7, 0), bits(10, 8), none}},
    {InstType::CALL, 0xE000, 0xE000, {bits(12, 0), none, none}},
    {InstType::CLRF, 0xFE00, 0x2800, {bits(7, 0), bit(8), none}},
    {InstType::CLRWDT, 0xFFFF, 0x0004, {none, none, none}},
    {InstType::COMF, 0xFE00, 0x1200, {bits(7, 0), bit(8), none}},
    {InstType::CPFSEQ, 0xFF00, 0x3100, {bits(7, 0), none, none}},
    {InstType::CPFSGT, 0xFF00, 0x3200, {bits(7, 0), none, none}},
    {InstType::CPFSLT, 0xFF00, 0x3000, {bits(7, 0), none, none}},
    {InstType::DAW, 0xFE00, 0x2E00, {bits(7, 0), bit(8), none}},
    {InstType::DCFSNZ, 0xFE00, 0x2600, {bits(7, 0), bit(8), none}},
    {InstType::DECF, 0xFE00, 0x0600, {bits(7, 0), bit(8), none}},
    {InstType::DECFSZ, 0xFE00, 0x1600, {bits(7, 0), bit(8), none}},
    {InstType::GOTO, 0xE000, 0xC000, {bits(12, 0), none, none}},
    {InstType::INCF, 0xFE00, 0x1400, {bits(7, 0), bit(8), none}},
    {InstType::INCFSZ, 0xFE00, 0x1E00, {bits(7, 0), bit(8), none}},
    {InstType::INFSNZ, 0xFE00, 0x2400, {bits(7, 0), bit(8), none}},
    {InstType::IORLW, 0xFF00, 0xB300, {bits(7, 0), none, none}},
    {InstType::IORWF, 0xFE00, 0x0800, {bits(7, 0), bit(8), none}},
    {InstType::LCALL, 0xFF00, 0xB700, {bits(7, 0), none, none}},
    {InstType::LOG, 0xFFFF, 0x0008, {none, none, none}},
    {InstType::MOVFP, 0xE000, 0x6000, {bits(7, 0), bits(12, 8), none}},
    {InstType::MOVLB, 0xFF00, 0xB800, {bits(3, 0), none, none}},
    {InstType::MOVLR, 0xFE00, 0xBA00, {bits(7, 4), none, none}},
    {InstType::MOVLW, 0xFF00, 0xB000, {bits(7, 0), none, none}},
    {InstType::MOVPF, 0xE000, 0x4000, {bits(12, 8), bits(7, 0), none}},
    {InstType::MOVWF, 0xFF00, 0x0100, {bits(7, 0), none, none}},
    {InstType::MULLW, 0xFF00, 0xBC00, {bits(7, 0), none, none}},
    {InstType::MULWF, 0xFF00, 0x3400, {bits(7, 0), none, none}},
    {InstType::NEGW, 0xFE00, 0x2C00, {bits(7, 0), bit(8), none}},
    {InstType::NOP, 0xFFFF, 0x0000, {none, none, none}},
    {InstType::PAUSE, 0xFFFF, 0x000E, {none, none, none}},
    {InstType::RETFIE, 0xFFFF, 0x0005, {none, none, none}},
    {InstType::RETLW, 0xFF00, 0xB600, {bits(7, 0), none, none}},
    {InstType::RETURN, 0xFFFF, 0x0002, {none, none, none}},
    {InstType::RLCF, 0xFE00, 0x1A00, {bits(7, 0), bit(8), none}},
    {InstType::RLNCF, 0xFE00, 0x2200, {bits(7, 0), bit(8), none}},
    {InstType::RRCF, 0xFE00, 0x1800, {bits(7, 0), bit(8), none}},
    {InstType::RRNCF, 0xFE00, 0x2000, {bits(7, 0), bit(8), none}},
    {InstType::SETF, 0xFE00, 0x2A00, {bits(7, 0), bit(8), none}},
    {InstType::SLEEP, 0xFFFF, 0x0003, {none, none, none}},
    {InstType::STOP, 0xFFFF, 0x0001, {none, none, none}},
    {InstType::SUBLW, 0xFF00, 0xB200, {bits(7, 0), none, none}},
    {InstType::SUBWF, 0xFE00, 0x0400, {bits(7, 0), bit(8), none}},
    {InstType::SUBWFB, 0xFE00, 0x0200, {bits(7, 0), bit(8), none}},
    {InstType::SWAPF, 0xFE00, 0x1C00, {bits(7, 0), bit(8), none}},
    {InstType::TABLRD, 0xFC00, 0xA800, {bit(9), bit(8), bits(7, 0)}},
    {InstType::TABLWT, 0xFC00, 0xAC00, {bit(9), bit(8), bits(7, 0)}},
    {InstType::TLRD, 0xFC00, 0xA000, {bit(9), bits(7, 0), none}},
    {InstType::TLWT, 0xFC00, 0xA400, {bit(9), bits(7, 0), none}},
    {InstType::TSTFSZ, 0xFF00, 0x3300, {bits(7, 0), none, none}},
    {InstType::XORLW, 0xFF00, 0xB400, {bits(7, 0), none, none}},
    {InstType::XORWF, 0xFE00, 0x0C00, {bits(7, 0), bit(8), none}},
};

// Masks and values cover bits 11..0.
constexpr InstructionRow core12Rows[] = {
    {InstType::ADDWF, 0x0FC0, 0x01C0, {bits(4, 0), bit(5), none}},
    {InstType::ANDLW, 0x0F00, 0x0E00, {bits(7, 0), none, none}},
    {InstType::ANDWF, 0x0FC0, 0x0140, {bits(4, 0), bit(5), none}},
    {InstType::BCF, 0x0F00, 0x0400, {bits(4, 0), bits(7, 5), none}},
    {InstType::BSF, 0x0F00, 0x0500, {bits(4, 0), bits(7, 5), none}},
    {InstType::BTFSC, 0x0F00, 0x0600, {bits(4, 0), bits(7, 5), none}},
    {InstType::BTFSS, 0x0F00, 0x0700, {bits(4, 0), bits(7, 5), none}},
    {InstType::CALL, 0x0F00, 0x0900, {bits(7, 0), none, none}},
    {InstType::CLRF, 0x0FE0, 0x0060, {bits(4, 0), none, none}},
    {InstType::CLRW, 0x0FFF, 0x0040, {none, none, none}},
    {InstType::CLRWDT, 0x0FFF, 0x0004, {none, none, none}},
    {InstType::COMF, 0x0FC0, 0x0240, {bits(4, 0), bit(5), none}},
    {InstType::DECF, 0x0FC0, 0x00C0, {bits(4, 0), bit(5), none}},
    {InstType::DECFSZ, 0x0FC0, 0x02C0, {bits(4, 0), bit(5), none}},
    {InstType::GOTO, 0x0E00, 0x0A00, {bits(8, 0), none, none}},
    {InstType::INCF, 0x0FC0, 0x0280, {bits(4, 0), bit(5), none}},
    {InstType::INCFSZ, 0x0FC0, 0x03C0, {bits(4, 0), bit(5), none}},
    {InstType::IORLW, 0x0F00, 0x0D00, {bits(7, 0), none, none}},
    {InstType::IORWF, 0x0FC0, 0x0100, {bits(4, 0), bit(5), none}},
    {InstType::MOVF, 0x0FC0, 0x0200, {bits(4, 0), bit(5), none}},
    {InstType::MOVLW, 0x0F00, 0x0C00, {bits(7, 0), none, none}},
    {InstType::MOVWF, 0x0FE0, 0x0020, {bits(4, 0), none, none}},
    {InstType::NOP, 0x0FFF, 0x0000, {none, none, none}},
    {InstType::OPTION, 0x0FFF, 0x0002, {none, none, none}},
    {InstType::RETLW, 0x0F00, 0x0800, {bits(7, 0), none, none}},
    {InstType::RLF, 0x0FC0, 0x0340, {bits(4, 0), bit(5), none}},
    {InstType::RRF, 0x0FC0, 0x0300, {bits(4, 0), bit(5), none}},
    {InstType::SLEEP, 0x0FFF, 0x0003, {none, none, none}},
    {InstType::SUBWF, 0x0FC0, 0x0080, {bits(4, 0), bit(5), none}},
    {InstType::SWAPF, 0x0FC0, 0x0380, {bits(4, 0), bit(5), none}},
    {InstType::TRIS, 0x0FF8, 0x0000, {bits(2, 0), none, none}},
    {InstType::XORLW, 0x0F00, 0x0F00, {bits(7, 0), none, none}},
    {InstType::XORWF, 0x0FC0, 0x0180, {bits(4, 0), bit(5), none}},
};

// CALL, GOTO, LFSR and MOVFF are followed by a WORD2 word whose bits 11..0
// carry the rest: the high address bits, the literal's low byte, or the whole
// destination register of MOVFF.
constexpr InstructionRow core16ERows[] = {
    {InstType::ADDLW, 0xFF00, 0x0F00, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::ADDWF, 0xFC00, 0x2400, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::ADDWFC, 0xFC00, 0x2000, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::ANDLW, 0xFF00, 0x0B00, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::ANDWF, 0xFC00, 0x1400, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::BC, 0xFF00, 0xE200, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BCF, 0xF000, 0x9000, {bits(7, 0), bits(11, 9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::BN, 0xFF00, 0xE600, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BNC, 0xFF00, 0xE300, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BNN, 0xFF00, 0xE700, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BNOV, 0xFF00, 0xE500, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BNZ, 0xFF00, 0xE100, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BOV, 0xFF00, 0xE400, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::BRA, 0xF800, 0xD000, {bits(10, 0), none, none},
     {RELOCT_BRA, noReloc, noReloc}, oneWord, Disassembly::longBranch},
    {InstType::BSF, 0xF000, 0x8000, {bits(7, 0), bits(11, 9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::BTFSC, 0xF000, 0xB000, {bits(7, 0), bits(11, 9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::BTFSS, 0xF000, 0xA000, {bits(7, 0), bits(11, 9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::BTG, 0xF000, 0x7000, {bits(7, 0), bits(11, 9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::BZ, 0xFF00, 0xE000, {bits(7, 0), none, none},
     {RELOCT_CONDBRA, noReloc, noReloc}, oneWord, Disassembly::shortBranch},
    {InstType::CALL, 0xFE00, 0xEC00, {bits(7, 0), bit(8), none},
     {RELOCT_CALL, noReloc, noReloc}, addressInWord2, Disassembly::twoWordAddress},
    {InstType::CLRF, 0xFE00, 0x6A00, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::CLRWDT, 0xFFFF, 0x0004, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::COMF, 0xFC00, 0x1C00, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::CPFSEQ, 0xFE00, 0x6200, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::CPFSGT, 0xFE00, 0x6400, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::CPFSLT, 0xFE00, 0x6000, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::DAW, 0xFFFF, 0x0007, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::DCFSNZ, 0xFC00, 0x4C00, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::DECF, 0xFC00, 0x0400, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::DECFSZ, 0xFC00, 0x2C00, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::GOTO, 0xFF00, 0xEF00, {bits(7, 0), none, none},
     {RELOCT_GOTO, noReloc, noReloc}, addressInWord2, Disassembly::twoWordAddress},
    {InstType::HALT, 0xFFFF, 0x0001, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::INCF, 0xFC00, 0x2800, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::INCFSZ, 0xFC00, 0x3C00, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::INFSNZ, 0xFC00, 0x4800, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::IORLW, 0xFF00, 0x0900, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::IORWF, 0xFC00, 0x1000, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::LFSR, 0xFFC0, 0xEE00, {bits(5, 4), bits(3, 0), none},
     {noReloc, RELOCT_LFSR1, noReloc}, literalInWord2, Disassembly::lfsrLiteral},
    {InstType::LOG, 0xFFFF, 0x0021, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::MOVF, 0xFC00, 0x5000, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::MOVFF, 0xF000, 0xC000, {bits(11, 0), inSecondWord, none},
     {RELOCT_FF1, noReloc, noReloc}, registerInWord2, Disassembly::movffDestination},
    {InstType::MOVLB, 0xFF00, 0x0100, {bits(7, 0), none, none},
     {RELOCT_MOVLB, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::MOVLW, 0xFF00, 0x0E00, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::MOVWF, 0xFE00, 0x6E00, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::MULLW, 0xFF00, 0x0D00, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::MULWF, 0xFE00, 0x0200, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::NEGF, 0xFE00, 0x6C00, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::NOP, 0xFFFF, 0x0000, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::PAUSE, 0xFFFF, 0x0022, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::POP, 0xFFFF, 0x0006, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::PUSH, 0xFFFF, 0x0005, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RCALL, 0xF800, 0xD800, {bits(10, 0), none, none},
     {RELOCT_BRA, noReloc, noReloc}, noWord2Arg0, Disassembly::longBranch},
    {InstType::RESET, 0xFFFF, 0x00FF, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RETFIE, 0xFFFE, 0x0010, {bit(0), none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RETLW, 0xFF00, 0x0C00, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RETURN, 0xFFFE, 0x0012, {bit(0), none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RLCF, 0xFC00, 0x3400, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RLNCF, 0xFC00, 0x4400, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RRCF, 0xFC00, 0x3000, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::RRNCF, 0xFC00, 0x4000, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SETF, 0xFE00, 0x6800, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SLEEP, 0xFFFF, 0x0003, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::STOP, 0xFFFF, 0x0020, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SUBFWB, 0xFC00, 0x5400, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SUBLW, 0xFF00, 0x0800, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SUBWF, 0xFC00, 0x5C00, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SUBWFB, 0xFC00, 0x5800, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::SWAPF, 0xFC00, 0x3800, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLRD, 0xFFFF, 0x0008, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLRDPOSTDEC, 0xFFFF, 0x000A, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLRDPOSTINC, 0xFFFF, 0x0009, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLRDPREINC, 0xFFFF, 0x000B, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLWT, 0xFFFF, 0x000C, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLWTPOSTDEC, 0xFFFF, 0x000E, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLWTPOSTINC, 0xFFFF, 0x000D, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TBLWTPREINC, 0xFFFF, 0x000F, {none, none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::TRAP, 0xFFFF, 0x00E0, {none, none, none},
     {noReloc, noReloc, noReloc}, noWord2Arg0, Disassembly::fields},
    {InstType::TRET, 0xFFFF, 0x00E1, {none, none, none},
     {noReloc, noReloc, noReloc}, noWord2Arg0, Disassembly::fields},
    {InstType::TSTFSZ, 0xFE00, 0x6600, {bits(7, 0), bit(8), none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::WORD2, 0xF000, 0xF000, {bits(11, 0), none, none},
     {noReloc, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::XORLW, 0xFF00, 0x0A00, {bits(7, 0), none, none},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
    {InstType::XORWF, 0xFC00, 0x1800, {bits(7, 0), bit(9), bit(8)},
     {RELOCT_F, noReloc, noReloc}, oneWord, Disassembly::fields},
};

constexpr size_t typeCount = 99;  // index 0 unused

// Tests that each type's number is strictly above the one before it. Equal neighbours fail too, so
// a table that passes cannot hold the same type twice. Taking the array by reference lets N be
// deduced and keeps the test usable in a static_assert.
template <size_t N>
constexpr bool inAscendingTypeOrder(const InstructionRow (&rows)[N]) {
  // Starts at 1 because each row is compared with its predecessor.
  for (size_t r = 1; r < N; ++r)
    if (rows[r - 1].type >= rows[r].type)
      return false;
  return true;
}

// Turns the rows around: from the number of a type to the number of its row, or -1 where the core
// lacks the type. In Core14, ANDLW (4) is row 2 and ADDWFC (3) gets -1.
template <size_t N>
constexpr std::array<int8_t, typeCount> indexByType(const InstructionRow (&rows)[N]) {
  std::array<int8_t, typeCount> index{};
  // The braces above filled the array with 0, which is a real row number (ADDLW in three of the
  // tables), so every entry has to become -1 before the rows are entered. Index 0 and the numbers
  // of BANKSEL and PAGESEL keep it in all four tables.
  for (size_t t = 0; t < typeCount; ++t)
    index[t] = -1;
  // A row number has to fit an int8_t, up to 127; the largest here is 81, the last row of Core16E.
  // If a type occurred twice, the later row would win, which the ascending order rules out.
  for (size_t r = 0; r < N; ++r)
    index[static_cast<size_t>(rows[r].type)] = static_cast<int8_t>(r);
  return index;
}

// The counts catch a row lost or added by accident, which the order test alone would let pass.
// Adding a type to a core means raising the count here too.
static_assert(sizeof core14Rows / sizeof core14Rows[0] == 37, "Core14 has 37 types");
static_assert(sizeof core16Rows / sizeof core16Rows[0] == 61, "Core16 has 61 types");
static_assert(sizeof core12Rows / sizeof core12Rows[0] == 33, "Core12 has 33 types");
static_assert(sizeof core16ERows / sizeof core16ERows[0] == 82, "Core16E has 82 types");
// For Core14, the TRIS mask covers 0x0060 to 0x0067, a range that also contains 0x0060 (NOP),
// 0x0062 (OPTION), 0x0063 (SLEEP) and 0x0064 (CLRWDT). Those types have lower numbers, so their
// rows are tried first and TRIS gets the remaining 0x0061 and 0x0065 to 0x0067. Sorting the rows
// in another way, say by opcode value, could turn those words into TRIS.
static_assert(inAscendingTypeOrder(core14Rows) && inAscendingTypeOrder(core16Rows) &&
                  inAscendingTypeOrder(core12Rows) && inAscendingTypeOrder(core16ERows),
              "the decoder relies on ascending type order (TRIS after NOP, OPTION, SLEEP, CLRWDT)");

// Each index is a named object of its own because the table below keeps a pointer to its data; a
// temporary would be gone by the time the pointer is used.
constexpr auto core14Index = indexByType(core14Rows);
constexpr auto core16Index = indexByType(core16Rows);
constexpr auto core12Index = indexByType(core12Rows);
constexpr auto core16EIndex = indexByType(core16ERows);

// Rows, row count and index must come from the same core: a foreign index would lead to wrong rows
// or beyond the end of the array. As these are constant expressions, the tables are ready before
// any code runs, the initializers of other static objects included.
constexpr InstructionTable core14Table{core14Rows, std::size(core14Rows), core14Index.data()};
constexpr InstructionTable core16Table{core16Rows, std::size(core16Rows), core16Index.data()};
// The overlap lies elsewhere than in Core14: TRIS covers the words 0 to 7, of which 0 is NOP, 2 is
// OPTION, 3 is SLEEP and 4 is CLRWDT, which leaves 1 and 5 to 7 for TRIS.
constexpr InstructionTable core12Table{core12Rows, std::size(core12Rows), core12Index.data()};
// WORD2 has a row like any instruction, so a second word met on its own still decodes: 0xF123 is
// WORD2 with operand 0x123. The disassembler relies on this row to recognise the second word of
// CALL, GOTO, LFSR and MOVFF.
constexpr InstructionTable core16ETable{core16ERows, std::size(core16ERows), core16EIndex.data()};

}  // namespace

// Returns a reference to a constant that lives as long as the program, so callers may keep it and
// the rows they take from it.
const InstructionTable& instructionTable(InstSet set) {
  switch (set) {
  case Core14:
    return core14Table;
  case Core16:
    return core16Table;
  case Core12:
    return core12Table;
  case Core16E:
    return core16ETable;
  }
  // Reached when the value is none of the four enumerators, which a cast from a plain number can
  // produce.
  INVARIANT(set >= Core14 && set <= Core16E);
  // The function has to return some table on this path as well; for the four sets the switch has
  // already returned.
  return core14Table;
}

// Takes the first row that matches, not the closest one, which is why the order of the rows
// counts. For Core14, 0x0062 passes CLRWDT and NOP and stops at OPTION, although TRIS would match
// it too; 0x0065 runs on to TRIS with operand 5. Bits above the masks have no effect, so 0xF012
// decodes for Core14 just as 0x3012 does, as MOVLW.
const InstructionRow* findRow(const InstructionTable& table, uint16_t word) {
  for (size_t r = 0; r < table.count; ++r)
    if (table.rows[r].matches(word))
      return &table.rows[r];
  // Not an error here: null is the answer for a word that is no instruction, such as 0x0006 for
  // Core16, and isOpcodeValid is built on it.
  return nullptr;
}

// Null when the core has no such type, which lets a caller ask without failing; rowOfType is the
// form for callers that must have a row.
const InstructionRow* findRowOfType(const InstructionTable& table, InstType type) {
  const int32_t t = static_cast<int32_t>(type);
  // The range is tested before the array is read, because an InstType can hold any int32_t after a
  // cast. Number 0 passes the range test but finds the -1 of the unused entry.
  if (t < 0 || t >= static_cast<int32_t>(typeCount) || table.rowOfType[t] < 0)
    return nullptr;
  return &table.rows[table.rowOfType[t]];
}

// The demanding form of findRow, used wherever a word is read, changed or printed. It makes a
// valid word a precondition of all those operations, so they need no error result of their own.
const InstructionRow& rowOfWord(const InstructionTable& table, uint16_t word) {
  const InstructionRow* row = findRow(table, word);
  // Has to stand before the pointer is followed, as an unknown word gives null.
  INVARIANT(row != nullptr);
  return *row;
}

const InstructionRow& rowOfType(const InstructionTable& table, InstType type) {
  const InstructionRow* row = findRowOfType(table, type);
  // Fails for BANKSEL and PAGESEL with every core, and for a type that belongs to another core,
  // such as MOVFF with Core14.
  INVARIANT(row != nullptr);
  return *row;
}
