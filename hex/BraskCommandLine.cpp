/*
 * Turns the argument list into settings plus one outcome, and derives from the same state the
 * names of the HEX files a run would write. parse fills the public fields and cNamedInput, which
 * outputs then reads, so parse has to come first; outputs also works after a rejected line. The
 * message functions only return text, leaving the caller to choose one by outcome and print it.
 */
#include "BraskCommandLine.h"

#include <cctype>
#include <cstdint>

#include "CommandLine.h"
#include "coff2hex.h"
#include "StringHelpers.h"

const char* BraskCommandLine::usageText() {
  return "Usage: brask [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
         "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
         "          0xBBBB is the beginning program memory address of a range to include\n"
         "          0xEEEE is the ending program memory address of a range to include\n"
         "   If no /r option is present, all rom sections will be included.\n";
}

const char* BraskCommandLine::rangeMessage() { return "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB"; }

const char* BraskCommandLine::formatMessage() { return "-a switch requires {INHX32, INHX8S, INHX8M}"; }

namespace {

// Equal bounds pass and select a single address, because AddrRange includes both ends. On failure
// the list is left as it was.
bool parseRange(const std::string& value, std::list<AddrRange>& ranges) {
  std::list<std::string> fields = split(value, '-');
  if (fields.size() != 2)
    return false;
  uint32_t start = str2ul(fields.front());
  uint32_t end = str2ul(fields.back());
  if (end < start)
    return false;
  ranges.push_back(AddrRange(start, end));
  return true;
}

// The match is case-sensitive, unlike the switch letter: inhx32 is refused, and format then keeps
// its previous value.
bool parseFormat(const std::string& value, Hex::HexFormat& format) {
  if (value == "INHX8M")
    format = Hex::INHX8M;
  else if (value == "INHX8S")
    format = Hex::INHX8S;
  else if (value == "INHX32")
    format = Hex::INHX32;
  else
    return false;
  return true;
}

} // namespace

BraskCommandLine::Outcome BraskCommandLine::parse(const std::vector<std::string>& arguments) {
  Outcome outcome = accepted;
  // Keeps the first fault only: after a bad /r value, a later bad /a still clears formatKnown, but
  // the outcome stays badRange.
  auto fault = [&outcome](Outcome found) {
    if (outcome == accepted)
      outcome = found;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // The switch letter is folded to lower case; a file name stays as typed.
    std::string argument = arguments[i];
    if (argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/'))
      argument[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    if (argument == "-r" || argument == "/r") {
      if (++i >= arguments.size())
        fault(usage);
      else if (!parseRange(arguments[i], ranges))
        fault(badRange);
    } else if (isQuietSwitch(arguments[i])) {
      // Taken by the quiet pre-scan.
    } else if (argument == "-v" || argument == "/v") {
      verbose = true;
    } else if (argument == "-a" || argument == "/a") {
      // A trailing /a yields an empty value, which matches no format, so it ends as badFormat,
      // while a trailing /r ends as usage.
      std::string value = ++i < arguments.size() ? arguments[i] : "";
      if (!parseFormat(value, format)) {
        formatKnown = false;
        fault(badFormat);
      }
    } else {
      if (!coffFileName.empty())
        fault(usage);
      else
        coffFileName = arguments[i];
      cNamedInput = namedInput(cNamedInput, arguments[i]);
    }
  }
  if (coffFileName.empty())
    fault(usage);
  return outcome;
}

std::vector<platform::Output> BraskCommandLine::outputs() const {
  if (cNamedInput.empty() || platform::isStream(cNamedInput))
    return {};
  const std::string base = coff2hex::baseName(cNamedInput);
  // INHX8M and INHX32 share the .hex name, so with an unknown format these two calls cover every
  // format: .hex, .hxl, .hxh.
  std::vector<std::string> names = Hex::fileNames(base, formatKnown ? format : Hex::INHX32);
  if (!formatKnown)
    for (const std::string& name : Hex::fileNames(base, Hex::INHX8S))
      names.push_back(name);
  std::vector<platform::Output> outputs;
  for (const std::string& name : names)
    outputs.push_back({"hex file", name});
  return outputs;
}
