// The interference graph, the map from activation-record sections to their
// functions, and the overlaid placement of the records.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

void addPrograms(Linker& linker, const std::vector<std::vector<TestFunction>>& inputs) {
  for (size_t i = 0; i < inputs.size(); ++i)
    addInput(linker, functionsObject(kCore16Code, inputs[i]), "in" + std::to_string(i) + ".o");
  bindExternals(linker);
}

void buildGraphs(Linker& linker) {
  linker.buildCallGraph();
  linker.buildInterferenceGraph();
  linker.buildScnActivationRecordMap();
}

const syment* entryOf(const Linker& linker, const std::string& record) { return linker.cScnActRec.at(record); }

TEST(InterferenceGraph, RecursionThroughAFunctionWithARecordEndsTheLink) {
  struct Case {
    std::string what;
    std::vector<TestFunction> functions;
    std::string named; // empty: accepted
  };
  const std::vector<Case> cases{
      {"self call", {{"main", {"f"}}, {"f", {"f"}, 2}}, "f"},
      {"a cycle without records", {{"main", {"f"}, 2}, {"f", {"g"}}, {"g", {"f"}}}, ""},
      {"a record above a cycle", {{"main", {"f"}}, {"f", {"g"}, 2}, {"g", {"g"}}}, ""},
      {"only g has a record", {{"main", {"f"}}, {"f", {"g"}}, {"g", {"f"}, 2}}, "g"},
      {"both have records, f first", {{"main", {"f"}}, {"f", {"g"}, 2}, {"g", {"f"}, 2}}, "f"},
      {"both have records, g first", {{"main", {"f"}}, {"g", {"f"}, 2}, {"f", {"g"}, 2}}, "g"},
      // The interrupt edges close cycles: main reaches R1, which main's callees now call.
      {"main calls the routine", {{"main", {"R1"}}, {"R1", {}, 2, 1}}, "R1"},
      {"a routine calls what it interrupts", {{"main", {"f"}}, {"f", {}, 2}, {"R1", {"f"}, -1, 1}}, "f"},
  };
  for (const Case& c : cases) {
    Linker linker;
    addPrograms(linker, {c.functions});
    linker.buildCallGraph();
    RunResult run = runInChild([&] { linker.buildInterferenceGraph(); });
    if (c.named.empty()) {
      EXPECT_EQ(run.status, 0) << c.what;
      EXPECT_EQ(run.output, "") << c.what;
    } else {
      EXPECT_EQ(run.status, 255) << c.what;
      EXPECT_EQ(run.output.substr(0, run.output.find('\n')),
                "Error - Recursion not supported for functions with locals of \"overlay\" storage class: " + c.named)
          << c.what;
    }
  }
}

TEST(InterferenceGraph, OwnersReachWhatTheyCallDirectlyOrNot) {
  Linker linker;
  addPrograms(linker, {{{"main", {"f", "k"}}, {"f", {"g"}, 1}, {"g", {"h"}}, {"h", {}, 1}, {"k", {}, 1}}});
  ASSERT_TRUE(mergeInputs(linker));
  buildGraphs(linker);
  const syment* f = entryOf(linker, "f_ar");
  const syment* h = entryOf(linker, "h_ar");
  const syment* k = entryOf(linker, "k_ar");
  const Linker::InterferenceGraph& graph = linker.cInterferenceGraph;
  EXPECT_TRUE(graph.reaches(f, h)); // through g, which owns no record
  EXPECT_FALSE(graph.reaches(h, f));
  EXPECT_TRUE(graph.interfere(h, f));
  EXPECT_FALSE(graph.interfere(f, k));
  EXPECT_FALSE(graph.reaches(f, f));
  // The function records live until the interference step.
  EXPECT_TRUE(linker.cFuncs.empty());
}

TEST(ActivationRecordMap, TheLastFunctionThatNamesARecordOwnsIt) {
  Linker linker;
  TestFunction local("helper", {}, 2);
  local.storageClass = C_STAT;
  addPrograms(linker, {{{"main", {}, 2}}, {{"other", {}, 4}, local}});
  // A third input whose main names a section "main_ar" of its own.
  addInput(linker, functionsObject(kCore16Code, {{"main", {}, 3}}), "late.o");
  ASSERT_TRUE(mergeInputs(linker));
  linker.buildScnActivationRecordMap();
  ASSERT_EQ(linker.cScnActRec.size(), 3u);
  EXPECT_EQ(linker.cScnActRec.at("main_ar"), &linker.cCoff[2]->cSymTbl[0]);
  EXPECT_EQ(linker.cScnActRec.at("helper_ar"), &linker.cCoff[1]->cSymTbl[2]);
}

// An input that names its records wrongly ends the link before anything is placed.
TEST(ActivationRecordMap, RecordsNamedWronglyAreErrors) {
  struct Case {
    int16_t actscnum;   // the number main's aux_fcn names
    bool strayRecord;   // a record section that no function names
    std::string message;
  };
  const std::vector<Case> cases{
      {9, false, "function 'main' of file 'odd.o' names section number 9 for its activation record, which the file "
                 "does not have."},
      {-1, false, "function 'main' of file 'odd.o' names section number -1 for its activation record, which the "
                  "file does not have."},
      {1, false, "function 'main' of file 'odd.o' names section '.text' for its activation record, which is no "
                 "activation-record section."},
      {2, true, "activation-record section 'stray' of file 'odd.o' belongs to no function."},
  };
  for (const Case& c : cases) {
    Linker linker;
    addPageAndBank(linker);
    CoffBuilder object = objectFor(kCore16Code);
    object.addSection(sectionOfSize(".text", STYP_TEXT, 2));
    object.addSection(sectionOfSize("frame", STYP_ACTREC, 2));
    if (c.strayRecord)
      object.addSection(sectionOfSize("stray", STYP_ACTREC, 2));
    object.addSymbol({"main", 0, 1, 0x20, C_EXT, {CoffBuilder::function(0, 0, 0, 0, c.actscnum)}});
    addInput(linker, object, "odd.o");
    ASSERT_TRUE(mergeInputs(linker));
    buildGraphs(linker);
    std::string err;
    EXPECT_FALSE(linker.mapSections(err));
    EXPECT_EQ(err, c.message);
    EXPECT_TRUE(linker.cScnMem.empty());
  }
}

struct PlacementCase {
  std::string what;
  std::vector<TestFunction> functions;
  std::vector<Memory> banks;
  std::map<std::string, std::pair<std::string, uint32_t>> expected; // record: bank, start
  std::string message;
};

TEST(ActivationRecords, RecordsShareBytesUnlessTheirFunctionsInterfere) {
  const std::vector<PlacementCase> cases{
      {"no interference: one offset",
       {{"main", {"a", "b"}}, {"a", {}, 2}, {"b", {}, 3}},
       {dataBank("bank", 0x20, 0x2F)},
       {{"a_ar", {"bank", 0x20}}, {"b_ar", {"bank", 0x20}}},
       ""},
      {"a call chain lies end to end, greatest name first",
       {{"main", {"f"}}, {"f", {"g"}, 1}, {"g", {"h"}, 2}, {"h", {}, 3}},
       {dataBank("bank", 0x20, 0x2F)},
       {{"h_ar", {"bank", 0x20}}, {"g_ar", {"bank", 0x23}}, {"f_ar", {"bank", 0x25}}},
       ""},
      // z, then y (interferes with z), then x (interferes with y only): x
      // must not lie over y, although it could lie over z.
      {"z y x",
       {{"main", {"z", "x"}}, {"z", {"y"}, 1}, {"y", {}, 1}, {"x", {"y"}, 4}},
       {dataBank("bank", 0x20, 0x2F)},
       {{"z_ar", {"bank", 0x20}}, {"y_ar", {"bank", 0x21}}, {"x_ar", {"bank", 0x22}}},
       ""},
      {"a record of size 0 moves nothing",
       {{"main", {"f"}}, {"f", {"g"}, 0}, {"g", {}, 2}},
       {dataBank("bank", 0x20, 0x2F)},
       {{"g_ar", {"bank", 0x20}}, {"f_ar", {"bank", 0x20}}},
       ""},
      // The last bank in command-file order first; a full bank leaves the candidates.
      {"bundles across two banks",
       {{"main", {"a"}}, {"a", {"b"}, 2}, {"b", {"c"}, 2}, {"c", {}, 2}},
       {dataBank("bank0", 0x20, 0x23), dataBank("bank1", 0x40, 0x41)},
       {{"c_ar", {"bank1", 0x40}}, {"b_ar", {"bank0", 0x20}}, {"a_ar", {"bank0", 0x22}}},
       ""},
      {"a protected bank takes no record",
       {{"main", {}, 2}},
       {dataBank("bank0", 0x20, 0x23), dataBank("guarded", 0x40, 0x4F, true)},
       {{"main_ar", {"bank0", 0x20}}},
       ""},
      // Too large for an empty bundle: no other bank is tried.
      {"a record larger than the room",
       {{"main", {}, 5}},
       {dataBank("bank0", 0x20, 0x27), dataBank("bank1", 0x40, 0x43)},
       {},
       "section 'main_ar' can not fit the section. Section 'main_ar' length=0x00000005"},
      // The bundle of c is complete; b does not fit the one free byte left.
      {"the region of a completed bundle is offered again",
       {{"main", {"a"}}, {"a", {"b"}, 2}, {"b", {"c"}, 2}, {"c", {}, 2}},
       {dataBank("bank0", 0x20, 0x2F), dataBank("bank1", 0x40, 0x42)},
       {{"c_ar", {"bank1", 0x40}}},
       "section 'b_ar' can not fit the section. Section 'b_ar' length=0x00000002"},
      {"no bank: the smallest name fails",
       {{"main", {}, 1}, {"isr", {}, 1, 3}},
       {dataBank("guarded", 0x40, 0x4F, true)},
       {},
       "section 'isr_ar' can not fit the section. Section 'isr_ar' length=0x00000001"},
  };
  for (const PlacementCase& c : cases) {
    Linker linker;
    linker.cCodePage = {codePage("page", 0x000, 0x0FF)};
    linker.cDataBanks.assign(c.banks.begin(), c.banks.end());
    addPrograms(linker, {c.functions});
    ASSERT_TRUE(mergeInputs(linker));
    buildGraphs(linker);
    std::string err;
    EXPECT_EQ(linker.mapSections(err), c.message.empty()) << c.what;
    EXPECT_EQ(err, c.message) << c.what;
    for (const auto& record : c.expected) {
      ASSERT_EQ(linker.cScnMem.count(record.first), 1u) << c.what << ": " << record.first;
      const Memory& bank = *linker.cScnMem.at(record.first);
      EXPECT_EQ(bank.getName(), record.second.first) << c.what << ": " << record.first;
      EXPECT_EQ(bank.getAllocatedStart(record.first), record.second.second) << c.what << ": " << record.first;
    }
  }
}

// Two bundles in one bank are two ranges: the first takes the best-fitting
// hole for its length, the second is built in the hole then largest. Each
// record's part is loaded at its own start.
TEST(ActivationRecords, TwoBundlesInOneBank) {
  Linker linker;
  linker.cCodePage = {codePage("page", 0x000, 0x0FF)};
  linker.cDataBanks = {dataBank("bank", 0x20, 0x2F)};
  addPrograms(linker, {{{"main", {"b"}}, {"b", {"c"}, 4}, {"c", {}, 6}}});
  CoffBuilder fixed = objectFor(kCore16Code);
  fixed.addSection(sectionOfSize("fixed", STYP_BSS | STYP_ABSOLUTE, 4, 0x24)); // holes of 4 and 8 bytes
  addInput(linker, fixed, "fixed.o");
  ASSERT_TRUE(mergeInputs(linker));
  buildGraphs(linker);
  std::string err;
  ASSERT_TRUE(linker.mapSections(err)) << err;
  ASSERT_TRUE(linker.loadSections(err)) << err;
  const Memory& bank = *linker.cScnMem.at("c_ar");
  EXPECT_EQ(bank.getAllocatedStart("c_ar"), 0x28u);
  EXPECT_EQ(bank.getAllocatedStart("b_ar"), 0x20u);
  EXPECT_EQ(bank.getAllocatedSize("c_ar"), 6u);
  EXPECT_EQ(bank.getLoadedStart(0, "b_ar"), 0x20u);
  EXPECT_EQ(bank.getLoadedStart(0, "c_ar"), 0x28u);
}

} // namespace
