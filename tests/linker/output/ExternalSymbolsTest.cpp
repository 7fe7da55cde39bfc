// External definitions, the references bound to them, and the values the
// references receive once the sections are placed.
#include <cstring>
#include <gtest/gtest.h>

#include "LinkerFixture.h"

namespace {

using Symbols = std::vector<CoffBuilder::Symbol>;

// An external symbol placed by default in section 1, which is the ".code" that object() adds.
// Passing N_ABS instead makes an absolute external, and the cases below expect that not to count
// as a definition.
CoffBuilder::Symbol definition(const std::string& name, uint32_t value = 0, int16_t scnum = 1) {
  return {name, value, scnum, 0, C_EXT};
}
// N_UNDEF is what makes the entry a reference. The value is only what the object happens to carry,
// so tests give it odd numbers to see whether resolution replaces it.
CoffBuilder::Symbol reference(const std::string& name, uint32_t value = 0) { return {name, value, N_UNDEF, 0, C_EXT}; }
// Works on its own copy and returns it. It sends even a one-letter name through the string table,
// so that the same name stored in two ways can be compared.
CoffBuilder::Symbol inStringTable(CoffBuilder::Symbol symbol) {
  symbol.nameInStringTable = true;
  return symbol;
}

// One section ".code" of 8 bytes (4 Core14 locations) and the symbols given.
CoffBuilder object(const Symbols& symbols) {
  CoffBuilder builder;
  builder.optionalHeader.procType = kCore14Code;
  // The only section added, so it gets number 1, the number definition() uses by default.
  builder.addSection({".code", STYP_TEXT, std::string(8, '\0')});
  for (const CoffBuilder::Symbol& symbol : symbols)
    builder.addSymbol(symbol);
  return builder;
}

// Inputs a.o, b.o, ... with their names merged, as the link has them when
// the symbol steps begin.
void addInputs(Linker& linker, const std::vector<Symbols>& inputs) {
  // Counts up with each input, giving "a.o", "b.o" and so on. The expected messages name files
  // this way, so the order of the inputs in a case matters.
  char name = 'a';
  for (const Symbols& symbols : inputs)
    addInput(linker, object(symbols), std::string(1, name++) + ".o");
  linker.mergeStringTbls();
}

// One link: the symbols of each input, whether a stack is declared, and the exact message expected
// from the first step that fails.
struct SymbolCase {
  const char* what;
  std::vector<Symbols> inputs;
  bool stack;
  std::string message; // empty: both steps succeed
};

// Definitions of all inputs are gathered before any reference is bound, and each step stops at its
// first error. In the case with "b" and "a" defined twice, a.o gives b then a, and b.o gives a
// then b. The first repeat met while walking b.o is "a", so that is the name reported, although
// "b" was defined first.
TEST(ExternalSymbols, DefinitionsAndReferencesAreCheckedInInputOrder) {
  const std::vector<SymbolCase> cases = {
      {"one definition per name", {{definition("x")}, {definition("y"), reference("x")}}, false, ""},
      {"x in two inputs", {{definition("x")}, {definition("x")}}, false, "symbol 'x' has multiple definitions."},
      {"x twice in one input", {{definition("x"), definition("x")}}, false, "symbol 'x' has multiple definitions."},
      {"inline and long name",
       {{definition("x")}, {inStringTable(definition("x"))}},
       false,
       "symbol 'x' has multiple definitions."},
      {"static x twice", {{{"x", 0, 1, 0, C_STAT}}, {{"x", 0, 1, 0, C_STAT}}}, false, ""},
      {"an input defines _cinit", {{definition("_cinit")}}, false, "symbol '_cinit' has multiple definitions."},
      {"_stack with a stack", {{definition("_stack")}}, true, "symbol '_stack' has multiple definitions."},
      {"_stksize with a stack", {{definition("_stksize")}}, true, "symbol '_stksize' has multiple definitions."},
      {"_stack without a stack", {{definition("_stack")}, {reference("_stack")}}, false, ""},
      {"the first of two names defined twice",
       {{definition("b"), definition("a")}, {definition("a"), definition("b")}},
       false,
       "symbol 'a' has multiple definitions."},
      {"a reference without definition",
       {{definition("x")}, {reference("y")}},
       false,
       "could not find definition of symbol 'y' in file 'b.o'."},
      {"the first of several undefined",
       {{reference("p"), reference("q")}, {reference("a")}},
       false,
       "could not find definition of symbol 'p' in file 'a.o'."},
      {"names differ by case",
       {{definition("foo")}, {reference("Foo")}},
       false,
       "could not find definition of symbol 'Foo' in file 'b.o'."},
      {"an absolute external is no definition",
       {{definition("x", 5, N_ABS)}, {reference("x")}},
       false,
       "could not find definition of symbol 'x' in file 'b.o'."},
      {"_stack without a stack or definition",
       {{reference("_stack")}},
       false,
       "could not find definition of symbol '_stack' in file 'a.o'."},
      {"the built-ins", {{reference("_cinit"), reference("_stack"), reference("_stksize")}}, true, ""},
      {"a section reference needs no definition", {{reference(".nowhere")}}, false, ""},
  };
  for (const SymbolCase& c : cases) {
    // A new linker for each case, because the symbol maps and the built-in symbols are its members
    // and would carry over.
    Linker linker;
    linker.cStackDescSet = c.stack;
    addInputs(linker, c.inputs);
    // A marker text, to show that steps which succeed leave the message alone.
    std::string err = "unchanged";
    // The && matters: references are bound only when the definitions were accepted, so a duplicate
    // is reported before an undefined name.
    bool bound = linker.buildExtSymDef(err) && linker.buildExtRefDef(err);
    EXPECT_EQ(bound, c.message.empty()) << c.what;
    EXPECT_EQ(err, c.message.empty() ? "unchanged" : c.message) << c.what;
  }
}

TEST(ExternalSymbols, ReferencesPointAtTheirDefinitions) {
  Linker linker;
  linker.cStackDescSet = true;
  addInputs(linker, {{definition("a_long_function"), reference("_cinit")},
                     {reference("a_long_function"), reference("_stksize"), reference(".code")}});
  std::string err;
  ASSERT_TRUE(linker.buildExtSymDef(err) && linker.buildExtRefDef(err)) << err;

  // The maps hold pointers into these tables, so the tables must not grow or move once the steps
  // have run.
  std::vector<syment>& a = linker.cCoff[0]->cSymTbl;
  std::vector<syment>& b = linker.cCoff[1]->cSymTbl;
  // Compared by address, not by name. The third symbol of b.o, ".code", is absent because a
  // section reference is bound to no definition.
  EXPECT_EQ(linker.cExtRefDef,
            (std::map<syment*, syment*>{{&a[1], &linker.cCinitSym}, {&b[0], &a[0]}, {&b[1], &linker.cStksizeSym}}));
  // "_stack" is entered although nothing refers to it. The 15-character name is the key in full,
  // not cut to the eight bytes of the inline field.
  EXPECT_EQ(linker.cExtSymDef, (std::map<std::string, syment*>{{"_cinit", &linker.cCinitSym},
                                                               {"_stack", &linker.cStackSym},
                                                               {"_stksize", &linker.cStksizeSym},
                                                               {"a_long_function", &a[0]}}));
}

// The linker's own symbols: names inline ("_stksize" fills all eight bytes),
// undefined external entries without aux entries.
TEST(ExternalSymbols, BuiltInSymbolsAreUndefinedExternals) {
  Linker linker;
  linker.cStackDescSet = true;
  // Fills the symbol with ones beforehand, so that a field the step fails to write shows up below
  // as -1 instead of passing by chance as zero.
  std::memset(&linker.cStksizeSym, 0xFF, sizeof(syment));
  std::string err;
  ASSERT_TRUE(linker.buildExtSymDef(err));
  // The explicit length 8 keeps the two padding zeros; without it the string would end at the
  // first of them, after six characters.
  const std::pair<const syment*, std::string> expected[] = {{&linker.cCinitSym, std::string("_cinit\0\0", 8)},
                                                            {&linker.cStackSym, std::string("_stack\0\0", 8)},
                                                            {&linker.cStksizeSym, "_stksize"}};
  for (const auto& builtIn : expected) {
    const syment& sym = *builtIn.first;
    // Reads exactly eight bytes, since "_stksize" leaves no room for a terminating zero.
    EXPECT_EQ(std::string(sym._n_name, 8), builtIn.second);
    EXPECT_EQ(int16_t(sym.n_scnum), N_UNDEF);
    EXPECT_EQ(uint16_t(sym.n_type), T_NULL);
    EXPECT_EQ(int8_t(sym.n_sclass), C_EXT);
    EXPECT_EQ(int8_t(sym.n_numaux), 0);
  }
}

// A Core14 link with ".code" placed at 0x200: a.o's 8 bytes are 4 locations
// at 0x200, b.o's part follows at 0x204; "_cinit" lies at 0x7F0.
struct PlacedLink {
  // Runs the steps up to relocation in the order they depend on each other. It does not call
  // buildExtRefDef, so a reference that nothing defines gets as far as resolveExternals.
  // Assertions that return early cannot be used in a constructor, so a failure here is recorded
  // and the test goes on.
  explicit PlacedLink(const std::vector<Symbols>& inputs) {
    linker.cCodePage.push_back(codePage("page", 0x200, 0x7FF));
    addInputs(linker, inputs);
    std::string err;
    EXPECT_TRUE(linker.verifyProcessor(err) && linker.buildSectionAttribs(err) && linker.buildExtSymDef(err)) << err;
    placeSection(linker, linker.cCodePage.front(), ".code");
    // Set by hand because nothing here places "_cinit", and only after buildExtSymDef, which fills
    // in the built-in symbols.
    linker.cCinitSym.n_value = 0x7F0;
    // Needs the section placed first. References still hold their object's value after this;
    // resolveExternals is what changes them.
    EXPECT_TRUE(linker.relocateSymbols(err)) << err;
  }
  uint32_t value(int input, int index) const { return linker.cCoff[input]->cSymTbl[index].n_value; }

  Linker linker;
};

TEST(Resolution, ReferencesTakeTheValueOfTheirDefinitionOrSection) {
  PlacedLink link({{definition("func", 0x2), reference("other", 0x1234)},
                   {definition("other", 0x1), reference("func", 0x55), reference("_cinit"), reference("..code", 0x9)},
                   {reference("func")}});
  std::string err = "unchanged";
  ASSERT_TRUE(link.linker.resolveExternals(err));
  EXPECT_EQ(err, "unchanged");
  // Start of a.o's part plus the symbol's own offset: 0x200 + 0x2.
  EXPECT_EQ(link.value(0, 0), 0x202u);
  // Defined in a later input: b.o's part starts at 0x204, and 0x204 + 0x1 is 0x205. The 0x1234 the
  // reference carried is gone.
  EXPECT_EQ(link.value(0, 1), 0x205u);
  // The old value is replaced, not added; adding 0x55 would give 0x257.
  EXPECT_EQ(link.value(1, 1), 0x202u);
  EXPECT_EQ(link.value(1, 2), 0x7F0u);
  // "." and the section's name: the start of the whole section, not of b.o's part of it.
  EXPECT_EQ(link.value(1, 3), 0x200u);
  EXPECT_EQ(link.value(2, 0), 0x202u);
}

// A leading full stop marks a section reference, and the rest is the section's name, which may be
// empty. Other names are looked up as symbols, and the two kinds fail with different messages.
TEST(Resolution, AReferenceThatNamesNothingEndsTheStep) {
  const std::pair<Symbols, std::string> cases[] = {
      {{reference(".nosuch")}, "could not resolve section reference 'nosuch' in file 'a.o'."},
      {{reference(".")}, "could not resolve section reference '' in file 'a.o'."},
      // The full stop goes: ".code" names a section "code", which the link lacks.
      {{reference(".code")}, "could not resolve section reference 'code' in file 'a.o'."},
      {{reference("missing", 7), reference(".nosuch", 8)}, "could not resolve symbol 'missing' in file 'a.o'."},
  };
  for (const auto& c : cases) {
    PlacedLink link({c.first});
    std::string err;
    EXPECT_FALSE(link.linker.resolveExternals(err));
    EXPECT_EQ(err, c.second);
    // What comes after the first failure keeps its object's value.
    if (c.first.size() > 1) {
      // The second symbol would fail too, so its untouched 8 shows that the step stopped at
      // "missing".
      EXPECT_EQ(link.value(0, 1), 8u);
    }
  }
}

// A reference that an imported library member resolves: the member is an
// input after the objects, under its member name.
TEST(ExternalSymbols, ALibraryMemberDefinesWhatAnObjectLacks) {
  Linker linker;
  addInput(linker, object({reference("from_library")}), "main.o");
  Archive* library = new Archive();
  library->cFileName = "util.lib";
  library->cMemberList.push_back(readImage(object({definition("from_library", 3)}).build(), "util.o").release());
  library->cMemberList.push_back(readImage(object({definition("unused")}).build(), "other.o").release());
  // Called once both members are in the list, so that their symbols are there to be found.
  ASSERT_TRUE(library->makeSymbols());
  linker.cArchives.push_back(library);
  std::string err;
  ASSERT_TRUE(linker.importLibraryMembers(err)) << err;
  // main.o and util.o only: other.o defines nothing that is asked for and stays out.
  ASSERT_EQ(linker.cCoff.size(), 2u);
  EXPECT_EQ(linker.cCoff[1]->cFileName, "util.o");

  // Done after the import, so that the member's names are merged too. This is why the test does
  // not use addInputs, which merges at once.
  linker.mergeStringTbls();
  ASSERT_TRUE(linker.buildExtSymDef(err) && linker.buildExtRefDef(err)) << err;
  EXPECT_EQ(linker.cExtRefDef.at(&linker.cCoff[0]->cSymTbl[0]), &linker.cCoff[1]->cSymTbl[0]);
}

// Through the program: the steps before these are built, so a link that
// fails here shows the message and the exit status it ends with. Objects
// are found in the working directory, and named so.
TEST(ExternalSymbols, TheLinkerReportsWhatItCannotBind) {
  // Each case must have exactly two inputs, since the loop writes the first as a.o and the second
  // as b.o.
  const std::pair<std::vector<Symbols>, std::string> cases[] = {
      {{{definition("twice")}, {definition("twice")}}, "Error - symbol 'twice' has multiple definitions.\n"},
      {{{definition("main")}, {reference("absent")}},
       "Error - could not find definition of symbol 'absent' in file './b.o'.\n"},
  };
  for (const auto& c : cases) {
    LinkDirectory dir;
    dir.writeObject("a.o", object(c.first[0]));
    dir.writeObject("b.o", object(c.first[1]));
    dir.write("link.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\n");
    RunResult result = dir.link({"a.o", "b.o", "link.lkr", "/m", "link.map"});
    EXPECT_EQ(result.status, 1);
    // The error count must follow the message directly, so no second error may be reported in
    // between.
    EXPECT_NE(result.output.find(c.second + "Errors    : 1\n"), std::string::npos) << result.output;
    // No output name is given, so this is the file a successful link would have left.
    EXPECT_FALSE(dir.exists("a.out"));
  }
}

} // namespace
