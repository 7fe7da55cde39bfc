/*
 * Turns the words after a directive's keyword, written KEY=value, into a Memory, a SectionDesc, a
 * StackDesc or a heap size. Each read function sets up an Attributes with the keys it takes and
 * its fault message, has read() collect the words, calls require() for what must be present and
 * then fetches the values. A fault leaves as a Parser::Rejection: the read functions let it pass
 * to their caller, while the parse functions catch it and hand it to end().
 */
#include <algorithm>
#include <map>
#include <vector>

#include "Parser.h"
#include "StringHelpers.h"

namespace {

// Pads the digits after "0x" with leading zeros to a multiple of four, which
// the fill sections rely on; the prefix is then written "0x".
std::string normaliseFill(std::string fill) {
  // Each pass drops the prefix and puts one zero in front of the digits: "0x5" becomes "0x05",
  // "0x005" and then "0x0005". A value without x as its second character comes back unchanged.
  if (fill.size() > 2 && (fill[1] == 'x' || fill[1] == 'X'))
    while ((fill.size() - 2) % 4 != 0)
      fill = "0x0" + fill.substr(2);
  return fill;
}

// The attributes of one directive, read from the rest of its line: each key
// at most once, each with a value, and for regions the flag PROTECTED. Every
// fault of the directive is the one message it was given.
class Attributes {
public:
  Attributes(const std::vector<std::string>& keys, bool takesProtected, const std::string& message)
      : cKeys(keys), cTakesProtected(takesProtected), cProtected(false), cMessage(message) {}

  void read(std::istream& words) {
    std::string word;
    while (words >> word) {
      // Where the flag is not taken, PROTECTED falls through to the test for '=' and fails there.
      if (cTakesProtected && word == "PROTECTED") {
        if (cProtected)
          fail();
        cProtected = true;
        continue;
      }
      // The first '=' splits the word, so NAME=a=b gives the value "a=b". "NAME=" has no value and
      // fails, as does "NAME = x", whose first word has no '='.
      std::string::size_type equals = word.find('=');
      if (equals == std::string::npos || equals + 1 == word.size())
        fail();
      std::string key = word.substr(0, equals);
      if (std::find(cKeys.begin(), cKeys.end(), key) == cKeys.end() || has(key))
        fail();
      cValues[key] = word.substr(equals + 1);
    }
  }

  void require(const std::string& key) const {
    if (!has(key))
      fail();
  }
  bool has(const std::string& key) const { return cValues.count(key) != 0; }
  // An absent key reads as an empty string, which is how an optional ROM or RAM reaches the
  // descriptions.
  std::string value(const std::string& key) const { return has(key) ? cValues.at(key) : std::string(); }
  // The text is tested before it is converted, so a malformed number is reported with the
  // directive's own message.
  uint32_t number(const std::string& key) const {
    if (!isWholeNumber(value(key)))
      fail();
    return str2ul(value(key));
  }
  bool isProtected() const { return cProtected; }
  [[noreturn]] void fail() const { throw Parser::Rejection{cMessage, false}; }

private:
  std::vector<std::string> cKeys;
  bool cTakesProtected;
  bool cProtected;
  std::string cMessage;
  std::map<std::string, std::string> cValues;
};

std::string invalid(const std::string& keyword, const std::string& place) {
  return "Invalid attributes for " + keyword + " in '" + place + "'";
}

std::string placeOf(const std::string& file, int line) { return file + ":" + std::to_string(line); }

} // namespace

Memory Parser::readMemory(std::istream& words, const std::string& keyword, const std::string& place,
                          MemType type) {
  std::vector<std::string> keys = {"NAME", "START", "END"};
  // Only program memory is filled.
  if (keyword == "CODEPAGE")
    keys.push_back("FILL");
  Attributes attributes(keys, true, invalid(keyword, place));
  attributes.read(words);
  attributes.require("NAME");
  attributes.require("START");
  attributes.require("END");
  std::string name = attributes.value("NAME");
  uint32_t start = attributes.number("START");
  uint32_t end = attributes.number("END");
  // This comes before the subtraction below, which would wrap if start were the larger. END is
  // inclusive: equal values make a region of one location.
  if (start > end)
    throw Rejection{"region '" + name + "' starting location > ending location", true};
  // 2^32 locations have no 32-bit size.
  if (end - start == 0xFFFFFFFFu)
    attributes.fail();
  // Passed on beside the text, so that a region without FILL is told apart by the flag and not by
  // an empty string.
  bool hasFill = attributes.has("FILL");
  return Memory(name, start, end, type, attributes.isProtected(), hasFill,
                hasFill ? normaliseFill(attributes.value("FILL")) : std::string());
}

SectionDesc Parser::readSection(std::istream& words, const std::string& place) {
  Attributes attributes({"NAME", "ROM", "RAM"}, false, invalid("SECTION", place));
  attributes.read(words);
  attributes.require("NAME");
  // One of ROM and RAM is enough and both may be given; with neither, requiring RAM raises the
  // fault.
  if (!attributes.has("ROM"))
    attributes.require("RAM");
  return SectionDesc(attributes.value("NAME"), attributes.value("ROM"), attributes.value("RAM"));
}

StackDesc Parser::readStack(std::istream& words, const std::string& place) {
  Attributes attributes({"SIZE", "RAM"}, false, invalid("STACK", place));
  attributes.read(words);
  attributes.require("SIZE");
  return StackDesc(attributes.number("SIZE"), attributes.value("RAM"));
}

uint32_t Parser::readHeap(std::istream& words, const std::string& place) {
  Attributes attributes({"MINSIZE"}, false, invalid("HEAP", place));
  attributes.read(words);
  attributes.require("MINSIZE");
  return attributes.number("MINSIZE");
}

Memory Parser::parseMemory(std::istream& words, const std::string& keyword, const std::string& file, int line,
                           MemType type) {
  // For callers outside readCmdLine(), which calls the read functions directly and lets a
  // Rejection travel up to parseCmdFile(). There is no value to return after the catch, so end()
  // must not come back; the same holds for the three functions below.
  try {
    return readMemory(words, keyword, placeOf(file, line), type);
  } catch (const Rejection& rejection) {
    end(rejection);
  }
}

StackDesc Parser::parseStack(std::istream& words, const std::string& file, int line) {
  try {
    return readStack(words, placeOf(file, line));
  } catch (const Rejection& rejection) {
    end(rejection);
  }
}

uint32_t Parser::parseHeap(std::istream& words, const std::string& file, int line) {
  try {
    return readHeap(words, placeOf(file, line));
  } catch (const Rejection& rejection) {
    end(rejection);
  }
}

SectionDesc Parser::parseSection(std::istream& words, const std::string& file, int line) {
  try {
    return readSection(words, placeOf(file, line));
  } catch (const Rejection& rejection) {
    end(rejection);
  }
}
