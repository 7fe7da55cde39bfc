#ifndef OSTREL_COD_COFF2COD_H
#define OSTREL_COD_COFF2COD_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "Cod.h"
#include "Coff.h"
#include "ListingSymbols.h"
#include "LstLine.h"
#include "SourceFile.h"
#include "ProcessorTable.h"

// The converter from a linked COFF executable to a COD image, which it is
// itself: transform fills the inherited containers; createListFile writes
// the listing and adds its line records; preWrite and write of the Cod then
// write the COD file. In between, the caller may check its outputs against
// the sources that the listing will read (listingSources), before anything
// is written.
class Coff2Cod : public Cod {
public:
  // Included sources nest at most this deep; a deeper one is passed over
  // like a source that cannot be opened, so that a hostile symbol table can
  // neither exhaust the stack nor the open files.
  static const int MaxIncludeDepth = 100;

  Coff2Cod();

  // This object as its Cod when every step succeeded; null after a step
  // reported its failure. Reads the symbols that steer the listing unless
  // noList; writes nothing.
  Cod* transform(Coff& coff, int pageLength, bool noList);
  // The names of the sources that the listing reads, as the executable
  // records them.
  std::vector<std::string> listingSources() const;

  // Where the COD file and the listing go: beside the executable, under its
  // base name, whatever part of that fits directory 0's Source.
  const std::string& codFileName() const { return cCodFileName; }
  // The outputs lie beside the executable, named after it.
  static std::string codFileName(const std::string& coffFileName);
  static std::string lstFileName(const std::string& coffFileName);

  // The steps of transform, in their order, and the listing after them.
  bool checkProcessor(Coff& coff);
  void buildLineMap(Coff& coff);
  void createDirectory(Coff& coff);
  bool createRawDataAndMemoryMap(Coff& coff);
  bool createSourceFileInfo(Coff& coff);
  void createSymbolTables(Coff& coff);
  bool createListFile(Coff& coff);

  // The listing's walk of the symbol table.
  bool doNextFile(Coff& coff, std::size_t& index);
  bool hasInclude(Coff& coff, std::size_t index, uint64_t line);
  bool getNextFileIndex(Coff& coff, std::size_t& index);
  bool getEofIndex(Coff& coff, std::size_t& index);
  void updateListOn(Coff& coff, std::size_t index, uint64_t line);
  // One page header; `first` only at the top of the file.
  void lstBanner(bool first);
  // Counts the row just written and starts a new page when one is full.
  void doBanner();

  bool cListOn;
  int cPageLength;
  int cLineCount;
  std::string cSourceLine;
  std::string cListRow;
  std::FILE* cLstFile;
  // Symbol index of a ".file" entry to the place of its SourceName record.
  std::map<std::size_t, int> cFileIndexMap;
  // The line map: ".file" index (l_srcndx) to source line to line entries.
  std::map<int32_t, std::map<int32_t, std::list<LstLine>>> cLine;

private:
  // What the listing keeps of one source while it lists it.
  struct Source {
    std::size_t fileIndex;
    int number;
    std::string name;
    uint8_t wordsOwed; // words left of the instruction disassembled last
  };

  void addPageTables();
  bool placeSection(Coff& coff, const std::string& name, uint32_t paddr);
  void listLine(Coff& coff, Source& source, uint64_t line);
  void codeRow(Coff& coff, Source& source, uint64_t line, const LstLine& entry, bool first);
  void writeRow(const std::string& address, const std::string& word, const std::string& disassembly,
                const std::string& text, const std::string& name);
  void skipSource(std::size_t& index);
  void addHeaderRecord();

  std::string cCodFileName;
  ProcType cProcType;
  InstSet cInstSet;
  uint32_t cBytesPerWord;
  ListingSymbols cListingSymbols;
  std::time_t cListTime; // set by the first page header, shown by all
  int cIncludeDepth;
};

#endif
