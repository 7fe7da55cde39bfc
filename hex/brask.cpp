#include <cctype>
#include <iostream>
#include <list>
#include <memory>
#include <string>

#include "Coff.h"
#include "Error.h"
#include "StringHelpers.h"
#include "Version.h"
#include "coff2hex.h"

namespace {

bool isQuietSwitch(const std::string& argument) {
  return argument == "-q" || argument == "/q" || argument == "-Q" || argument == "/Q";
}

int usage() {
  if (!Error::isQuiet())
    std::cout << "Usage: brask [/a <hexformat>] [/r 0xBBBB-0xEEEE]... [/q] <coffFile>\n"
              << "   where, <hexformat> is {INHX32, INHX8S, INHX8M} \n"
              << "          0xBBBB is the beginning program memory address of a range to include\n"
              << "          0xEEEE is the ending program memory address of a range to include\n"
              << "   If no /r option is present, all rom sections will be included.\n"
              << std::endl;
  return 1;
}

int complain(const char* message) {
  if (!Error::isQuiet())
    std::cout << message << std::endl;
  return 1;
}

const char kRangeMessage[] = "/r requires 0xBBBB-0xEEEE where 0xEEEE >= 0xBBBB";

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

int main(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (isQuietSwitch(argv[i]))
      Error::quiet(true);
  if (!Error::isQuiet())
    std::cout << Version::coff2hex() << std::endl << Version::notice() << std::endl;

  Hex::HexFormat format = Hex::INHX32;
  std::list<AddrRange> ranges;
  std::string coffName;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument.size() >= 2 && (argument[0] == '-' || argument[0] == '/'))
      argument[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    if (argument == "-r" || argument == "/r") {
      if (++i >= argc)
        return usage();
      if (!parseRange(argv[i], ranges))
        return complain(kRangeMessage);
    } else if (argument == "-q" || argument == "/q") {
    } else if (argument == "-v" || argument == "/v") {
      Error::verbose(true);
    } else if (argument == "-a" || argument == "/a") {
      std::string value = ++i < argc ? argv[i] : "";
      if (!parseFormat(value, format))
        return complain("-a switch requires {INHX32, INHX8S, INHX8M}");
    } else {
      if (!coffName.empty())
        return usage();
      coffName = argv[i];
    }
  }
  if (coffName.empty())
    return usage();

  std::unique_ptr<Coff> coff(Coff::make(coffName));
  if (!coff || !coff2hex::checkTarget(*coff))
    Error::terminate(1);
  coff2hex converter;
  Hex* hex = converter.transform(*coff, ranges);
  if (hex == nullptr || !hex->write(format))
    Error::terminate(1);
  coff.reset();
  Error::terminate(0);
}
