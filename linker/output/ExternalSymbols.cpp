// External symbols: every definition registered by name after the linker's own
// "_cinit", "_stack" and "_stksize", every reference bound to its definition,
// and, once the sections are placed, every reference given its value.
#include "Linker.h"

#include <iostream>

#include "Debug.h"
#include "Invariant.h"
#include "StringHelpers.h"
#include "SymbolWalk.h"

namespace {

// Leaves n_value alone: resolveExternals copies it into the references, so it must be set before
// that runs.
void defineBuiltIn(syment& sym, const std::map<int, std::string>& strTbl, const std::string& name) {
  Coff::setName(sym, strTbl, name);
  sym.n_scnum = N_UNDEF;
  sym.n_type = T_NULL;
  sym.n_sclass = C_EXT;
  sym.n_numaux = 0;
}

// A reference whose name begins with a full stop stands for the start of the
// section named by the rest.
bool isSectionReference(const std::string& name) { return !name.empty() && name[0] == '.'; }

} // namespace

// The built-in names go in first, so an input that defines one of them too is reported as a
// multiple definition. "_stack" and "_stksize" are taken only when cStackDescSet is true;
// otherwise an input may define them itself.
bool Linker::buildExtSymDef(std::string& err) {
  defineBuiltIn(cCinitSym, cOutput.cStrTbl, "_cinit");
  cExtSymDef["_cinit"] = &cCinitSym;
  if (cStackDescSet) {
    defineBuiltIn(cStackSym, cOutput.cStrTbl, "_stack");
    cExtSymDef["_stack"] = &cStackSym;
    defineBuiltIn(cStksizeSym, cOutput.cStrTbl, "_stksize");
    cExtSymDef["_stksize"] = &cStksizeSym;
  }

  const bool trace = static_cast<bool>(Debug("Linker::buildExtSymDef"));
  for (Coff* coff : cCoff) {
    std::vector<syment>& table = coff->cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      if (!Coff::isExtDefinition(table[i]))
        continue;
      std::string name = Coff::getName(table[i], coff->cStrTbl);
      // emplace keeps the earlier definition and reports the clash. The map holds pointers into
      // the symbol tables, so no table may be resized while cExtSymDef or cExtRefDef is in use.
      if (!cExtSymDef.emplace(name, &table[i]).second) {
        err = "symbol '" + name + "' has multiple definitions.";
        return false;
      }
      if (trace)
        std::cout << "Linker::buildExtSymDef() - symbol '" << name << "' defined in file '" << coff->cFileName << "'"
                  << std::endl;
    }
  }
  return true;
}

bool Linker::buildExtRefDef(std::string& err) {
  const bool trace = static_cast<bool>(Debug("Linker::buildExtRefDef"));
  for (Coff* coff : cCoff) {
    std::vector<syment>& table = coff->cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      if (!Coff::isExtReference(table[i]))
        continue;
      std::string name = Coff::getName(table[i], coff->cStrTbl);
      // A section reference has no defining symbol, so it gets no entry in cExtRefDef; whether its
      // section exists is checked in resolveExternals.
      if (isSectionReference(name))
        continue;
      auto definition = cExtSymDef.find(name);
      if (definition == cExtSymDef.end()) {
        err = "could not find definition of symbol '" + name + "' in file '" + coff->cFileName + "'.";
        return false;
      }
      // The key is the address of the referring entry, not the name: two files that refer to one
      // symbol make two entries with the same definition.
      cExtRefDef[&table[i]] = definition->second;
      if (trace)
        std::cout << "Linker::buildExtRefDef() - symbol '" << name << "' referenced in file '" << coff->cFileName << "'"
                  << std::endl;
    }
  }
  return true;
}

// Needs the sections placed and the definitions' n_value final, because values are copied, not
// linked. Relocations must be patched afterwards, since relocatedValue reads n_value from the
// symbol table. On failure, the references already visited keep their new values.
bool Linker::resolveExternals(std::string& err) {
  const bool trace = static_cast<bool>(Debug("Linker::resolveExternals"));
  for (Coff* coff : cCoff) {
    std::vector<syment>& table = coff->cSymTbl;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      syment& sym = table[i];
      if (!Coff::isExtReference(sym))
        continue;
      std::string name = Coff::getName(sym, coff->cStrTbl);
      const bool toSection = isSectionReference(name);
      uint32_t value;
      if (toSection) {
        // ".abc" is looked up as section "abc"; the messages below show the name without its full
        // stop too.
        name.erase(0, 1);
        if (cScnSize.count(name) == 0) {
          err = "could not resolve section reference '" + name + "' in file '" + coff->cFileName + "'.";
          return false;
        }
        auto region = cScnMem.find(name);
        // A name that no input has is an error of the link and was reported above. A section that
        // is known but has no memory region means that placement has not done its work, hence an
        // invariant.
        INVARIANT(region != cScnMem.end());
        value = region->second->getAllocatedStart(name);
      } else {
        auto definition = cExtSymDef.find(name);
        if (definition == cExtSymDef.end()) {
          err = "could not resolve symbol '" + name + "' in file '" + coff->cFileName + "'.";
          return false;
        }
        value = definition->second->n_value;
      }
      if (trace) {
        std::cout << "Linker::resolveExternals() - resolving external reference symbol '" << name << "' in file '"
                  << coff->cFileName << "'; from " << hexPrint(sym.n_value, 4);
        if (toSection)
          std::cout << " to address " << value << std::endl;
        else
          std::cout << " to " << hexPrint(value, 4) << std::endl;
      }
      // Stored only after the trace, which prints the old n_value as the "from" part.
      sym.n_value = value;
    }
  }
  return true;
}
