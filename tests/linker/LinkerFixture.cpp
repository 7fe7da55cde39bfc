/*
 * Builds link inputs in memory and sets up a Linker's state by hand, so that a test can start at a
 * chosen step, or runs the real programs in a temporary directory. On the in-memory path, a
 * CoffBuilder object is turned into bytes, read back as a Coff and appended to cCoff. mergeInputs,
 * the placement helpers and bindExternals then fill in what later steps read. An input's position
 * in cCoff is the number under which its sections are loaded, so inputs must be added in link
 * order. The directory path exchanges files with the programs and hands back their exit status and
 * output.
 */
#include "LinkerFixture.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <stdexcept>

#include "Clock.h"
#include "FileSystem.h"
#include "SymbolWalk.h"

// The stream reads directly from the local copy of the bytes, so that copy has to live until
// fclose. The Coff is built while the stream is open. EXPECT only records a failure, so callers
// must still check for null.
std::unique_ptr<Coff> readImage(const CoffBuilder::Image& image, const std::string& name) {
  std::string bytes = image.bytes;
  std::FILE* file = ::fmemopen(&bytes[0], bytes.size(), "rb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr)
    return nullptr;
  std::unique_ptr<Coff> coff(Coff::make(file, 0, name));
  std::fclose(file);
  EXPECT_NE(coff, nullptr) << name << " could not be read";
  return coff;
}

Coff& addInput(Linker& linker, const CoffBuilder& object, const std::string& name) {
  std::unique_ptr<Coff> coff = readImage(object.build(), name);
  if (!coff)
    throw std::runtime_error("unreadable fixture " + name);
  // The linker's list takes over the raw pointer. The returned reference is to the Coff itself,
  // not to the list's slot, so adding further inputs does not invalidate it.
  linker.cCoff.push_back(coff.release());
  return *linker.cCoff.back();
}

void placeSection(Linker& linker, Memory& region, const std::string& secName, std::optional<uint32_t> absStart) {
  const uint32_t length = static_cast<uint32_t>(linker.cScnSize.at(secName));
  const bool overlay = linker.cScnOverlay.at(secName);
  bool placed = absStart ? region.allocateAbsSection(secName, *absStart, length, overlay)
                         : region.allocateSection(secName, length, overlay, 1);
  // A failed ASSERT returns from this helper only. The calling test goes on, with no cScnMem entry
  // written by this call.
  ASSERT_TRUE(placed) << secName << " does not fit into " << region.getName();
  linker.cScnMem[secName] = &region;
  for (uint32_t input = 0; input < linker.cCoff.size(); ++input) {
    auto hdr = linker.cCoff[input]->cScnHdr.find(secName);
    if (hdr == linker.cCoff[input]->cScnHdr.end())
      continue;
    // Each input loads the size in its own header, while the allocation above used the merged size
    // from cScnSize.
    const uint32_t size = hdr->second.s_size;
    bool loaded =
        absStart ? region.loadAbsSection(input, secName, *absStart, size) : region.loadSection(input, secName, size);
    ASSERT_TRUE(loaded) << secName << " of input " << input << " could not be loaded";
  }
}

CoffBuilder objectFor(uint32_t processorCode) {
  CoffBuilder object;
  object.optionalHeader.procType = processorCode;
  return object;
}

CoffBuilder::Section sectionOfSize(const std::string& name, uint32_t flags, uint32_t size, uint32_t paddr) {
  CoffBuilder::Section section(name, flags, std::string(), size);
  section.paddr = paddr;
  return section;
}

CoffBuilder functionsObject(uint32_t processorCode, const std::vector<TestFunction>& functions) {
  CoffBuilder object = objectFor(processorCode);
  const int16_t text = static_cast<int16_t>(object.addSection(sectionOfSize(".text", STYP_TEXT, 2)));
  std::map<std::string, int16_t> records;
  // A size of 0 still makes a section; only a negative size means that the function has no record.
  for (const TestFunction& function : functions)
    if (function.recordSize >= 0)
      records[function.name] = static_cast<int16_t>(
          object.addSection(sectionOfSize(function.name + "_ar", STYP_ACTREC, function.recordSize)));

  // Every index is known before the first entry is written: functions first,
  // then one reference per name called but not defined here.
  std::map<std::string, uint32_t> index;
  uint32_t next = 0;
  for (const TestFunction& function : functions) {
    index[function.name] = next;
    // A function takes its own entry, its aux_fcn, one entry per call and one more if it is an
    // interrupt routine. With main calling f and f calling itself, main is at 0 and takes 3
    // entries, f is at 3, and the first outside name would get 6.
    next += 2 + static_cast<uint32_t>(function.calls.size()) + (function.interruptKind != 0 ? 1 : 0);
  }
  std::vector<std::string> references;
  for (const TestFunction& function : functions)
    for (const std::string& callee : function.calls)
      if (callee != "*" && index.count(callee) == 0) {
        // A reference has no aux entries, so it takes one index. Entering it in the index at once
        // keeps a name that is called twice from being added twice.
        index[callee] = next++;
        references.push_back(callee);
      }

  const uint16_t functionType = 0x20;
  for (const TestFunction& function : functions) {
    // The number of aux entries built here must equal what the index pass counted, or every later
    // call would point at the wrong symbol. Section number 0 stands for no activation record.
    std::vector<CoffBuilder::Aux> aux{
        CoffBuilder::function(0, 0, 0, 0, records.count(function.name) != 0 ? records[function.name] : 0)};
    for (const std::string& callee : function.calls)
      aux.push_back(CoffBuilder::call(callee == "*" ? 0xFFFFFFFFu : index[callee], 0));
    if (function.interruptKind != 0)
      aux.push_back(CoffBuilder::call(0, function.interruptKind));
    object.addSymbol({function.name, 0, text, functionType, function.storageClass, aux});
  }
  // Written in the order in which their indexes were given out, after all the functions.
  for (const std::string& name : references)
    object.addSymbol({name, 0, 0, functionType, C_EXT});
  return object;
}

// Takes two passes because a reference may come before its definition in input order. emplace
// keeps the first definition of a name, and a reference without a definition gets no entry. The
// map holds pointers into the symbol tables, so those tables must not be resized afterwards.
void bindExternals(Linker& linker) {
  std::map<std::string, syment*> definitions;
  auto eachPrimary = [&](const std::function<void(Coff&, syment&)>& visit) {
    for (Coff* coff : linker.cCoff)
      for (uint64_t i = 0; i < coff->cSymTbl.size(); i = nextPrimary(coff->cSymTbl[i], i, coff->cSymTbl.size()))
        visit(*coff, coff->cSymTbl[i]);
  };
  eachPrimary([&](Coff& coff, syment& sym) {
    if (Coff::isExtDefinition(sym))
      definitions.emplace(Coff::getName(sym, coff.cStrTbl), &sym);
  });
  eachPrimary([&](Coff& coff, syment& sym) {
    std::map<std::string, syment*>::const_iterator definition = definitions.find(Coff::getName(sym, coff.cStrTbl));
    if (Coff::isExtReference(sym) && definition != definitions.end())
      linker.cExtRefDef[&sym] = definition->second;
  });
}

bool mergeInputs(Linker& linker) {
  std::string err;
  // The section merge is skipped when the processor check fails, so err still holds the first
  // message.
  bool merged = linker.verifyProcessor(err) && linker.buildSectionAttribs(err);
  EXPECT_TRUE(merged) << err;
  return merged;
}

Memory codePage(const std::string& name, uint32_t start, uint32_t end, const std::string& fill) {
  // A non-empty fill also switches filling on; an empty one leaves it off.
  return Memory(name, start, end, rom, false, !fill.empty(), fill);
}

Memory dataBank(const std::string& name, uint32_t start, uint32_t end, bool isProtected) {
  return Memory(name, start, end, ram, isProtected, false, "");
}

void addPageAndBank(Linker& linker) {
  linker.cCodePage.push_back(codePage("page", 0x000, 0x0FF));
  linker.cDataBanks.push_back(dataBank("bank", 0x20, 0x7F));
  linker.indexDescription();
}

// Unlike the overload that takes an optional start, this one takes the length from the caller,
// loads nothing and throws on failure, which stops the test instead of just this helper. The
// region's address is stored, so the region must stay where it is.
void placeSection(Linker& linker, Memory& region, const std::string& name, uint32_t start, uint32_t length,
                  bool overlay) {
  if (!region.allocateAbsSection(name, start, length, overlay))
    throw std::runtime_error("section " + name + " cannot be placed in " + region.getName());
  linker.cScnMem[name] = &region;
}

void loadParts(Linker& linker) {
  for (uint32_t input = 0; input < linker.cCoff.size(); ++input)
    for (const auto& section : linker.cCoff[input]->cScnNum) {
      const std::string& name = section.second;
      uint32_t length = linker.cCoff[input]->cScnHdr.at(name).s_size;
      // The count test comes first because operator[] would insert a null region for an unplaced
      // section. Every section of every input must therefore be placed before this call.
      if (linker.cScnMem.count(name) == 0 || !linker.cScnMem[name]->loadSection(input, name, length))
        throw std::runtime_error("the part of " + name + " cannot be loaded");
    }
}

Memory& regionNamed(Linker& linker, const std::string& name) {
  // Searches code pages, data banks, share banks and access banks in that order, and the first
  // match wins. The reference stays valid when regions are added, since list elements do not move.
  for (std::list<Memory>* regions : {&linker.cCodePage, &linker.cDataBanks, &linker.cShareBanks, &linker.cAccessBanks})
    for (Memory& region : *regions)
      if (region.getName() == name)
        return region;
  throw std::runtime_error("no region " + name);
}

FixedLocalTime::FixedLocalTime(std::time_t when) {
  const char* zone = std::getenv("TZ");
  cHadZone = zone != nullptr;
  // Copied before setenv, which may invalidate the pointer from getenv. cHadZone records whether
  // TZ was set at all, so the destructor can tell an unset variable from an empty one.
  cOldZone = cHadZone ? zone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  platform::setClockForTests(when);
}

// TZ belongs to the whole process, so it is put back or removed for the tests that follow, and
// tzset then makes the C library read it again.
FixedLocalTime::~FixedLocalTime() {
  platform::clearClockForTests();
  if (cHadZone)
    ::setenv("TZ", cOldZone.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

void LinkDirectory::write(const std::string& name, const std::string& bytes) const {
  writeFile(cDir.file(name), bytes);
}

void LinkDirectory::writeObject(const std::string& name, const CoffBuilder& object) const {
  write(name, object.build().bytes);
}

void LinkDirectory::makeLibrary(const std::string& name, const std::vector<std::string>& members) const {
  std::vector<std::string> arguments{"/q", "/c", name};
  arguments.insert(arguments.end(), members.begin(), members.end());
  // Runs inside the directory, so the library and its members can be given by bare file name.
  RunResult made = runProgram("vandry", arguments, cDir.path());
  ASSERT_EQ(made.status, 0) << "the library " << name << " could not be made: " << made.output;
}

// The exit status is not checked here, so tests can also examine links that are meant to fail.
RunResult LinkDirectory::link(const std::vector<std::string>& arguments) const {
  return runProgram("_ostrel", arguments, cDir.path());
}

RunResult LinkDirectory::linkAtFixedTime(const std::vector<std::string>& arguments) const {
  return runProgramAtFixedTime("_ostrel", arguments, cDir.path());
}

std::unique_ptr<Coff> LinkDirectory::readExecutable(const std::string& name) const {
  std::unique_ptr<Coff> coff(Coff::make(cDir.file(name)));
  EXPECT_NE(coff, nullptr) << name << " could not be read";
  if (coff) {
    EXPECT_TRUE(coff->verify()) << name << " fails the check of its cross-references";
  }
  return coff;
}

// Each word becomes two bytes: 0x1234 is stored as 34 12.
std::string programWords(const std::vector<uint16_t>& words) {
  std::string bytes;
  for (uint16_t word : words)
    bytes += CoffBuilder::u16(word);
  return bytes;
}

bool LinkDirectory::exists(const std::string& name) const { return platform::pathExists(cDir.file(name)); }

// The string is built with an explicit length, so zero bytes inside the section do not cut it
// short.
std::string sectionBytes(const Coff& coff, const std::string& section) {
  auto data = coff.cRawData.find(section);
  return data == coff.cRawData.end()
             ? std::string()
             : std::string(reinterpret_cast<const char*>(data->second.bytes()), data->second.size());
}

void expectConverters(const std::string& directory, const std::string& executable) {
  // The name is cut at its first dot: "prog.cof" leads to prog.cod and prog.hex, but "a.b.cof"
  // would lead to a.cod. The directory is put in front because these checks run in the test's own
  // working directory, not in the converters'.
  const std::string stem = directory + "/" + executable.substr(0, executable.find('.'));
  RunResult cod = runProgram("quelm", {"/q", executable}, directory);
  EXPECT_EQ(cod.status, 0) << cod.output;
  EXPECT_TRUE(platform::pathExists(stem + ".cod"));
  RunResult hex = runProgram("brask", {"/q", executable}, directory);
  EXPECT_EQ(hex.status, 0) << hex.output;
  EXPECT_TRUE(platform::pathExists(stem + ".hex"));
}
