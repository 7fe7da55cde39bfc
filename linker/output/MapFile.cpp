// The map file of a successful link. Every column is a minimum width: a longer
// text is written whole and shifts the rest of its row. Blanks at the ends of
// rows belong to the file.
#include "MapFile.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

#include "Debug.h"
#include "Error.h"
#include "Clock.h"
#include "OutputFile.h"
#include "ProcessorTable.h"
#include "StringHelpers.h"
#include "SymbolWalk.h"
#include "Version.h"

namespace {

// The text goes to the file in pieces of some kilobytes, so that a map of many
// symbols is never held whole; a failed write is remembered and ends the rest.
class MapText {
public:
  explicit MapText(std::FILE* file) : cFile(file), cFailed(false) { cBuffer.reserve(kPiece + 256); }

  MapText& operator<<(const std::string& text) {
    cBuffer += text;
    if (cBuffer.size() >= kPiece)
      flush();
    return *this;
  }
  MapText& operator<<(const char* text) { return *this << std::string(text); }

  // A field of at least width characters, the text to its right or left.
  MapText& right(const std::string& text, std::string::size_type width) {
    if (text.size() < width)
      cBuffer.append(width - text.size(), ' ');
    return *this << text;
  }
  MapText& left(const std::string& text, std::string::size_type width) {
    *this << text;
    if (text.size() < width)
      cBuffer.append(width - text.size(), ' ');
    return *this;
  }

  // False when any piece did not reach the file.
  bool flush() {
    if (!cFailed && !cBuffer.empty() && std::fwrite(cBuffer.data(), 1, cBuffer.size(), cFile) != cBuffer.size())
      cFailed = true;
    cBuffer.clear();
    return !cFailed;
  }

private:
  static const std::string::size_type kPiece = 64 * 1024;
  std::FILE* cFile;
  std::string cBuffer;
  bool cFailed;
};

// Addresses and sizes: six hex digits of the low 24 bits.
std::string hex3(uint64_t value) { return hexPrint(static_cast<uint32_t>(value), 3); }

const std::string kDashes = "---------";

bool isDataMemory(Coff::ScnType type) { return type == Coff::idata || type == Coff::udata || type == Coff::actrec; }

SectionInfo::Location locationOf(Coff::ScnType type) {
  return isDataMemory(type) ? SectionInfo::dataMem : SectionInfo::progMem;
}

// Activation-record sections carry their function's path; only the last part shows.
std::string shownName(const SectionInfo& section) {
  if (section.cLocation != SectionInfo::dataMem || section.cType != Coff::actrec)
    return section.cName;
  std::string::size_type cut = section.cName.find_last_of('\\');
  if (cut == std::string::npos)
    cut = section.cName.find_last_of('/');
  return cut == std::string::npos ? section.cName : section.cName.substr(cut + 1);
}

template <class Record> void traceRecords(const std::vector<Record>& program, const std::vector<Record>& data) {
  for (const std::vector<Record>* list : {&program, &data})
    for (const Record& record : *list) {
      record.print(std::cout);
      std::cout << std::endl;
    }
}

// What the map reads of the executable, sorted as the map shows it. Look-ups
// go through find, so the executable is left as it is.
class MapContents {
public:
  MapContents(const Coff& output, bool trace) : cOutput(output), cTrace(trace) {
    collectSections();
    collectSymbols();
  }

  void write(MapText& out, uint64_t progMemSize) {
    out << Version::linker() << "\nLinker Map File - Created " << platform::ctimeText(platform::now()) << "\n";
    writeSections(out);
    writeProgramMemoryUsage(out, progMemSize);
    sortSymbols(symbolinfo_name_less);
    writeSymbols(out, "Symbols - Sorted by Name");
    sortSymbols(symbolinfo_address_less);
    writeSymbols(out, "Symbols - Sorted by Address");
  }

private:
  Coff::ScnType typeOfSection(int16_t number) const {
    std::map<int, std::string>::const_iterator name = cOutput.cScnNum.find(number);
    if (name == cOutput.cScnNum.end())
      return Coff::unknown;
    std::map<std::string, scnhdr>::const_iterator header = cOutput.cScnHdr.find(name->second);
    return header == cOutput.cScnHdr.end() ? Coff::unknown : Coff::getScnType(header->second);
  }

  void collectSections() {
    for (const std::pair<const int, std::string>& number : cOutput.cScnNum) {
      scnhdr hdr{};
      std::map<std::string, scnhdr>::const_iterator header = cOutput.cScnHdr.find(number.second);
      if (header != cOutput.cScnHdr.end())
        hdr = header->second;
      Coff::ScnType type = Coff::getScnType(hdr);
      SectionInfo section(number.second, hdr.s_paddr, hdr.s_size, locationOf(type), type, Coff::isAbs(hdr),
                          Coff::isShared(hdr), Coff::isAccess(hdr));
      (section.cLocation == SectionInfo::progMem ? cProgSections : cDataSections).push_back(std::move(section));
    }
    // Stable: sections at one address stay in section-number order.
    std::stable_sort(cProgSections.begin(), cProgSections.end(), sectioninfo_address_less);
    std::stable_sort(cDataSections.begin(), cDataSections.end(), sectioninfo_address_less);
    if (cTrace)
      traceRecords(cProgSections, cDataSections);
  }

  // A symbol belongs to the innermost source file open where it stands: each
  // ".file" opens one, each ".eof" closes the innermost. An ".eof" with none
  // open closes nothing, and a ".file" without its auxiliary entry opens a
  // file without a name.
  static bool listed(const syment& sym) {
    return sym.n_scnum > 0 && (sym.n_sclass == C_EXT || sym.n_sclass == C_STAT || sym.n_sclass == C_LABEL);
  }

  void collectSymbols() {
    const std::vector<syment>& table = cOutput.cSymTbl;
    // Room for all the records at once: with tens of thousands of symbols a
    // doubling vector would hold two copies at the map's peak of memory.
    std::size_t inProgram = 0, inData = 0;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size()))
      if (listed(table[i]))
        ++(locationOf(typeOfSection(table[i].n_scnum)) == SectionInfo::progMem ? inProgram : inData);
    cProgSymbols.reserve(inProgram);
    cDataSymbols.reserve(inData);
    std::vector<std::string> files;
    for (uint64_t i = 0; i < table.size(); i = nextPrimary(table[i], i, table.size())) {
      const syment& sym = table[i];
      std::string name = Coff::getName(sym, cOutput.cStrTbl);
      if (name == ".file") {
        bool hasAuxEntry = sym.n_numaux > 0 && i + 1 < table.size();
        files.push_back(hasAuxEntry ? Coff::getName(auxAs<aux_file>(table[i + 1]), cOutput.cStrTbl) : "");
      } else if (name == ".eof" && !files.empty()) {
        files.pop_back();
      }
      if (!listed(sym))
        continue;
      SymbolInfo symbol(name, sym.n_value, locationOf(typeOfSection(sym.n_scnum)),
                        sym.n_sclass == C_EXT ? SymbolInfo::ext : SymbolInfo::stat,
                        isFcn(sym) ? SymbolInfo::function : SymbolInfo::variable,
                        files.empty() ? std::string() : files.back());
      (symbol.cLocation == SectionInfo::progMem ? cProgSymbols : cDataSymbols).push_back(std::move(symbol));
    }
  }

  static void sectionRow(MapText& out, const std::string& name, const std::string& type, const std::string& address,
                         const std::string& location, const std::string& size) {
    out.right(name, 25) << " ";
    out.right(type, 10) << " ";
    out.right(address, 10) << " ";
    out.right(location, 10) << " ";
    out.right(size, 10) << "\n";
  }

  void writeSections(MapText& out) const {
    out << "\n                                 Section Info\n";
    sectionRow(out, "Section", "Type", "Address", "Location", "Size(Bytes)");
    sectionRow(out, kDashes, kDashes, kDashes, kDashes, kDashes);
    for (const std::vector<SectionInfo>* list : {&cProgSections, &cDataSections})
      for (const SectionInfo& section : *list)
        sectionRow(out, shownName(section), MapFile::strType(section.cType), hex3(section.cAddress),
                   MapFile::strLocation(section.cLocation), hex3(section.cSize));
    out << "\n\n";
  }

  static void usageRow(MapText& out, const std::string& start, const std::string& end) {
    out << std::string(26, ' ');
    out.right(start, 10) << "  ";
    out.right(end, 10) << "      \n";
  }

  // Runs of program memory that follow one another without a gap are one row.
  // Counts are 32-bit and the ends 64-bit, so no section's count is cut and no
  // run's end wraps.
  void writeProgramMemoryUsage(MapText& out, uint64_t progMemSize) const {
    out << "\n                              Program Memory Usage \n";
    usageRow(out, "Start", "End");
    usageRow(out, kDashes, kDashes);
    const uint32_t perLocation = bytesPerProgramLocation();
    uint64_t used = 0;
    bool running = false;
    uint64_t start = 0;
    uint64_t end = 0;
    for (const SectionInfo& section : cProgSections) {
      uint32_t count = section.cSize / perLocation + (section.cSize % perLocation != 0 ? 1 : 0);
      used += count;
      if (count == 0)
        continue;
      if (running && section.cAddress == end + 1) {
        end += count;
        continue;
      }
      if (running)
        usageRow(out, hex3(start), hex3(end));
      running = true;
      start = section.cAddress;
      end = start + count - 1;
    }
    if (running)
      usageRow(out, hex3(start), hex3(end));
    uint64_t utilization = (progMemSize == 0 || used >= progMemSize) ? 100 : used * 100 / progMemSize;
    out << "            " << std::to_string(used) << " out of " << std::to_string(progMemSize)
        << " program addresses used, program memory utilization is " << std::to_string(utilization) << "%\n\n\n";
  }

  uint32_t bytesPerProgramLocation() const {
    ProcType type = convertPcdProcType(static_cast<PcdProcType>(cOutput.cOptHdr.proc_type & 0xFFFF));
    return (getRomWidth(type) + 7u) / 8u;
  }

  void sortSymbols(bool (*less)(const SymbolInfo&, const SymbolInfo&)) {
    std::stable_sort(cProgSymbols.begin(), cProgSymbols.end(), less);
    std::stable_sort(cDataSymbols.begin(), cDataSymbols.end(), less);
    if (cTrace && less == symbolinfo_name_less)
      traceRecords(cProgSymbols, cDataSymbols);
  }

  static void symbolRow(MapText& out, const std::string& name, const std::string& address,
                        const std::string& location, const std::string& storage, const std::string& file) {
    out.right(name, 25) << " ";
    out.right(address, 10) << " ";
    out.right(location, 10) << " ";
    out.right(storage, 10) << " ";
    out.left(file, 25) << "\n";
  }

  void writeSymbols(MapText& out, const char* title) const {
    out << "\n                              " << title << "\n";
    symbolRow(out, "Name", "Address", "Location", "Storage", "File");
    symbolRow(out, kDashes, kDashes, kDashes, kDashes, kDashes);
    for (const std::vector<SymbolInfo>* list : {&cProgSymbols, &cDataSymbols})
      for (const SymbolInfo& symbol : *list)
        symbolRow(out, symbol.cName, hex3(symbol.cAddress), MapFile::strLocation(symbol.cLocation),
                  MapFile::strStorageClass(symbol.cStorageClass), symbol.cFile);
    out << "\n\n";
  }

  const Coff& cOutput;
  bool cTrace;
  std::vector<SectionInfo> cProgSections;
  std::vector<SectionInfo> cDataSections;
  std::vector<SymbolInfo> cProgSymbols;
  std::vector<SymbolInfo> cDataSymbols;
};

void reportOpenFailure(const std::string& mapName) {
  Error::report(Error::error, "MapFile::write()", "Could not open map file '" + mapName + "' for writing.", false);
}

} // namespace

bool MapFile::write(const std::string& mapName, const Coff& output, uint64_t progMemSize) {
  platform::AtomicFile file(mapName);
  if (file.file() == nullptr) {
    reportOpenFailure(mapName);
    return false;
  }
  MapText text(file.file());
  MapContents(output, bool(Debug("MapFile::write"))).write(text, progMemSize);
  if (!text.flush() || !file.commit()) {
    Error::report(Error::error, "MapFile::write()", "Could not write map file '" + mapName + "'.", false);
    return false;
  }
  return true;
}
