/*
 * Turns a mnemonic into an instruction type by scanning the core's table row by row and comparing
 * with the name getInstName gives each row's type, so a name belonging only to another core is not
 * found.
 */
#include "MnemonicLookup.h"

#include "InstructionTable.h"
#include "Invariant.h"
#include "NoCase.h"

bool mnemonic2type(const char* mnemonic, InstType* type, InstSet set) {
  const InstructionTable& table = instructionTable(set);
  INVARIANT(mnemonic != nullptr && type != nullptr);
  // Rows stand in ascending type order, so if two names were equal the lowest type would win.
  for (size_t r = 0; r < table.count; ++r) {
    if (platform::equalNoCase(mnemonic, getInstName(table.rows[r].type))) {
      *type = table.rows[r].type;
      return true;
    }
  }
  return false;
}

bool mnemonic2type_Core14(const char* mnemonic, InstType* type) { return mnemonic2type(mnemonic, type, Core14); }
bool mnemonic2type_Core16(const char* mnemonic, InstType* type) { return mnemonic2type(mnemonic, type, Core16); }
bool mnemonic2type_Core12(const char* mnemonic, InstType* type) { return mnemonic2type(mnemonic, type, Core12); }
bool mnemonic2type_Core16E(const char* mnemonic, InstType* type) { return mnemonic2type(mnemonic, type, Core16E); }
