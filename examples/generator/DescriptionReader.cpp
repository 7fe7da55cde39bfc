/*
 * Turns the text of an object description into a Description, statement by statement, and throws a
 * DescriptionError at the first thing it refuses, so a caller gets a whole description or none.
 * The first word of each line picks a handler, which checks its arguments and adds to the
 * description being built. Order matters: the processor comes before the first section, and code,
 * data and symbols go to the section opened last. Names in calls, frames and relocations may be
 * used before they are defined, so they are looked up only after the last line, when function
 * sizes are worked out too.
 */
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "ObjectDescription.h"
#include "Processor.h"
#include "StringHelpers.h"

namespace objgen {

namespace {

// The relocation types by the names a description gives them, without the
// RELOCT_ prefix.
const std::map<std::string, uint16_t> kRelocationTypes = {
    {"CALL", RELOCT_CALL},
    {"GOTO", RELOCT_GOTO},
    {"HIGH", RELOCT_HIGH},
    {"LOW", RELOCT_LOW},
    {"P", RELOCT_P},
    {"BANKSEL", RELOCT_BANKSEL},
    {"PAGESEL", RELOCT_PAGESEL},
    {"ALL", RELOCT_ALL},
    {"IBANKSEL", RELOCT_IBANKSEL},
    {"F", RELOCT_F},
    {"TRIS", RELOCT_TRIS},
    {"MOVLR", RELOCT_MOVLR},
    {"MOVLB", RELOCT_MOVLB},
    {"CALL2", RELOCT_CALL2},
    {"FF1", RELOCT_FF1},
    {"FF2", RELOCT_FF2},
    {"LFSR1", RELOCT_LFSR1},
    {"LFSR2", RELOCT_LFSR2},
    {"BRA", RELOCT_BRA},
    {"CONDBRA", RELOCT_CONDBRA},
    {"UPPER", RELOCT_UPPER},
    {"ACCESS", RELOCT_ACCESS},
    {"PAGESEL_WREG", RELOCT_PAGESEL_WREG},
    {"PAGESEL_BITS", RELOCT_PAGESEL_BITS},
    {"SCNSZ_LOW", RELOCT_SCNSZ_LOW},
    {"SCNSZ_HIGH", RELOCT_SCNSZ_HIGH},
    {"SCNSZ_UPPER", RELOCT_SCNSZ_UPPER},
    {"SCNEND_LOW", RELOCT_SCNEND_LOW},
    {"SCNEND_HIGH", RELOCT_SCNEND_HIGH},
    {"SCNEND_UPPER", RELOCT_SCNEND_UPPER},
    {"SCNEND_LFSR1", RELOCT_SCNEND_LFSR1},
    {"SCNEND_LFSR2", RELOCT_SCNEND_LFSR2},
};

// The types that the linker patches for each core; any other would make the
// link fail with "unsupported relocation type.", so a description may not
// carry it.
bool isPatchedBy(InstSet set, uint16_t type) {
  // The ranges are numeric values of the RELOCT_ constants, so a gap is a refused type: 5 is taken
  // for Core16 but not for the other three sets. A constant that is renumbered or added has to be
  // matched here as well as in the name table.
  switch (set) {
  case Core14:
    return (type >= 1 && type <= 4) || (type >= 6 && type <= 10) || type == 23 || type == 24;
  case Core12:
    return (type >= 1 && type <= 4) || (type >= 6 && type <= 11) || type == 24;
  case Core16:
    return (type >= 1 && type <= 10) || type == 12 || type == 13 || type == 23;
  case Core16E:
    return (type >= 1 && type <= 4) || type == 6 || (type >= 8 && type <= 10) || (type >= 13 && type <= 22) ||
           (type >= 25 && type <= 32);
  }
  return false;
}

const char* coreName(InstSet set) {
  switch (set) {
  case Core14:
    return "Core14";
  case Core12:
    return "Core12";
  case Core16:
    return "Core16";
  case Core16E:
    return "Core16E";
  }
  // The result goes only into error messages, so a set outside the four cases still gives a
  // printable text.
  return "?";
}

// Bits of an instruction word; program memory of Core16E holds bytes, but
// its instructions are 16-bit words like those of Core16.
unsigned instructionWidth(InstSet set) {
  switch (set) {
  case Core12:
    return 12;
  case Core14:
    return 14;
  default:
    return 16;
  }
}

// The third word of a 'section' line. The messages in readSection spell these kinds out by hand
// and have to follow a change here.
const std::map<std::string, Coff::ScnType> kSectionKinds = {
    {"code", Coff::code}, {"idata", Coff::idata}, {"udata", Coff::udata},
    {"romdata", Coff::romdata}, {"actrec", Coff::actrec},
};

// Bigger sections are a slip of the pen, not an example.
const uint32_t kLargestSection = 0x1000000;
// n_numaux is a signed byte: the aux_fcn entry and at most 126 call entries.
const std::size_t kMostCallEntries = 126;
// A symbol names its section in the signed 16 bits of n_scnum.
const std::size_t kMostSections = 0x7FFF;
// The COD converter refuses longer source names.
const std::size_t kLongestSourceName = 62;

bool isHexDigits(const std::string& digits) {
  if (digits.empty())
    return false;
  // The cast is needed because isxdigit is undefined for a negative char other than EOF, which a
  // byte from 0x80 up can be.
  for (char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

// Hexadecimal with or without "0x": 2A, 0x2A. False when not so written or
// above the largest value.
bool readHex(const std::string& token, uint32_t largest, uint32_t& value) {
  std::string digits = token;
  // The prefix is dropped only when something follows it: a bare "0x" keeps its x and then fails
  // the digit test.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits = digits.substr(2);
  // Eight digits are the most that 32 bits hold, so the conversion below loses nothing. Leading
  // zeros count too: 000000001 is refused.
  if (!isHexDigits(digits) || digits.size() > 8)
    return false;
  // The value is stored before it is compared, so on false the caller may find a number above the
  // limit in it.
  value = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
  return value <= largest;
}

// Decimal, or hexadecimal after "0x".
bool readNumber(const std::string& token, uint32_t& value) {
  if (!isWholeNumber(token))
    return false;
  value = str2ul(token);
  return true;
}

// Only the first character decides, so "2nd" and "-x" count as numbers and cannot be names. This
// lets readRelocation tell an optional addend from the relocation type that may follow it, since
// no type name starts with a digit or a sign.
bool looksLikeNumber(const std::string& token) {
  return !token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '+' || token[0] == '-');
}

// Names and the source name go into the string table, where a NUL would end
// them early; no control character is taken.
bool isPlainText(const std::string& text) {
  // Without the cast a byte from 0x80 up could be negative, compare below 0x20 and be refused;
  // with it, names outside ASCII pass.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      return false;
  return true;
}

// A symbol or section name: anything but a number.
bool isName(const std::string& token) { return !token.empty() && !looksLikeNumber(token); }

std::vector<std::string> tokensOf(std::string text) {
  // A '#' starts a comment even inside a word, so "a#b" is read as "a" and no name can hold one.
  // There is no quoting either: a name cannot contain blanks.
  std::size_t comment = text.find('#');
  if (comment != std::string::npos)
    text.erase(comment);
  std::istringstream words(text);
  std::vector<std::string> tokens;
  std::string token;
  // Extraction skips all white space, so the carriage return of a CR LF line ending does not stick
  // to the last word.
  while (words >> token)
    tokens.push_back(token);
  return tokens;
}

// Reads one text and is then used up, as nothing resets its state. The two index maps hold
// positions in the vectors of cDescription; these stay valid because sections and symbols are only
// ever added at the end.
class Reader {
public:
  explicit Reader(const std::string& fileName) { cDescription.fileName = fileName; }

  Description read(std::istream& text) {
    std::string line;
    while (std::getline(text, line)) {
      // Counted before blank and comment lines are skipped, so that a message names the line as an
      // editor shows it.
      ++cLine;
      std::vector<std::string> tokens = tokensOf(line);
      if (!tokens.empty())
        readStatement(tokens);
    }
    // Runs for an empty text too, which is refused here for its missing 'processor' line.
    finish();
    return cDescription;
  }

private:
  // Throws, with a message of the form "name:12: text". Because it never returns, the handlers
  // carry on after a check as if its condition held, without an else.
  [[noreturn]] void failAt(int line, const std::string& message) const {
    throw DescriptionError(cDescription.fileName + ":" + std::to_string(line) + ": " + message);
  }
  [[noreturn]] void fail(const std::string& message) const { failAt(cLine, message); }
  [[noreturn]] void failWhole(const std::string& message) const {
    throw DescriptionError(cDescription.fileName + ": " + message);
  }

  void readStatement(const std::vector<std::string>& tokens) {
    // read() passes no empty list, so the first word exists. Handlers get the whole list, and
    // their arguments start at position 1.
    const std::string& keyword = tokens[0];
    if (keyword == "processor")
      readProcessor(tokens);
    else if (keyword == "source")
      readSource(tokens);
    else if (keyword == "section")
      readSection(tokens);
    else if (keyword == "function")
      readFunction(tokens);
    else if (keyword == "label")
      readLabel(tokens);
    else if (keyword == "extern")
      readExtern(tokens);
    else if (keyword == "word")
      readWord(tokens);
    else if (keyword == "data")
      readData(tokens);
    else if (keyword == "space")
      readSpace(tokens);
    else
      fail("unknown statement '" + keyword + "'");
  }

  void readProcessor(const std::vector<std::string>& tokens) {
    if (tokens.size() != 2)
      fail("'processor' takes one model name or processor code");
    // Zero stands for "no processor yet"; readSection and finish() rely on the same mark.
    if (cDescription.processor != 0)
      fail("a second 'processor' line");
    ProcType type = 0;
    uint32_t code = 0;
    // A model name is tried before a number. The control character test comes first because
    // c_str() would end at a NUL, and only the part before it would be compared.
    if (isPlainText(tokens[1]) && convertPcdProcName(tokens[1].c_str(), &type)) {
      cDescription.processor = type;
    } else if (readNumber(tokens[1], code) && code <= 0xFFFF &&
               isPcdProcTypeSupported(static_cast<PcdProcType>(code))) {
      cDescription.processor = convertPcdProcType(static_cast<PcdProcType>(code));
    } else {
      fail("unknown processor '" + tokens[1] + "'");
    }
    // Relocation types, word width and opcodes are all checked against this set.
    cSet = getInstSet(cDescription.processor);
  }

  void readSource(const std::vector<std::string>& tokens) {
    if (tokens.size() != 2)
      fail("'source' takes one file name");
    // A word from tokensOf is never empty, so an empty source means that no such line was read.
    if (!cDescription.source.empty())
      fail("a second 'source' line");
    if (!isPlainText(tokens[1]))
      fail("the source name holds a control character");
    if (tokens[1].size() > kLongestSourceName)
      fail("the source name is longer than " + std::to_string(kLongestSourceName) + " characters");
    cDescription.source = tokens[1];
  }

  void readSection(const std::vector<std::string>& tokens) {
    // The words of a section are checked against the processor's instruction set, which must
    // therefore be known by now.
    if (cDescription.processor == 0)
      fail("the 'processor' line must come before the first section");
    if (tokens.size() < 3)
      fail("'section' takes a name and a kind (code, idata, udata, romdata or actrec)");
    // ObjectBuilder numbers sections from 1, so the last one allowed gets 32767, the largest
    // number a signed 16-bit field holds.
    if (cDescription.sections.size() == kMostSections)
      fail("more than " + std::to_string(kMostSections) + " sections");
    Section section;
    section.name = tokens[1];
    section.line = cLine;
    checkName(section.name, "section");
    if (cSectionIndex.count(section.name) != 0)
      fail("a second section named '" + section.name + "'");
    auto kind = kSectionKinds.find(tokens[2]);
    if (kind == kSectionKinds.end())
      fail("unknown section kind '" + tokens[2] + "' (code, idata, udata, romdata or actrec)");
    section.kind = kind->second;
    for (std::size_t i = 3; i < tokens.size(); ++i) {
      const std::string& option = tokens[i];
      if (option == "at") {
        // Steps onto the address; the end test comes first, so nothing is read past the last word.
        // The loop's own step then moves on to the next option.
        if (++i == tokens.size() || !readNumber(tokens[i], section.address))
          fail("'at' takes the section's address");
        section.absolute = true;
      } else if (option == "overlay") {
        section.overlay = true;
      } else if (option == "shared") {
        section.shared = true;
      } else if (option == "access") {
        section.access = true;
      } else {
        fail("unknown section option '" + option + "' (at, overlay, shared or access)");
      }
    }
    // The size before the push is the position the section is about to get.
    cSectionIndex[section.name] = cDescription.sections.size();
    cDescription.sections.push_back(section);
    // Words before the first function of the new section belong to none. Without this reset their
    // line entries would name a function of the section before.
    cFunction = -1;
  }

  void readFunction(const std::vector<std::string>& tokens) {
    Section& section = currentSection("function");
    if (section.kind != Coff::code)
      fail("a function belongs in a code section");
    if (tokens.size() < 2)
      fail("'function' takes a name");
    Symbol symbol = newSymbol(tokens[1]);
    symbol.function = true;
    for (std::size_t i = 2; i < tokens.size(); ++i) {
      const std::string& option = tokens[i];
      if (option == "global") {
        symbol.global = true;
      } else if (option == "frame") {
        if (++i == tokens.size())
          fail("'frame' takes the name of an activation-record section");
        // Only the name is kept, since the frame's section may come later in the text;
        // checkFunction looks it up at the end.
        symbol.frame = tokens[i];
      } else if (option == "interrupt") {
        if (++i == tokens.size() || (tokens[i] != "1" && tokens[i] != "2"))
          fail("'interrupt' takes the kind, 1 or 2");
        // Zero in this field means no interrupt, so only 1 and 2 are accepted above.
        symbol.interrupt = tokens[i] == "1" ? 1 : 2;
      } else if (option == "calls") {
        if (i + 1 == tokens.size())
          fail("'calls' takes the names of the functions called");
        // Takes the rest of the line, so 'calls' has to be the last option: in "function f calls g
        // global" the word global is read as a second callee.
        for (++i; i < tokens.size(); ++i)
          symbol.calls.push_back(Call{tokens[i], cLine});
      } else {
        fail("unknown function option '" + option + "' (global, frame, interrupt or calls)");
      }
    }
    // Set before addSymbol, while the count still equals the index this function will get. Line
    // entries of the words that follow carry it.
    cFunction = static_cast<int>(cDescription.symbols.size());
    addSymbol(symbol);
  }

  void readLabel(const std::vector<std::string>& tokens) {
    // Called only for its check that a section is open; newSymbol depends on one. A label leaves
    // cFunction alone, so the words after it still belong to the function around it.
    currentSection("label");
    if (tokens.size() < 2 || tokens.size() > 3 || (tokens.size() == 3 && tokens[2] != "global"))
      fail("'label' takes a name and, for a symbol other objects see, 'global'");
    Symbol symbol = newSymbol(tokens[1]);
    symbol.global = tokens.size() == 3;
    addSymbol(symbol);
  }

  void readExtern(const std::vector<std::string>& tokens) {
    if (tokens.size() < 2)
      fail("'extern' takes the names of symbols defined elsewhere");
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      checkName(tokens[i]);
      // newSymbol makes the same test the other way round, so a name is refused as both defined
      // and extern whichever line comes first.
      if (symbolIndex(tokens[i]) >= 0)
        fail("'" + tokens[i] + "' is defined here and cannot be extern");
      if (!cExternals.insert(tokens[i]).second)
        fail("'" + tokens[i] + "' is declared extern twice");
      cDescription.externals.push_back(External{tokens[i], cLine});
    }
  }

  void readWord(const std::vector<std::string>& tokens) {
    Section& section = currentSection("word");
    if (section.kind != Coff::code && section.kind != Coff::romdata)
      fail("'word' belongs in a code or romdata section");
    uint32_t value = 0;
    if (tokens.size() < 2 || !readHex(tokens[1], 0xFFFF, value))
      fail("'word' takes a 16-bit value in hexadecimal, as in 'word 3000'");
    checkWord(section, static_cast<uint16_t>(value));
    // Taken before the word is appended, so its line entry and relocations point at its first
    // byte: in a section of 4 bytes the offset is 4, and the next word gets 6.
    uint32_t offset = static_cast<uint32_t>(section.bytes.size());
    std::size_t i = 2;
    // Looked for only right after the value. Further on, 'line' would be taken for a relocation
    // type and refused.
    if (i < tokens.size() && tokens[i] == "line") {
      uint32_t sourceLine = 0;
      if (section.kind != Coff::code)
        fail("line numbers belong to code sections");
      if (i + 1 == tokens.size() || !readNumber(tokens[i + 1], sourceLine) || sourceLine == 0 ||
          sourceLine > 0xFFFF)
        fail("'line' takes a source line number from 1 to 65535");
      section.lines.push_back(LineEntry{offset, static_cast<uint16_t>(sourceLine), cFunction});
      i += 2;
    }
    // A word may carry several relocations. Each call moves at least two words ahead, so the loop
    // ends.
    while (i < tokens.size())
      i = readRelocation(tokens, i, offset, section);
    // Low byte first: the word 3000 is stored as 00 30.
    append(section, {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)});
  }

  // TYPE SYMBOL [ADDEND] from position i; returns the position after it.
  std::size_t readRelocation(const std::vector<std::string>& tokens, std::size_t i, uint32_t offset,
                             Section& section) {
    auto type = kRelocationTypes.find(tokens[i]);
    if (type == kRelocationTypes.end())
      fail("unknown relocation type '" + tokens[i] + "'");
    if (!isPatchedBy(cSet, type->second))
      fail("the linker does not patch " + tokens[i] + " relocations for " + coreName(cSet));
    if (i + 1 == tokens.size() || !isName(tokens[i + 1]))
      fail("relocation " + tokens[i] + " takes a symbol name");
    checkName(tokens[i + 1]);
    Relocation relocation;
    relocation.offset = offset;
    relocation.type = type->second;
    relocation.symbol = tokens[i + 1];
    relocation.line = cLine;
    i += 2;
    // In "word 3000 LOW buf 2 HIGH buf" the first call starts at 2, finds the addend at 4 and
    // returns 5, where HIGH starts the next relocation. Without the 2, HIGH would stand at 4 and
    // be left for the next call.
    if (i < tokens.size() && looksLikeNumber(tokens[i]))
      relocation.addend = readAddend(tokens[i++]);
    section.relocations.push_back(relocation);
    return i;
  }

  int16_t readAddend(const std::string& token) {
    bool negative = token[0] == '-';
    std::string magnitude = token[0] == '-' || token[0] == '+' ? token.substr(1) : token;
    uint32_t value = 0;
    // The negative range reaches one further: 32768 is accepted after a minus sign and refused
    // without one.
    if (!readNumber(magnitude, value) || value > (negative ? 0x8000u : 0x7FFFu))
      fail("the addend '" + token + "' is not a number from -32768 to 32767");
    // Negated in 32 bits, where -32768 can be formed from its magnitude, and narrowed afterwards.
    return static_cast<int16_t>(negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value));
  }

  void checkWord(const Section& section, uint16_t value) {
    unsigned width = instructionWidth(cSet);
    // For a width of 14, 3FFF passes while 4000 shifted right by 14 leaves 1 and is refused. With
    // 16 bits the value's own type is the limit.
    if (width < 16 && (value >> width) != 0)
      fail("the word has bits above the " + std::to_string(width) + "-bit program word");
    // Only code has to decode as an instruction; a romdata section may hold any value that fits
    // the width.
    if (section.kind == Coff::code && !isOpcodeValid(value, cSet))
      fail("the word is no " + std::string(coreName(cSet)) + " instruction");
  }

  void readData(const std::vector<std::string>& tokens) {
    Section& section = currentSection("data");
    if (section.kind != Coff::idata && section.kind != Coff::romdata)
      fail("'data' belongs in an idata or romdata section");
    if (tokens.size() < 2)
      fail("'data' takes bytes in hexadecimal, as in 'data 48 65 6C'");
    std::vector<uint8_t> bytes;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      uint32_t value = 0;
      // Always read as hexadecimal, so "data 10" adds one byte of value 16, while "space 10" adds
      // ten bytes.
      if (!readHex(tokens[i], 0xFF, value))
        fail("'" + tokens[i] + "' is no byte in hexadecimal");
      bytes.push_back(static_cast<uint8_t>(value));
    }
    append(section, bytes);
  }

  void readSpace(const std::vector<std::string>& tokens) {
    Section& section = currentSection("space");
    if (section.kind == Coff::code)
      fail("'space' belongs in a data section");
    uint32_t count = 0;
    if (tokens.size() != 2 || !readNumber(tokens[1], count))
      fail("'space' takes a number of bytes");
    // Tested before the vector is made, so a huge count is refused without allocating it. append()
    // then tests the sum with what the section already holds.
    if (count > kLargestSection)
      fail("the section grows beyond " + hexPrint(kLargestSection, 4) + " bytes");
    append(section, std::vector<uint8_t>(count, 0));
  }

  // All bytes enter a section through here, which keeps its size within the limit and every offset
  // within 32 bits. A section of exactly the largest size is still accepted.
  void append(Section& section, const std::vector<uint8_t>& bytes) {
    if (section.bytes.size() + bytes.size() > kLargestSection)
      fail("the section grows beyond " + hexPrint(kLargestSection, 4) + " bytes");
    section.bytes.insert(section.bytes.end(), bytes.begin(), bytes.end());
  }

  Section& currentSection(const std::string& keyword) {
    if (cDescription.sections.empty())
      fail("'" + keyword + "' must come after a 'section' line");
    // The reference points into the vector and holds only until another section is added, which no
    // handler does while using it.
    return cDescription.sections.back();
  }

  // Checks the name and fills in the place, but does not register the symbol: the caller sets its
  // options first and then calls addSymbol. A section must already be open, or the index below
  // would wrap around.
  Symbol newSymbol(const std::string& name) {
    checkName(name);
    if (symbolIndex(name) >= 0)
      fail("'" + name + "' is defined twice");
    if (isExternal(name))
      fail("'" + name + "' is already declared extern");
    Symbol symbol;
    symbol.name = name;
    symbol.section = cDescription.sections.size() - 1;
    // The offset of the next byte to be appended, counted in bytes; ObjectBuilder turns it into
    // locations.
    symbol.offset = static_cast<uint32_t>(cDescription.sections.back().bytes.size());
    symbol.line = cLine;
    return symbol;
  }

  // The name is not quoted when it holds a control character: a NUL would
  // end the message there.
  void checkName(const std::string& name, const std::string& kind = "symbol") {
    if (!isPlainText(name))
      fail("a " + kind + " name holds a control character");
    if (!isName(name))
      fail("'" + name + "' is no " + kind + " name");
  }

  void addSymbol(const Symbol& symbol) {
    cSymbolIndex[symbol.name] = cDescription.symbols.size();
    cDescription.symbols.push_back(symbol);
  }

  // Gives -1 for an unknown name, so callers test the sign before using the result as an index.
  int symbolIndex(const std::string& name) const {
    auto found = cSymbolIndex.find(name);
    return found == cSymbolIndex.end() ? -1 : static_cast<int>(found->second);
  }

  bool isExternal(const std::string& name) const { return cExternals.count(name) != 0; }

  // What can only be checked once every section and symbol is known.
  void finish() {
    if (cDescription.processor == 0)
      failWhole("no 'processor' line");
    if (cDescription.source.empty())
      failWhole("no 'source' line");
    measureFunctions();
    for (const Symbol& symbol : cDescription.symbols)
      if (symbol.function)
        checkFunction(symbol);
    // Unlike a call, a relocation may name a label as well as a function or an extern.
    for (const Section& section : cDescription.sections)
      for (const Relocation& relocation : section.relocations)
        if (symbolIndex(relocation.symbol) < 0 && !isExternal(relocation.symbol))
          failAt(relocation.line, "'" + relocation.symbol + "' is neither defined here nor declared extern");
  }

  // A function runs to the next function of its section, or to the section's end.
  void measureFunctions() {
    std::map<std::size_t, Symbol*> open; // the last function of each section so far
    for (Symbol& symbol : cDescription.symbols) {
      // Labels are passed over, so one inside a function does not cut its size short.
      if (!symbol.function)
        continue;
      auto previous = open.find(symbol.section);
      // Symbols stand in text order, so offsets within a section never fall and the difference
      // cannot be negative. Functions at 0 and 6 in a section of 10 bytes get the sizes 6 and 4.
      if (previous != open.end())
        previous->second->size = symbol.offset - previous->second->offset;
      open[symbol.section] = &symbol;
    }
    // What is still in the map is the last function of each section, which runs to the section's
    // end; one with no bytes after it gets size 0.
    for (const auto& last : open)
      last.second->size = static_cast<uint32_t>(cDescription.sections[last.first].bytes.size()) - last.second->offset;
  }

  void checkFunction(const Symbol& function) {
    if (!function.frame.empty()) {
      auto frame = cSectionIndex.find(function.frame);
      if (frame == cSectionIndex.end())
        failAt(function.line, "the frame '" + function.frame + "' is no section of this object");
      if (cDescription.sections[frame->second].kind != Coff::actrec)
        failAt(function.line, "the frame '" + function.frame + "' is no actrec section");
    }
    // An interrupt mark takes an entry of its own, so an interrupt function may name 125 callees
    // and any other 126.
    if (function.calls.size() + (function.interrupt != 0 ? 1 : 0) > kMostCallEntries)
      failAt(function.line, "more than " + std::to_string(kMostCallEntries) + " calls and interrupt marks");
    std::set<std::string> named;
    for (const Call& call : function.calls) {
      // All symbols are known by now, so a function may call one defined further down, or itself.
      int callee = symbolIndex(call.callee);
      if (callee >= 0 && !cDescription.symbols[callee].function)
        failAt(call.line, "'" + call.callee + "' is a label, not a function");
      if (callee < 0 && !isExternal(call.callee))
        failAt(call.line, "calls '" + call.callee + "', which is neither a function here nor declared extern");
      if (!named.insert(call.callee).second)
        failAt(call.line, "calls '" + call.callee + "' twice");
    }
  }

  Description cDescription;
  std::map<std::string, std::size_t> cSectionIndex;
  std::map<std::string, std::size_t> cSymbolIndex;
  std::set<std::string> cExternals;
  // This default never decides a check: a word needs a section, and a section needs the processor
  // line that sets it.
  InstSet cSet = Core14;
  int cLine = 0;
  int cFunction = -1; // the function that words of the current section belong to
};

} // namespace

// Each text gets a fresh Reader, so no names or sections carry over from one description to the
// next. The file name is not opened here; it is stored in the description and starts every error
// message.
Description readDescription(const std::string& fileName, std::istream& text) {
  return Reader(fileName).read(text);
}

} // namespace objgen
