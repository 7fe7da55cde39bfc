#ifndef OSTREL_PROCESSOR_INSTRUCTIONENCODING_H
#define OSTREL_PROCESSOR_INSTRUCTIONENCODING_H

#include <cstdint>

#include "Instruction.h"

// Writes instruction words in place. Instructions are built from a zero word:
// setInstType first, then the operand writers.
//
// setInstType replaces only the bits under the type's opcode mask; operand
// fields, free bits and the bits above the core's width stay. The type must be
// one of the core's (INVARIANT).
//
// An operand writer decodes the word (which must be valid, INVARIANT), writes
// the low bits of the value that fit the operand's field of the first word and
// leaves every other bit. An operand the instruction lacks, or that lies wholly
// in the second word, leaves the word unchanged.
void setInstType(uint16_t* word, InstType type, InstSet set);
void setInstType_Core14(uint16_t* word, InstType type);
void setInstType_Core16(uint16_t* word, InstType type);
void setInstType_Core12(uint16_t* word, InstType type);
void setInstType_Core16E(uint16_t* word, InstType type);

void setOperandOne(uint16_t* word, uint32_t value, InstSet set);
void setOperandOne_Core14(uint16_t* word, uint32_t value);
void setOperandOne_Core16(uint16_t* word, uint32_t value);
void setOperandOne_Core12(uint16_t* word, uint32_t value);
void setOperandOne_Core16E(uint16_t* word, uint32_t value);

void setOperandTwo(uint16_t* word, uint32_t value, InstSet set);
void setOperandTwo_Core14(uint16_t* word, uint32_t value);
void setOperandTwo_Core16(uint16_t* word, uint32_t value);
void setOperandTwo_Core12(uint16_t* word, uint32_t value);
void setOperandTwo_Core16E(uint16_t* word, uint32_t value);

void setOperandThree(uint16_t* word, uint32_t value, InstSet set);
void setOperandThree_Core14(uint16_t* word, uint32_t value);
void setOperandThree_Core16(uint16_t* word, uint32_t value);
void setOperandThree_Core12(uint16_t* word, uint32_t value);
void setOperandThree_Core16E(uint16_t* word, uint32_t value);

#endif
