#ifndef OSTREL_PROCESSOR_MNEMONICLOOKUP_H
#define OSTREL_PROCESSOR_MNEMONICLOOKUP_H

#include "Instruction.h"

// The type of the core's instruction whose mnemonic equals the text, ignoring
// (ASCII) case: true and the type stored, or false with *type left as it was.
// BANKSEL and PAGESEL belong to no core. The set must be 1 to 4 (INVARIANT).
bool mnemonic2type(const char* mnemonic, InstType* type, InstSet set);
bool mnemonic2type_Core14(const char* mnemonic, InstType* type);
bool mnemonic2type_Core16(const char* mnemonic, InstType* type);
bool mnemonic2type_Core12(const char* mnemonic, InstType* type);
bool mnemonic2type_Core16E(const char* mnemonic, InstType* type);

#endif
