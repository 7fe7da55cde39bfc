#include <algorithm>
#include <vector>

#include "Memory.h"
#include "ScnAddr.h"
#include "StringHelpers.h"

namespace {

// One line of "%10s %10s %10s %20s %10s %10s\n": right-aligned, a longer text widening its column.
void writeRow(std::ostream& os, const std::string (&texts)[6]) {
  static const std::string::size_type widths[6] = {10, 10, 10, 20, 10, 10};
  for (int column = 0; column < 6; ++column) {
    if (column > 0)
      os << ' ';
    if (texts[column].size() < widths[column])
      os << std::string(widths[column] - texts[column].size(), ' ');
    os << texts[column];
  }
  os << '\n';
}

} // namespace

void Memory::display(std::ostream& os, bool header) const {
  // Names come in ascending order; a stable sort keeps that order among equal addresses.
  std::vector<ScnAddr> rows;
  for (const std::pair<const std::string, Range>& range : cAllocated)
    rows.push_back(ScnAddr(range.first, range.second.getStart()));
  std::stable_sort(rows.begin(), rows.end(), scnaddr_less);

  if (header) {
    writeRow(os, {"Memory", "Start", "End", "Section", "Address", "Size(Bytes)"});
    const std::string dashes = "---------";
    writeRow(os, {dashes, dashes, dashes, dashes, dashes, dashes});
  }
  std::string start = hexPrint(cPhysicalStart, 2);
  std::string end = hexPrint(cPhysicalEnd, 2);
  if (rows.empty())
    writeRow(os, {cName, start, end, "", "", ""});
  for (std::vector<ScnAddr>::size_type row = 0; row < rows.size(); ++row) {
    const Range& range = cAllocated.at(rows[row].cScnName);
    bool first = row == 0;
    writeRow(os, {first ? cName : "", first ? start : "", first ? end : "", rows[row].cScnName,
                  hexPrint(range.getStart(), 2), hexPrint(static_cast<uint32_t>(range.size()), 2)});
  }
  os << '\n';
}
