#include "Coff2Cod.h"

#include <cstdio>

#include "Disassembler.h"
#include "Error.h"
#include "Instruction.h"
#include "Clock.h"
#include "OutputFile.h"
#include "Version.h"

namespace {

// Titles and dashes start at columns 0, 9, 18, 43 and 124, over the fields of a row.
const char* const kColumnHeader =
    "Address  Value    Disassembly              Source                                                                           File\n";
const char* const kColumnRule =
    "-------  -------  -----------------------  -------------------------------------------------------------------------------  -----\n";

} // namespace

bool Coff2Cod::createListFile(Coff& coff) {
  std::string name = lstFileName(coff.cFileName);
  platform::AtomicFile output(name);
  if (output.file() == nullptr) {
    Error::report(Error::error, "Coff2Cod::createListFile()", "Could not open list file '" + name + "' for writing.",
                  false);
    return false;
  }
  cLstFile = output.file();
  std::size_t index = 0;
  lstBanner(true);
  // Every source that no other one includes is listed from here.
  while (getNextFileIndex(coff, index)) {
    cListOn = true;
    doNextFile(coff, index);
  }
  cLstFile = nullptr;
  if (!output.commit()) {
    Error::report(Error::error, "Coff2Cod::createListFile()", "Could not write list file '" + name + "'.", false);
    return false;
  }
  return true;
}

// Each of the eight steps adds a line record to directory 0, also the steps
// that write nothing, so a debugger counts the header's lines as one block.
void Coff2Cod::lstBanner(bool first) {
  if (first)
    cListTime = platform::now();
  else
    std::fputs("\f\n", cLstFile);
  addHeaderRecord();
  std::fprintf(cLstFile, "%s\n", Version::coff2cod());
  addHeaderRecord();
  std::fprintf(cLstFile, "%s\n", Version::notice());
  addHeaderRecord();
  std::fprintf(cLstFile, "Listing File Generated: %s\n\n", platform::ctimeText(cListTime).c_str());
  addHeaderRecord();
  addHeaderRecord(); // the empty line after the time
  std::fputs("\n", cLstFile);
  addHeaderRecord();
  std::fputs(kColumnHeader, cLstFile);
  addHeaderRecord();
  std::fputs(kColumnRule, cLstFile);
  addHeaderRecord();
}

void Coff2Cod::addHeaderRecord() { cLineInfoTable.front().push_back(LineInfo(0, 0x02, 1, 0)); }

void Coff2Cod::doBanner() {
  ++cLineCount;
  if (cPageLength != 0 && cLineCount % cPageLength == 0)
    lstBanner(false);
}

namespace {

const unsigned char kFirstCodeRow = 0x80;
const unsigned char kFurtherCodeRow = 0x00;
const unsigned char kTextRow = 0x90;

std::string padded(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string hexText(uint32_t value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*lx", width, static_cast<unsigned long>(value));
  return text;
}

// The 16-bit little-endian word at a byte offset of the contents, 0 unless
// both of its bytes lie within them.
uint16_t wordAt(const Data* contents, int64_t offset) {
  if (contents == nullptr || offset < 0 || offset + 2 > int64_t(contents->size()))
    return 0;
  const unsigned char* at = contents->bytes() + offset;
  return static_cast<uint16_t>(at[0] | at[1] << 8);
}

} // namespace

bool Coff2Cod::doNextFile(Coff& coff, std::size_t& index) {
  if (!getNextFileIndex(coff, index))
    return true;
  Source source;
  source.fileIndex = index;
  auto number = cFileIndexMap.find(index);
  source.number = number == cFileIndexMap.end() ? 0 : number->second;
  source.name = cListingSymbols.sourceName(index);
  source.wordsOwed = 1;

  SourceFile file;
  if (cIncludeDepth >= MaxIncludeDepth) {
    Error::report(Error::warning, "Coff2Cod::doNextFile()",
                  "Source file '" + source.name +
                      "' is included too deeply.\nThis file will not be present in the list file.",
                  false);
    skipSource(index);
    return false;
  }
  if (!file.open(source.name)) {
    Error::report(Error::warning, "Coff2Cod::doNextFile()",
                  "Could not open source file '" + source.name + "'.\nThis file will not be present in the list file.",
                  false);
    skipSource(index);
    return false;
  }
  index += 2;
  ++cIncludeDepth;
  uint64_t line = 0;
  while (file.readLine(cSourceLine)) {
    ++line;
    // A ".nolist" at this line hides the line itself; a ".list" shows it.
    updateListOn(coff, index, line);
    if (cListOn)
      listLine(coff, source, line);
    // An included source is walked whether the listing is on or not.
    if (hasInclude(coff, index, line))
      doNextFile(coff, index);
  }
  --cIncludeDepth;
  file.close();
  getEofIndex(coff, index);
  return true;
}

// Past the source's matching ".eof", counting the ".file" and ".eof" entries
// of the sources it includes; otherwise the walk would find this source's
// ".file" again and again.
void Coff2Cod::skipSource(std::size_t& index) {
  std::size_t open = 0;
  for (std::size_t i = index; i < cListingSymbols.end(); ++i) {
    ListingSymbols::Kind kind = cListingSymbols.kind(i);
    if (kind == ListingSymbols::file) {
      ++open;
    } else if (kind == ListingSymbols::eof && --open == 0) {
      index = i + 1;
      return;
    }
  }
  index = cListingSymbols.end();
}

void Coff2Cod::listLine(Coff& coff, Source& source, uint64_t line) {
  auto lines = cLine.find(static_cast<int32_t>(source.fileIndex));
  if (lines != cLine.end() && line <= 0xFFFF) {
    auto entries = lines->second.find(static_cast<int32_t>(line));
    if (entries != lines->second.end()) {
      bool first = true;
      for (const LstLine& entry : entries->second) {
        codeRow(coff, source, line, entry, first);
        first = false;
      }
      return;
    }
  }
  cLineInfoTable.front().push_back(LineInfo(static_cast<int8_t>(source.number), kTextRow,
                                            static_cast<int16_t>(line & 0xFFFF), 0));
  writeRow("", "", "", cSourceLine, source.name);
  doBanner();
}

void Coff2Cod::codeRow(Coff& coff, Source& source, uint64_t line, const LstLine& entry, bool first) {
  const uint32_t address = entry.lineno.l_paddr;
  auto header = coff.cScnHdr.find(entry.secName);
  uint32_t start = header == coff.cScnHdr.end() ? 0 : header->second.s_paddr;
  auto found = coff.cRawData.find(entry.secName);
  const Data* contents = found == coff.cRawData.end() ? nullptr : &found->second;
  int64_t offset = (int64_t(address) - int64_t(start)) * cBytesPerWord;

  // Line records count locations as the line entries do; the directory is
  // the page that holds the location's bytes.
  std::size_t page = address / (0x10000 / cBytesPerWord);
  if (page >= cLineInfoTable.size())
    page = 0;
  cLineInfoTable[page].push_back(LineInfo(static_cast<int8_t>(source.number), first ? kFirstCodeRow : kFurtherCodeRow,
                                          static_cast<int16_t>(line & 0xFFFF), static_cast<int16_t>(address & 0xFFFF)));

  uint16_t word = wordAt(contents, offset);
  uint16_t secondWord = wordAt(contents, offset + 2);
  std::string disassembly;
  // The second word of a two-word instruction shows no disassembly of its own.
  bool disassemble = true;
  if (source.wordsOwed != 0 && --source.wordsOwed != 0)
    disassemble = false;
  if (disassemble) {
    if (!isOpcodeValid(word, cInstSet)) {
      disassembly = "??? Illegal Opcode";
      source.wordsOwed = 0;
    } else {
      disassembly = disasm(address, word, secondWord, &source.wordsOwed, cInstSet);
    }
  }
  if (first)
    writeRow(hexText(address, 6), hexText(word, 4), disassembly, cSourceLine, source.name);
  else
    writeRow(hexText(address, 6), hexText(word, 4), disassembly, "", "");
  doBanner();
}

// Fields start at columns 0, 9, 18, 43 and 124; a longer text pushes the rest
// of the row to the right, nothing is cut.
void Coff2Cod::writeRow(const std::string& address, const std::string& word, const std::string& disassembly,
                        const std::string& text, const std::string& name) {
  cListRow = padded(address, 6) + "   " + padded(word, 6) + "   " + padded(disassembly, 24) + " " +
             padded(text, 80) + " " + name + "\n";
  std::fwrite(cListRow.data(), 1, cListRow.size(), cLstFile);
}

// The scans see the primary entries from `index` up to the second-to-last
// entry; cListingSymbols holds what they read, classified once.

bool Coff2Cod::getNextFileIndex(Coff& /*coff*/, std::size_t& index) {
  if (index >= cListingSymbols.end())
    return false;
  for (std::size_t i = index; i < cListingSymbols.end(); ++i) {
    if (cListingSymbols.kind(i) == ListingSymbols::file) {
      index = i;
      return true;
    }
  }
  index = cListingSymbols.end();
  return false;
}

bool Coff2Cod::getEofIndex(Coff& /*coff*/, std::size_t& index) {
  if (index >= cListingSymbols.end())
    return false;
  for (std::size_t i = index; i < cListingSymbols.end(); ++i) {
    if (cListingSymbols.kind(i) == ListingSymbols::eof) {
      index = i + 1;
      return true;
    }
  }
  index = cListingSymbols.end();
  return false;
}

// Only the first ".list" or ".nolist" naming the line counts, and only before
// the next ".file" or ".eof".
void Coff2Cod::updateListOn(Coff& /*coff*/, std::size_t index, uint64_t line) {
  ListingSymbols::Kind found = cListingSymbols.switchAt(index, line);
  if (found == ListingSymbols::list)
    cListOn = true;
  else if (found == ListingSymbols::nolist)
    cListOn = false;
}

// A ".file" met first starts an include after this line when its include
// line is this line, or when it has none and stands right at `index`.
bool Coff2Cod::hasInclude(Coff& /*coff*/, std::size_t index, uint64_t line) {
  std::size_t stop = cListingSymbols.nextStop(index);
  if (stop == cListingSymbols.end() || cListingSymbols.kind(stop) != ListingSymbols::file)
    return false;
  uint32_t incline = cListingSymbols.incline(stop);
  return incline == line || (incline == 0 && stop == index);
}
