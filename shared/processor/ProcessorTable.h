#ifndef OSTREL_PROCESSOR_PROCESSORTABLE_H
#define OSTREL_PROCESSOR_PROCESSORTABLE_H

#include <cstdint>

#include "Instruction.h"

// The processor type inside the programs, 1 to 176; no file holds it.
using ProcType = int32_t;
// The 16-bit code that identifies a type in COFF files (low half of
// opthdr.proc_type; the high half is ignored).
using PcdProcType = uint16_t;

// Preconditions, checked with INVARIANT: a type is 1 to 176, and the code given
// to convertPcdProcType is one that isPcdProcTypeSupported accepts (codes from
// a file are tested first).

InstSet getInstSet(ProcType type);
// A model name of at most 8 characters, such as "K14-001", for the program's life.
const char* getPcdProcName(ProcType type);
PcdProcType getPcdProcType(ProcType type);
ProcType convertPcdProcType(PcdProcType code);
bool isPcdProcTypeSupported(PcdProcType code);
// Case-insensitive; on no match returns false and leaves *type as it was.
bool convertPcdProcName(const char* name, ProcType* type);

// Data-memory geometry of the type's instruction set. The bank number keeps
// its low 16 bits. Every address of a Core16E type is a general-purpose
// register; otherwise an address is one when its offset in its bank is at
// least the type's first GPR offset, in every bank.
uint16_t getDataBankNumber(ProcType type, uint32_t address);
uint16_t getDataBankOffset(ProcType type, uint32_t address);
bool isGpr(ProcType type, uint32_t address);

uint16_t getRomWidth(ProcType type);  // bits per program location
uint16_t getRamWidth(ProcType type);  // bits per data location
uint16_t getNumberOfPages(ProcType type);
uint32_t getProgramLocations(ProcType type);
uint32_t getLocationsPerPage(ProcType type);
uint16_t getNumberOfBanks(ProcType type);
uint32_t getDataLocations(ProcType type);
uint32_t getLocationsPerBank(ProcType type);
// The highest addresses of the instruction set, whatever the type's own sizes.
uint32_t getMaxROMAddr(ProcType type);
uint32_t getMaxRAMAddr(ProcType type);

#endif
