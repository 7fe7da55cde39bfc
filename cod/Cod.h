#ifndef OSTREL_COD_COD_H
#define OSTREL_COD_COD_H

#include <cstdio>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Block.h"
#include "DebugMsg.h"
#include "Directory.h"
#include "LineInfo.h"
#include "LocalGroup.h"
#include "LongSymbol.h"
#include "MemoryMap.h"
#include "SourceName.h"
#include "Symbol.h"

// The in-memory image of one COD file. The converter fills the containers,
// then calls preWrite and, when that succeeded, write; the reader fills them
// back from a file. What the writer relies on (checked as invariants):
// - at least one directory, and for each directory, in page order, one entry
//   in cRawDataMap, cMemoryMapList and cLineInfoTable;
// - code slots 0 to 127;
// - long symbols and debug messages with a length byte of 1 to 127, at least
//   the length of their text (longer names must be cut before).
// write() creates the file that directory 0's Source names; write(fileName)
// creates the file of that name whatever Source holds, for a COD file whose
// path does not fit the 63 characters of Source.
class Cod {
public:
  // A block number is a signed 16-bit field, so a file has blocks 0 to 32767.
  static const int MaxBlocks = 32768;

  Cod() = default;

  // Numbers every block in file order and fills Index, the table ranges,
  // NextDir, Date and Time of the directories. False, after an error report
  // and without changing anything, when the image needs more than MaxBlocks.
  bool preWrite();
  // The same, with `fileName` naming the file in the message.
  bool preWrite(const std::string& fileName);
  // Writes the file named by the first directory's Source, through a
  // temporary file, so a failure leaves no half-written file. False after an
  // error report.
  bool write();
  // The same under the name given; the messages name it too.
  bool write(const std::string& fileName);

  // Null after an error report; the file is never half read into the result.
  static std::unique_ptr<Cod> make(const char* name);
  // The same on an open stream; `name` is for the messages.
  static std::unique_ptr<Cod> make(std::istream& in, const std::string& name);

  void print(std::ostream& os) const;

  // Block lists of the tables; each empties `blocks` first.
  static void makeRawDataBlockList(const std::map<int, Block>& rawData, std::list<Block>& blocks);
  static void makeLocalGroupBlockList(const std::list<LocalGroup>& groups, std::list<Block>& blocks);
  static void makeLongSymbolBlockList(const std::list<LongSymbol>& symbols, std::list<Block>& blocks);
  static void makeDebugMsgBlockList(const std::list<DebugMsg>& messages, std::list<Block>& blocks);
  // `kind` names the table in the message when a block cannot be written.
  static bool writeBlockList(std::FILE* file, const std::string& name, const std::list<Block>& blocks,
                             const std::string& kind);

  // The reader's hooks: each appends a copy of the record. The context is the
  // Cod being filled, or for line records and memory ranges the list of the
  // directory being read.
  static void makeSymbolHook(void* context, Symbol& record);
  static void makeSourceNameHook(void* context, SourceName& record);
  static void makeLineInfoHook(void* context, LineInfo& record);
  static void makeMemoryMapHook(void* context, MemoryMap& record);
  static void makeLongSymbolHook(void* context, LongSymbol& record);
  static void makeLocalGroupHook(void* context, LocalGroup& record);
  static void makeDebugMsgHook(void* context, DebugMsg& record);

  std::vector<Directory> cDirectory;                // page 0 first
  std::list<Symbol> cSymbols;
  std::list<SourceName> cSourceNames;               // a FileNum is a place in this list
  std::vector<std::list<LineInfo>> cLineInfoTable;  // one list per directory
  std::vector<std::list<MemoryMap>> cMemoryMapList; // one list per directory
  std::list<LongSymbol> cLongSymbols;
  std::list<LocalGroup> cLocalGroups;
  std::list<DebugMsg> cDebugMsgs;
  std::vector<std::map<int, Block>> cRawDataMap;    // per directory: slot 0..127 to its code block

private:
  std::string fileName() const;
};

#endif
