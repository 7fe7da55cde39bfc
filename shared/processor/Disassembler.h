#ifndef OSTREL_PROCESSOR_DISASSEMBLER_H
#define OSTREL_PROCESSOR_DISASSEMBLER_H

#include <cstdint>

#include "Instruction.h"

// One instruction as one line of text: the mnemonic left-aligned in ten
// columns, then the operands as 0x-prefixed lower-case hexadecimal separated
// by commas, no line end.
//
// The first word must be valid for the set (test isOpcodeValid first;
// INVARIANT). Pass the word that follows it as the second word (0 when there
// is none); the word count (1 or 2) says how far to advance. Only Core16E uses
// the address, a byte address: branch targets are computed modulo 2^32, and a
// CALL, GOTO, LFSR or MOVFF without a WORD2 second word prints "???" for what
// that word would carry and counts 1.
//
// The text lives in a static buffer per core: copy it before the next call for
// the same set. Not reentrant.
const char* disasm(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount, InstSet set);
const char* disasm_Core14(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount);
const char* disasm_Core16(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount);
const char* disasm_Core12(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount);
const char* disasm_Core16E(uint32_t address, uint16_t firstWord, uint16_t secondWord, uint8_t* wordCount);

#endif
