#ifndef OSTREL_PROCESSOR_PROCESSOR_H
#define OSTREL_PROCESSOR_PROCESSOR_H

// Processor and instruction-set tables: stateless functions over constant data.
// Each instruction operation X exists as X_Core14, X_Core16, X_Core12 and
// X_Core16E and as X taking the InstSet last. One table per core (internal,
// InstructionTable.cpp) answers all of them.
//
// Instruction.h          InstSet, InstType, getInstName; getInstType,
//                        isOpcodeValid, getOperandOne/Two/Three, getOperand;
//                        hasOperandOne/Two/Three, hasOperand, hasWord2,
//                        getOperandOne/Two/ThreeReloct, getOperandReloct,
//                        getWord2Reloct, getWord2Arg
// InstructionEncoding.h  setInstType, setOperandOne/Two/Three
// Disassembler.h         disasm (one line of text per instruction)
// MnemonicLookup.h       mnemonic2type
// ProcessorTable.h       ProcType, PcdProcType; getInstSet, getPcdProcName,
//                        getPcdProcType, convertPcdProcType,
//                        isPcdProcTypeSupported, convertPcdProcName,
//                        getDataBankNumber, getDataBankOffset, isGpr,
//                        getRomWidth, getRamWidth, getNumberOfPages,
//                        getProgramLocations, getLocationsPerPage,
//                        getNumberOfBanks, getDataLocations,
//                        getLocationsPerBank, getMaxROMAddr, getMaxRAMAddr
//
// Every operation has preconditions checked with INVARIANT (a set of 1 to 4, a
// valid word, a type of the core, a processor type of 1 to 176, a supported
// code): test words and codes taken from a file with isOpcodeValid and
// isPcdProcTypeSupported before passing them on.

#include "Disassembler.h"
#include "Instruction.h"
#include "InstructionEncoding.h"
#include "MnemonicLookup.h"
#include "ProcessorTable.h"

#endif
