// The call graph: one node per defined function, the direct calls, the
// interrupt edges, and the programs that the overlay scheme refuses.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LinkerFixture.h"

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

// Callees by name; a node without callees is left out.
Graph calleesByName(const Linker& linker) {
  std::map<uint32_t, std::string> names;
  for (const std::pair<const syment* const, uint32_t>& node : linker.cFuncNumber)
    names[node.second] = Coff::getName(*node.first, std::map<int, std::string>());
  Graph graph;
  for (uint32_t caller = 0; caller < linker.cCallGraph.size(); ++caller)
    for (uint32_t callee : linker.cCallGraph[caller])
      graph[names.at(caller)].insert(names.at(callee));
  return graph;
}

void addPrograms(Linker& linker, const std::vector<std::vector<TestFunction>>& inputs) {
  for (size_t i = 0; i < inputs.size(); ++i)
    addInput(linker, functionsObject(kCore16Code, inputs[i]), "in" + std::to_string(i) + ".o");
  bindExternals(linker);
}

struct GraphCase {
  std::string what;
  std::vector<TestFunction> functions;
  Graph expected;
};

TEST(CallGraph, DirectCallsAndInterruptEdges) {
  const std::vector<GraphCase> cases{
      {"chain", {{"main", {"f"}}, {"f", {"g"}}, {"g"}}, {{"main", {"f"}}, {"f", {"g"}}}},
      {"diamond, a repeated call once",
       {{"main", {"a", "b", "a"}}, {"a", {"c"}}, {"b", {"c"}}, {"c"}},
       {{"main", {"a", "b"}}, {"a", {"c"}}, {"b", {"c"}}}},
      {"a function calls itself", {{"main", {"main"}}}, {{"main", {"main"}}}},
      // Kind 1 interrupts what main reaches, not what it calls itself.
      {"kind 1",
       {{"main", {"f"}}, {"f", {"g"}}, {"g"}, {"R1", {"h"}, -1, 1}, {"h"}},
       {{"main", {"f", "R1"}}, {"f", {"g", "R1"}}, {"g", {"R1"}}, {"R1", {"h"}}}},
      // Kind 2 also interrupts every kind-1 routine and what it reaches.
      {"kind 1 and 2",
       {{"main", {"f"}}, {"f", {"g"}}, {"g"}, {"R1", {"h"}, -1, 1}, {"h"}, {"R2", {}, -1, 2}},
       {{"main", {"f", "R1", "R2"}},
        {"f", {"g", "R1", "R2"}},
        {"g", {"R1", "R2"}},
        {"R1", {"h", "R2"}},
        {"h", {"R2"}}}},
      {"two kind 1",
       {{"R1b", {}, -1, 1}, {"main", {"f"}}, {"f"}, {"R1a", {"x"}, -1, 1}, {"x"}},
       {{"main", {"f", "R1a", "R1b"}}, {"f", {"R1a", "R1b"}}, {"R1a", {"x"}}}},
      {"main calls the routine", {{"main", {"R1"}}, {"R1", {}, -1, 1}}, {{"main", {"R1"}}, {"R1", {"R1"}}}},
      {"a cycle gets the routine once",
       {{"main", {"f"}}, {"f", {"g"}}, {"g", {"f"}}, {"R1", {}, -1, 1}},
       {{"main", {"f", "R1"}}, {"f", {"g", "R1"}}, {"g", {"f", "R1"}}}},
      {"kind 3 is no routine", {{"main", {"f"}}, {"f"}, {"K3", {}, -1, 3}}, {{"main", {"f"}}}},
      // Without activation records main is not needed; kind 2 still follows kind 1.
      {"no main",
       {{"R1", {"h"}, -1, 1}, {"h"}, {"R2", {}, -1, 2}},
       {{"R1", {"h", "R2"}}, {"h", {"R2"}}}},
      {"a call through a pointer makes no edge", {{"main", {"*", "f"}}, {"f"}}, {{"main", {"f"}}}},
  };
  for (const GraphCase& c : cases) {
    Linker linker;
    addPrograms(linker, {c.functions});
    linker.buildCallGraph();
    EXPECT_EQ(calleesByName(linker), c.expected) << c.what;
    EXPECT_EQ(linker.cFuncs.size(), c.functions.size()) << c.what;
  }
}

TEST(CallGraph, CallsAcrossInputsMeetAtTheDefinition) {
  Linker linker;
  TestFunction localMain("main", {"f", "s"});
  TestFunction staticS("s", {"f"});
  staticS.storageClass = C_STAT;
  TestFunction otherS("s");
  otherS.storageClass = C_STAT;
  addPrograms(linker, {{localMain, staticS}, {{"f", {"s"}}, otherS}, {{"g", {"f"}}}});
  linker.buildCallGraph();
  // Two static functions named s are two nodes: main's s calls f, f's s calls nothing.
  ASSERT_EQ(linker.cFuncs.size(), 5u);
  const uint32_t mainS = 1, f = 2, otherSNumber = 3;
  EXPECT_EQ(linker.cFuncs[mainS]->cFuncName, "s");
  EXPECT_EQ(linker.cCallGraph[0], (std::vector<uint32_t>{mainS, f}));
  EXPECT_EQ(linker.cCallGraph[mainS], (std::vector<uint32_t>{f}));
  EXPECT_EQ(linker.cCallGraph[f], (std::vector<uint32_t>{otherSNumber}));
  EXPECT_EQ(linker.cCallGraph[4], (std::vector<uint32_t>{f}));
}

// Static functions named main in two inputs: the first in input order is the
// one that interrupts start from.
TEST(CallGraph, TheFirstMainIsTheOne) {
  Linker linker;
  TestFunction first("main", {"f"});
  first.storageClass = C_STAT;
  TestFunction second("main", {"g"});
  second.storageClass = C_STAT;
  addPrograms(linker, {{first, {"f"}}, {second, {"g"}, {"R1", {}, -1, 1}}});
  linker.buildCallGraph();
  EXPECT_EQ(linker.cCallGraph[0], (std::vector<uint32_t>{1, 4}));
  EXPECT_EQ(linker.cCallGraph[1], (std::vector<uint32_t>{4}));
  EXPECT_EQ(linker.cCallGraph[2], (std::vector<uint32_t>{3}));
  EXPECT_TRUE(linker.cCallGraph[3].empty());
}

// A function entry without an aux_fcn has no record and no calls: the entry
// after it is never read in its place, and a count that runs past the table
// reads nothing beyond it.
TEST(CallGraph, AFunctionWithoutAuxiliaryEntriesHasNoRecord) {
  CoffBuilder object = objectFor(kCore16Code);
  const int16_t text = static_cast<int16_t>(object.addSection(sectionOfSize(".text", STYP_TEXT, 2)));
  object.addSymbol({"bare", 0, text, 0x20, C_EXT});
  // Read as an aux_fcn, this entry's storage class and count would be a section number.
  object.addSymbol({"main", 0, text, 0x20, C_EXT, {CoffBuilder::function(0, 0, 0, 0, 0)}});
  const uint32_t last = object.addSymbol({"tail", 0, text, 0x20, C_EXT});
  CoffBuilder::Image image = object.build();
  image.bytes[image.symbolOffset(last) + 17] = 3; // three aux entries that the table does not hold
  Linker linker;
  std::unique_ptr<Coff> coff = readImage(image, "bare.o");
  ASSERT_TRUE(coff);
  linker.cCoff.push_back(coff.release());
  linker.buildCallGraph();
  linker.buildScnActivationRecordMap();
  ASSERT_EQ(linker.cFuncs.size(), 3u);
  for (const std::unique_ptr<Linker::Func>& func : linker.cFuncs)
    EXPECT_FALSE(func->cHasActRec) << func->cFuncName;
  EXPECT_TRUE(linker.cScnActRec.empty());
  EXPECT_TRUE(linker.cActRecFault.empty());
}

// The two programs that the overlay scheme refuses, and the same programs
// without activation records.
TEST(CallGraph, RefusesMissingMainAndPointerCallsWithRecords) {
  struct Case {
    std::vector<std::vector<TestFunction>> inputs;
    std::string message; // empty: accepted
  };
  const std::vector<Case> cases{
      {{{{"start", {}, 2}}}, "unable to resolve symbol 'main'"},
      {{{{"start", {}, -1}, {"R1", {}, -1, 1}}}, ""},
      // The pointer call and the record may lie in different inputs.
      {{{{"main", {"f"}, 2}}, {{"f", {"*"}}}},
       "higher order function calls not supported yet in the presence of the overlay storage class"},
      {{{{"main", {"f"}}}, {{"f", {"*"}}}}, ""},
  };
  for (const Case& c : cases) {
    Linker linker;
    addPrograms(linker, c.inputs);
    RunResult run = runInChild([&] { linker.buildCallGraph(); });
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output, "");
    } else {
      EXPECT_EQ(run.status, 255) << c.message;
      EXPECT_EQ(run.output.substr(0, run.output.find('\n')), "Error - " + c.message);
      EXPECT_NE(run.output.find("Errors    : "), std::string::npos);
    }
  }
}

} // namespace
