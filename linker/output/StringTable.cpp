// The merged string table: every distinct string of every input once, in
// byte order from offset 4, as the output's table; each input's name
// references renumbered into it.
//
// An input keeps only its own strings, under their merged offsets, rather
// than a copy of the whole merged table: one offset still names the same
// string in every input and in the output, and a name is always looked up in
// its own input's table or in the output's.
#include "Linker.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <utility>

#include "CoffDump.h"
#include "Debug.h"
#include "Error.h"
#include "SymbolWalk.h"

namespace {

const int64_t kFirstOffset = 4;
const int64_t kLargestOffset = 0x7FFFFFFF; // string-table keys are int

bool byteOrder(const std::string* a, const std::string* b) { return *a < *b; }

// Old offset to merged offset for the strings of one input's table.
class Renumbering {
public:
  Renumbering(const std::map<int, std::string>& own, const Linker::MergedStrings& merged) {
    // An empty string is never merged: at the front of the written table it
    // would end a reader's walk before every other string. A reference to it
    // names the NUL that ends the merged table's last string instead, where a
    // reader finds no string. Only an object read in the GNU variant holds an
    // empty string (an empty source-file name), and the link refuses those for
    // their processor before the merge.
    int emptyOffset = static_cast<int>(kFirstOffset);
    if (!merged.empty())
      emptyOffset = merged.back()->first + static_cast<int>(merged.back()->second.size());
    cOffsets.reserve(own.size());
    for (const auto& entry : own)
      cOffsets.emplace_back(entry.first, entry.second.empty() ? emptyOffset : mergedOffset(entry.second, merged));
  }

  // False when the input's table holds no string at the old offset.
  bool find(uint32_t oldOffset, uint32_t& newOffset) const {
    if (oldOffset > static_cast<uint32_t>(kLargestOffset))
      return false;
    auto found = std::lower_bound(cOffsets.begin(), cOffsets.end(), std::make_pair(static_cast<int>(oldOffset), 0));
    if (found == cOffsets.end() || found->first != static_cast<int>(oldOffset))
      return false;
    newOffset = static_cast<uint32_t>(found->second);
    return true;
  }

  int newOffsetAt(std::size_t position) const { return cOffsets[position].second; }

private:
  static int mergedOffset(const std::string& text, const Linker::MergedStrings& merged) {
    auto found = std::lower_bound(
        merged.begin(), merged.end(), text,
        [](const std::pair<const int, std::string>* entry, const std::string& value) { return entry->second < value; });
    return (*found)->first;
  }

  // Ascending old offsets, as the input's table iterates.
  std::vector<std::pair<int, int>> cOffsets;
};

// The input's table with its own strings under their merged offsets; the
// strings move out of the old table.
std::map<int, std::string> renumberedTable(std::map<int, std::string>& own, const Renumbering& renumbering) {
  std::vector<std::pair<int, std::string*>> entries;
  entries.reserve(own.size());
  std::size_t position = 0;
  for (auto& entry : own)
    entries.emplace_back(renumbering.newOffsetAt(position++), &entry.second);
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const std::pair<int, std::string*>& a, const std::pair<int, std::string*>& b) { return a.first < b.first; });
  std::map<int, std::string> table;
  for (auto& entry : entries)
    if (table.empty() || std::prev(table.end())->first != entry.first)
      table.emplace_hint(table.end(), entry.first, std::move(*entry.second));
  return table;
}

void traceSymbol(const Coff& coff, const syment& sym) {
  std::cout << "Linker::replaceStringTbl() - in file '" << coff.cFileName << "'\n";
  print(sym, std::cout);
}

void traceFile(const Coff& coff, const aux_file& aux) {
  std::cout << "Linker::replaceStringTbl() - in file '" << coff.cFileName << "'\n";
  print(aux, std::cout);
}

} // namespace

void Linker::mergeStringTbls() {
  std::vector<const std::string*> strings;
  for (const Coff* coff : cCoff)
    for (const auto& entry : coff->cStrTbl)
      if (!entry.second.empty())
        strings.push_back(&entry.second);
  std::sort(strings.begin(), strings.end(), byteOrder);
  strings.erase(
      std::unique(strings.begin(), strings.end(), [](const std::string* a, const std::string* b) { return *a == *b; }),
      strings.end());

  MergedStrings merged;
  merged.reserve(strings.size());
  int64_t offset = kFirstOffset;
  for (const std::string* text : strings) {
    if (offset > kLargestOffset) {
      Error::report(Error::error, "Linker::mergeStringTbls()",
                    "the names of the input files do not fit into one string table.", false);
      Error::terminate(1);
    }
    auto entry = cOutput.cStrTbl.insert_or_assign(cOutput.cStrTbl.end(), static_cast<int>(offset), *text);
    merged.push_back(&*entry);
    offset += static_cast<int64_t>(text->size()) + 1;
  }

  if (Debug("Linker::mergeStringTbls")) {
    std::cout << "Linker::mergeStringTbls() - cOutput=\n";
    cOutput.print(std::cout);
    std::cout << '\n';
  }

  for (Coff* coff : cCoff)
    replaceStringTbl(*coff, merged);
}

namespace {

// The walk over the primary entries steps over n_numaux slots, whatever the
// reader took them for; the reader decides by the slots' kinds (cAuxType). The
// two disagree on bad input only: the slots of a symbol whose kind the reader
// does not know are entries of their own to it, and so is the file-name slot
// of a C_FILE symbol not named ".file". Such slots go into the executable
// unchanged, where every reader takes them as the input's reader did: their
// names are renumbered too, or a link that succeeds would write an executable
// whose own readers find the names missing, or find other names.
void renumberReaderEntries(Coff& coff, const std::vector<bool>& renumbered, const Renumbering& renumbering) {
  std::vector<syment>& table = coff.cSymTbl;
  uint32_t offset = 0;
  for (std::size_t i = 0; i < table.size() && i < coff.cAuxType.size(); ++i) {
    if (renumbered[i])
      continue;
    if (coff.cAuxType[i] == AUX_NONE && Coff::needsString(table[i])) {
      if (!renumbering.find(table[i]._n_offset, offset))
        Coff::getName(table[i], coff.cStrTbl);
      table[i]._n_offset = offset;
    } else if (coff.cAuxType[i] == AUX_FILE) {
      aux_file& aux = auxAs<aux_file>(table[i]);
      if (!renumbering.find(aux.x_offset, offset))
        Coff::getName(aux, coff.cStrTbl);
      aux.x_offset = offset;
    }
  }
}

} // namespace

// A reference that the input's own table cannot resolve ends the program
// through the fatal report of Coff::getName, as every name lookup does.
void Linker::replaceStringTbl(Coff& coff, const MergedStrings& merged) {
  const Renumbering renumbering(coff.cStrTbl, merged);
  const bool trace = static_cast<bool>(Debug("Linker::replaceStringTbl"));

  // Record fields are packed, so each offset goes through a copy.
  uint32_t offset = 0;
  for (auto& entry : coff.cScnHdr) {
    scnhdr& hdr = entry.second;
    if (!Coff::needsString(hdr))
      continue;
    if (!renumbering.find(hdr._s_offset, offset))
      Coff::getName(hdr, coff.cStrTbl);
    hdr._s_offset = offset;
  }

  std::vector<syment>& table = coff.cSymTbl;
  std::vector<bool> renumbered(table.size(), false);
  for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
    syment& sym = table[i];
    renumbered[i] = true;
    const bool isFile = Coff::getName(sym, coff.cStrTbl) == ".file";
    // A ".file" entry without an aux entry has no file name: the slot after
    // it is the next entry, and stays as it is.
    if (isFile && sym.n_numaux > 0 && i + 1 < table.size()) {
      renumbered[i + 1] = true;
      aux_file& aux = auxAs<aux_file>(table[i + 1]);
      if (trace)
        traceFile(coff, aux);
      if (!renumbering.find(aux.x_offset, offset))
        Coff::getName(aux, coff.cStrTbl);
      aux.x_offset = offset;
      if (trace)
        traceFile(coff, aux);
    }
    // A long ".file" name is renumbered like every other, so that it still
    // names ".file" in the renumbered table.
    if (Coff::needsString(sym)) {
      if (trace)
        traceSymbol(coff, sym);
      // getName above has found the string.
      renumbering.find(sym._n_offset, offset);
      sym._n_offset = offset;
      if (trace)
        traceSymbol(coff, sym);
    }
  }

  renumberReaderEntries(coff, renumbered, renumbering);
  coff.cStrTbl = renumberedTable(coff.cStrTbl, renumbering);
}
