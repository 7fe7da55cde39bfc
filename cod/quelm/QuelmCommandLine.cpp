/*
 * Reads quelm's arguments into the public fields and derives from them the files a run would
 * write. parse() goes through the arguments once, and outputs() relies on the input name that
 * parse() gathered, so it returns nothing before then. Page length text goes through
 * pageLengthValue(), which clamps instead of failing.
 */
#include "QuelmCommandLine.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "Coff2Cod.h"
#include "CommandLine.h"

const char* QuelmCommandLine::usage() {
  return "Usage: quelm [-n, /n <listingPageLength>] [-d, /d] [-q, /q] <coffFile>";
}

int QuelmCommandLine::pageLengthValue(const std::string& text) {
  std::size_t p = 0;
  while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p])))
    ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-'))
    negative = text[p++] == '-';
  // Digits stop being added once the value passes INT_MAX, so 64 bits cannot overflow however long
  // the text is. "99999999999" stops at 9999999999 and returns INT_MAX; "-12x" gives -12.
  int64_t value = 0;
  for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
    if (value <= INT_MAX)
      value = value * 10 + (text[p] - '0');
  if (negative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

namespace {

// The switch letter is folded to lower case; the rest stays as typed.
std::string folded(const std::string& argument) {
  std::string copy = argument;
  if (copy.size() >= 2 && (copy[0] == '-' || copy[0] == '/') && copy[1] >= 'A' && copy[1] <= 'Z')
    copy[1] = static_cast<char>(copy[1] - 'A' + 'a');
  return copy;
}

} // namespace

bool QuelmCommandLine::parse(const std::vector<std::string>& arguments) {
  bool accepted = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The folded copy serves only to compare switches; a file name is stored from the original
    // argument, since its case may matter.
    std::string copy = folded(arguments[i]);
    if (copy == "-n" || copy == "/n") {
      // The next argument is the value, whatever it looks like.
      if (++i >= arguments.size())
        return false;
      pageLength = pageLengthValue(arguments[i]);
      pageLengthGiven = true;
    } else if (isQuietSwitch(arguments[i])) {
      // Taken by the quiet pre-scan.
    } else if (copy == "-v" || copy == "/v") {
      verbose = true;
    } else if (copy == "-d" || copy == "/d") {
      noList = true;
    } else {
      // An empty argument leaves the name empty, so a later one still counts.
      if (coffFileName.empty())
        coffFileName = arguments[i];
      else
        accepted = false;
      // Updated for surplus names too, so that outputs() still has an input to work from when the
      // command line is refused.
      cNamedInput = namedInput(cNamedInput, arguments[i]);
    }
  }
  return accepted && !coffFileName.empty();
}

std::vector<platform::Output> QuelmCommandLine::outputs() const {
  if (cNamedInput.empty() || platform::isStream(cNamedInput))
    return {};
  std::vector<platform::Output> outputs;
  if (!noList)
    outputs.push_back({"list file", Coff2Cod::lstFileName(cNamedInput)});
  outputs.push_back({"Cod file", Coff2Cod::codFileName(cNamedInput)});
  return outputs;
}
