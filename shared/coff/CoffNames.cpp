/*
 * Converts between names and the two forms in which a record stores them: up to 8 characters in
 * the record itself, or an offset into the string table. Reading goes through findName, which
 * yields a view and reports absence by its result; getName adds the copy and the fatal report.
 * Writing tries the inline form first and otherwise searches for a string that is already in the
 * table, since nothing here adds one. The functions keep no state between calls.
 */
#include "Coff.h"

#include <cstring>

#include "Error.h"
#include "Invariant.h"

namespace {

const std::size_t kNameField = 8;

// The inline form: the field's bytes up to the first NUL, all 8 without one.
std::string_view inlineName(const char (&field)[8]) {
  std::size_t length = 0;
  while (length < kNameField && field[length] != '\0')
    ++length;
  // The view points into the record itself, so it holds only while that header or entry stays in
  // place and its name is unchanged.
  return std::string_view(field, length);
}

// Null when the table holds no string at exactly this offset.
const std::string* lookUp(uint32_t offset, const std::map<int, std::string>& strTbl) {
  // Offsets beyond the int range can never be keys.
  if (offset > 0x7FFFFFFFu)
    return nullptr;
  // Only the start of a string is a key. With "long_symbol" at 4, offset 4 finds it and offset 9
  // finds nothing, although it lies inside the string. The range check above keeps the cast from
  // turning a large offset into a negative key.
  auto found = strTbl.find(static_cast<int>(offset));
  return found == strTbl.end() ? nullptr : &found->second;
}

// Among equal strings the lowest offset wins: the map iterates in ascending key order.
const int* offsetOf(const std::string& name, const std::map<int, std::string>& strTbl) {
  for (const auto& entry : strTbl)
    if (entry.second == name)
      return &entry.first;
  return nullptr;
}

// The counterpart for a prepared index. The setters are templates over the table type, and
// overload resolution picks between this search and the full walk.
const int* offsetOf(const std::string& name, const Coff::StringOffsets& offsets) {
  auto found = offsets.find(name);
  return found == offsets.end() ? nullptr : &found->second;
}

// Returns whether the name went inline; only the 8 bytes of the field are written.
bool storeInline(char (&field)[8], const std::string& name) {
  // A name of exactly 8 characters still fits, because the field needs no terminator. At 9 the
  // function returns with the field untouched.
  if (name.size() > kNameField)
    return false;
  // Clearing first gives a short name its terminating NUL and removes what the field held before:
  // "main" over an older 8-character name would otherwise keep the last four old characters.
  std::memset(field, 0, kNameField);
  std::memcpy(field, name.data(), name.size());
  return true;
}

// The name operations end the program when a string is missing.
[[noreturn]] void fatal(const std::string& where, const std::string& message) {
  Error::report(Error::error, where, message, true);
  // Keeps the noreturn promise should the report come back. The callers rely on it: the setters
  // dereference a null offset right after this call if it returns.
  invariantFailed("a fatal report returned", __FILE__, __LINE__);
}

} // namespace

// _s_zeroes overlays the first four bytes of _s_name, so an inline name with at least one
// character makes it nonzero.
bool Coff::needsString(const scnhdr& hdr) { return hdr._s_zeroes == 0; }

bool Coff::needsString(const syment& sym) { return sym._n_zeroes == 0; }

namespace {

// A name field: inline, or an offset into the table.
bool findFieldName(bool inTable, const char (&field)[8], uint32_t offset, const std::map<int, std::string>& strTbl,
                   std::string_view& name) {
  if (!inTable) {
    name = inlineName(field);
    return true;
  }
  const std::string* found = lookUp(offset, strTbl);
  // On failure name keeps its earlier value, so a caller must test the result before using it.
  if (found != nullptr)
    name = *found;
  return found != nullptr;
}

} // namespace

bool Coff::findName(const scnhdr& hdr, const std::map<int, std::string>& strTbl, std::string_view& name) {
  return findFieldName(needsString(hdr), hdr._s_name, hdr._s_offset, strTbl, name);
}

bool Coff::findName(const syment& sym, const std::map<int, std::string>& strTbl, std::string_view& name) {
  return findFieldName(needsString(sym), sym._n_name, sym._n_offset, strTbl, name);
}

std::string Coff::getName(const scnhdr& hdr, const std::map<int, std::string>& strTbl) {
  std::string_view name;
  if (!findName(hdr, strTbl, name))
    fatal("Coff::getName()", "Unable to find section name in string table.");
  return std::string(name);
}

std::string Coff::getName(const syment& sym, const std::map<int, std::string>& strTbl) {
  std::string_view name;
  if (!findName(sym, strTbl, name))
    fatal("Coff::getName()", "Unable to find symbol name in string table.");
  return std::string(name);
}

// aux_file names are always taken from the table; there is no inline form to test for here.
bool Coff::findName(const aux_file& aux, const std::map<int, std::string>& strTbl, std::string_view& name) {
  const std::string* found = lookUp(aux.x_offset, strTbl);
  if (found != nullptr)
    name = *found;
  return found != nullptr;
}

std::string Coff::getName(const aux_file& aux, const std::map<int, std::string>& strTbl) {
  std::string_view name;
  if (!findName(aux, strTbl, name))
    fatal("Coff::getName()", "Unable to find aux_file name in string table.");
  return std::string(name);
}

namespace {

template <class Table> void setSectionName(scnhdr& hdr, const Table& table, const std::string& name) {
  if (storeInline(hdr._s_name, name))
    return;
  // storeInline has left the old bytes in place, so the zero must be written to mark the field as
  // an offset. Without it, needsString could still see an inline name.
  hdr._s_zeroes = 0;
  const int* offset = offsetOf(name, table);
  if (offset == nullptr)
    fatal("Coff::setName()", "Could not find section name '" + name + "' in string table.");
  hdr._s_offset = static_cast<uint32_t>(*offset);
}

template <class Table> void setSymbolName(syment& sym, const Table& table, const std::string& name) {
  if (storeInline(sym._n_name, name))
    return;
  sym._n_zeroes = 0;
  const int* offset = offsetOf(name, table);
  if (offset == nullptr)
    fatal("Coff::setName()", "Could not find symbol name '" + name + "' in string table.");
  sym._n_offset = static_cast<uint32_t>(*offset);
}

} // namespace

void Coff::setName(scnhdr& hdr, const std::map<int, std::string>& strTbl, const std::string& name) {
  setSectionName(hdr, strTbl, name);
}

void Coff::setName(syment& sym, const std::map<int, std::string>& strTbl, const std::string& name) {
  setSymbolName(sym, strTbl, name);
}

// The index copies the strings and does not follow later changes to the table. Build it after the
// last string is added: a long name added afterwards is not found, and setName then ends the
// program. With equal strings at 4 and 20, it keeps 4, the same choice the walk over the table
// makes.
Coff::StringOffsets Coff::stringOffsets(const std::map<int, std::string>& strTbl) {
  StringOffsets offsets;
  // Ascending offsets: the first of equal strings stays.
  for (const auto& entry : strTbl)
    offsets.emplace(entry.second, entry.first);
  return offsets;
}

void Coff::setName(scnhdr& hdr, const StringOffsets& offsets, const std::string& name) {
  setSectionName(hdr, offsets, name);
}

void Coff::setName(syment& sym, const StringOffsets& offsets, const std::string& name) {
  setSymbolName(sym, offsets, name);
}
