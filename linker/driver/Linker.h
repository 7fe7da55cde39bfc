#ifndef OSTREL_LINKER_DRIVER_LINKER_H
#define OSTREL_LINKER_DRIVER_LINKER_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Archive.h"
#include "Coff.h"
#include "Data.h"
#include "Memory.h"
#include "NameIndex.h"
#include "ParserClient.h"
#include "ProcessorTable.h"
#include "RegionIndex.h"
#include "SectionDesc.h"
#include "StackDesc.h"

// A region's FILL value as the fill sections repeat it (FillSections.cpp).
struct FillPattern;

// The link driver of _ostrel and the one holder of a link's state. The parser
// hands it the link description through ParserClient; run() then performs the
// link steps in their fixed order. Every step is an operation of this class,
// defined in the folder of the step's subsystem: linker/driver (description,
// inputs, section attributes, the run), linker/allocation (placement,
// activation records, initialisation table), linker/output (symbols,
// relocation, the executable, map files).
//
// Steps return false with a message in err, or with err left empty when the
// file code has already reported the failure.
//
// Inputs are known by their position in cCoff (the objects in command order,
// then the imported library members): two inputs may share a file name, so
// every per-input table is keyed by that position, and the name is only shown.
class Linker : public ParserClient {
public:
  // One defined function of the link, in input order and symbol-table order.
  struct Func {
    Func();
    const syment* cFuncSym;
    std::string cFuncName;
    bool cHasActRec;
    int cInterruptKind;
  };

  Linker();
  ~Linker();
  Linker(const Linker&) = delete;
  Linker& operator=(const Linker&) = delete;

  void print(std::ostream& os);
  bool run(std::string& err);
  void releaseLibraries();
  void releaseInputs();
  // Neither output may replace an input of the run or the other output, nor
  // may the files of the programs after the linker (RunFiles::refusal).
  bool checkOutputNames(std::string& err);
  // Whether a later program reads the sources of the listing, which are
  // then inputs of the run.
  void sourcesReadLater(bool read) { cSourcesReadLater = read; }

  // The link description (LinkDescription.cpp).
  bool AddMinHeapSize(uint32_t size, std::string& err) override;
  bool AddMapFile(const std::string& name, std::string& err) override;
  bool AddOutputFile(const std::string& name, std::string& err) override;
  bool AddObjectFile(const std::string& name, std::string& err) override;
  bool AddLibraryFile(const std::string& name, std::string& err) override;
  bool AddCodePage(const Memory& region, std::string& err) override;
  bool AddDataBank(const Memory& region, std::string& err) override;
  bool AddShareBank(const Memory& region, std::string& err) override;
  bool AddAccessBank(const Memory& region, std::string& err) override;
  bool AddSectionDesc(const SectionDesc& section, std::string& err) override;
  bool AddStackDesc(const StackDesc& stack, std::string& err) override;
  bool AddLibPath(const std::string& directory, std::string& err) override;
  bool AddStrip(bool strip, std::string& err) override;
  bool verifyCodeNonoverlap(const Memory& region, std::string& err) const;
  bool verifyDataNonoverlap(const Memory& region, std::string& err) const;
  bool verifyUnique(const Memory& region, bool skipShareBanks, std::string& err) const;
  // Whether a DATABANK, SHAREBANK or ACCESSBANK region has that name.
  bool isDataRegion(const std::string& name) const;
  // The first SECTION directive of that name, or null, found through an index
  // that the Add operations keep.
  const SectionDesc* sectionDescOf(const std::string& name) const;
  // Takes the region lists and the SECTION directives into their indexes
  // anew: for code that fills or edits those lists other than through the Add
  // operations (tests build them directly).
  void indexDescription();

  // Inputs, libraries and the processor of the link (InputFiles.cpp).
  bool buildCoffs(std::string& err);
  bool buildLibs(std::string& err);
  bool importLibraryMembers(std::string& err);
  bool verifyProcessor(std::string& err);

  // Section attributes merged over the inputs (SectionAttributes.cpp).
  bool buildSectionAttribs(std::string& err);
  bool verifySectionDesc(std::string& err);

  // --- Section allocation and activation records (linker/allocation) ---
  // Sizes are in bytes and 64 bits wide, so that no sum of input sizes wraps;
  // a section longer than a region can hold simply does not fit.
  uint64_t getInitImageSize(uint64_t size) const;
  std::string getInitImageName(const std::string& name) const;
  std::string getInitRamName(const std::string& name) const;
  bool allocateRelAssigned(std::list<Memory>& regions, const std::string& memName, const std::string& secName,
                           uint64_t size, bool overlay, std::string& err);
  bool allocateRelUnassigned(std::list<Memory>& regions, const std::string& secName, uint64_t size, bool overlay,
                             std::string& err);
  bool allocateActUnassigned(std::multiset<std::pair<std::string, uint64_t>>& records, std::list<Memory>& regions,
                             std::string& err);
  bool allocateAbsAssigned(std::list<Memory>& regions, const std::string& memName, const std::string& secName,
                           uint32_t start, uint32_t size, bool overlay, std::string& err);
  bool allocateAbsUnassigned(std::list<Memory>& regions, const std::string& secName, uint32_t start, uint32_t size,
                             bool overlay, std::string& err);
  bool allocateInitSection(const std::string& secName, std::string& err);
  bool mapSections(std::string& err);
  bool allocateStack(std::string& err);
  bool loadSections(std::string& err);
  bool allocateInitTable(std::string& err);
  bool buildInitTable(std::string& err);
  bool isStackAssigned() const;
  bool isInitTableAssigned() const;
  uint64_t getInitTableSize() const;
  void buildCallGraph();
  void buildInterferenceGraph();
  void buildScnActivationRecordMap();
  // Adds routines to the callees of every node that from reaches in graph and
  // that visited does not hold yet; visited grows by the nodes reached.
  void propagateInterruptCalls(std::vector<bool>& visited, const std::vector<std::vector<uint32_t>>& graph,
                               uint32_t from, const std::vector<uint32_t>& routines);

  // Helpers of the placement (SectionPlacement.cpp, LoadPositions.cpp, SectionAllocation.cpp).
  bool verifyPlacementNames(std::string& err) const;
  bool verifyActivationRecords(std::string& err) const;
  void mergeProgramMemoryParts();
  bool placeAbsoluteSections(std::string& err);
  bool placeAssignedSections(const std::set<std::string>& imageNames, std::string& err);
  bool placeUnassignedSections(const std::set<std::string>& imageNames, std::string& err);
  bool placeActivationRecords(std::string& err);
  std::list<Memory>* regionsFor(const std::string& secName);
  uint16_t alignmentOf(const std::string& secName) const;
  bool placeIn(Memory& region, const std::string& secName, uint64_t size, bool overlay, uint16_t alignment,
               std::string& err);

  // --- Symbols and relocation (linker/output) ---
  // The merged table's entries in ascending order, which is both offset and byte order.
  typedef std::vector<const std::pair<const int, std::string>*> MergedStrings;
  // After the merge an input's table holds its own strings under their merged
  // offsets, not the whole table: look a name up in its own input's table or
  // in cOutput's.
  void mergeStringTbls();
  static void replaceStringTbl(Coff& coff, const MergedStrings& merged);
  bool buildExtSymDef(std::string& err);
  bool buildExtRefDef(std::string& err);
  bool relocateSymbols(std::string& err);
  bool relocateLineInfo(std::string& err);
  bool resolveExternals(std::string& err);
  bool verifyRelocations(std::string& err);
  bool patchSections(std::string& err);
  bool doPatch(uint32_t address, Data& data, const reloc& rel, const std::vector<syment>& symTbl,
               const std::map<int, std::string>& strTbl, std::string& err);
  bool doPatchCore16E(uint32_t address, Data& data, const reloc& rel, const std::vector<syment>& symTbl,
                      const std::map<int, std::string>& strTbl, std::string& err);
  bool doPatchCore16(Data& data, const reloc& rel, const std::vector<syment>& symTbl, std::string& err);
  bool doPatchCore12(Data& data, const reloc& rel, const std::vector<syment>& symTbl, std::string& err);
  bool doPatchCore14(Data& data, const reloc& rel, const std::vector<syment>& symTbl, std::string& err);
  static void patch(Data& data, uint32_t rawOffset, uint32_t value, uint16_t srcBegin, uint16_t dstBegin,
                    uint16_t width);
  static void bitToggle(Data& data, uint64_t bitPos, bool on);

  // --- The output executable and the map files (linker/output) ---
  bool buildOutputScnNum(std::string& err);
  bool buildOutputSymbolTbl(std::string& err);
  bool buildOutputRawData(std::string& err);
  bool buildOutputLineInfo(std::string& err);
  bool addInitScnNames(std::string& err);
  bool buildOutputScnHdrs(std::string& err);
  bool buildOutputHdrs(std::string& err);
  // Fails, before any fill section is made, when a fill section would take
  // the name of a section of the link, be larger than a section can be, or
  // make the executable larger than a file can hold.
  bool buildOutputHoles(std::string& err);
  void buildOutputHole(const std::string& memName, uint32_t start, uint32_t end, const std::string& fill);
  void buildOutputHole(const std::string& memName, uint32_t start, uint32_t end, const std::string& fill,
                       const FillPattern& pattern);
  // The counts that the executable's 16-bit fields hold, checked before the layout.
  bool verifyOutputCounts(std::string& err);
  void writeErrorMapFile();
  std::string errorMapText() const;
  // The error map of a successful placement is kept, to be written when the
  // run ends, unless the full map takes its place first.
  void keepErrorMap();
  void dropKeptErrorMap();
  // 64 bits: CODEPAGE regions may cover all 2^32 addresses.
  uint64_t calcProgMemSize() const;
  uint16_t bytesPerLocation(MemType type) const;
  // Appends a string to the output's string table behind its last string; returns its offset.
  uint32_t appendOutputString(const std::string& text);
  // The output's strings with their lowest offsets, through which the steps
  // that name many sections name them. Taken from the table at the start of
  // each such step, and kept up by appendOutputString.
  Coff::StringOffsets cOutputStringOffsets;
  void buildOutputScnHdr(const std::string& name, Coff::ScnType type, bool absolute, bool shared, bool access);

  // The link description, filled while the command line and command files are read.
  bool cMinHeapSizeSet;
  bool cStackDescSet;
  uint32_t cMinHeapSize;
  StackDesc cStackDesc;
  std::string cStackScnName;
  std::string cMapFile;
  std::string cOutputFile;
  std::list<std::string> cObjectFile;
  std::list<std::string> cLibraryFile;
  std::list<Memory> cCodePage;
  std::list<Memory> cDataBanks;
  std::list<Memory> cShareBanks;
  std::list<Memory> cAccessBanks;
  std::list<SectionDesc> cSectionDescs;
  std::list<std::string> cLibPath;
  bool cStrip;
  bool cSourcesReadLater = false;
  // The names as given, to find a repeated one without a walk over the lists.
  std::set<std::string> cObjectFileNames;
  std::set<std::string> cLibraryFileNames;
  // The regions and the SECTION directives by name (and the regions by
  // address), so that a description of many is checked in n log n. The Add
  // operations append to those lists through them.
  RegionIndex cCodePageIndex{cCodePage};
  RegionIndex cDataBankIndex{cDataBanks};
  RegionIndex cShareBankIndex{cShareBanks};
  RegionIndex cAccessBankIndex{cAccessBanks};
  NameIndex<SectionDesc> cSectionDescIndex{cSectionDescs};

  // The inputs: owned, in link order (see above).
  std::list<Archive*> cArchives;
  std::vector<Coff*> cCoff;
  Coff cOutput;

  // The processor of the link, set by verifyProcessor.
  uint16_t cRomWidthBits;
  uint16_t cRamWidthBits;
  ProcType cProcType;
  InstSet cInstSet;

  // Merged section attributes, by section name. Sizes in bytes, summed in 64
  // bits so that no sum of input sizes wraps.
  std::map<std::string, int64_t> cScnSize;
  std::map<std::string, Coff::ScnType> cScnType;
  std::map<std::string, bool> cScnAbs;
  std::map<std::string, bool> cScnShare;
  std::map<std::string, bool> cScnOverlay;
  std::map<std::string, bool> cScnAccess;
  std::map<std::string, uint32_t> cScnAbsStart;
  std::map<std::string, uint32_t> cScnAbsSize;

  // --- State of the allocation steps ---
  // Which functions that own activation records reach which through one or
  // more calls, interrupt edges included. Owners are numbered in cFuncs order;
  // bit j of cReaches[i] is set when owner i reaches owner j.
  struct InterferenceGraph {
    std::map<const syment*, uint32_t> cOwner;
    std::vector<std::vector<uint64_t>> cReaches;
    bool reaches(const syment* from, const syment* to) const;
    // Neither may be active while the other is: one reaches the other.
    bool interfere(const syment* f, const syment* g) const;
    // The same by owner number; a function that owns no record has none.
    static constexpr uint32_t kNoOwner = 0xFFFFFFFFu;
    uint32_t ownerNumber(const syment* function) const;
    bool interfere(uint32_t f, uint32_t g) const;
  };

  std::map<std::string, const syment*> cScnActRec;
  // The first input that names an activation-record section wrongly; the
  // placement reports it before it places anything.
  std::string cActRecFault;
  std::map<std::string, Memory*> cScnMem;
  // The nodes of the call graph are numbered: the defined functions in cFuncs
  // order (input order, then symbol-table order), then the other entries that
  // calls name, in the order in which they are first named. cFuncs is
  // released by the interference step; cFuncNumber stays.
  std::vector<std::unique_ptr<Func>> cFuncs;
  std::map<const syment*, uint32_t> cFuncNumber;
  // The callees of each node by number, ascending, without repeats.
  std::vector<std::vector<uint32_t>> cCallGraph;
  InterferenceGraph cInterferenceGraph;

  // --- State of the symbol and output steps ---
  std::map<std::string, syment*> cExtSymDef;
  std::map<syment*, syment*> cExtRefDef;
  // Index of each input's first entry in the output symbol table, by input position.
  std::vector<uint32_t> cSymTblOffset;

  std::string cInitTableName;
  Data cInitTable;
  syment cCinitSym;
  syment cStackSym;
  syment cStksizeSym;
  int cFillScnCount;
};

#endif
