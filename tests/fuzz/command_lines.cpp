// The command lines of every program, split from the input at NUL bytes: the
// linker's parser (reading any command file named, in a private directory),
// the link shell's scan, the converters' and the librarian's parsers. Every
// outcome must come back to the caller, none may end the program, and what a
// parser accepts must be what its program can use.

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "AcceptingParserClient.h"
#include "ArParser.h"
#include "BraskCommandLine.h"
#include "Error.h"
#include "FuzzSupport.h"
#include "Parser.h"
#include "QuelmCommandLine.h"
#include "ShellSwitches.h"

namespace {

// Takes the librarian's one command and keeps it.
class RecordingClient : public ArParserClient {
public:
  bool AddCommand(Command, std::string library, std::list<std::string> members, std::string&) override {
    ++cCommands;
    cLibrary = library;
    cMembers = members;
    return true;
  }
  int cCommands = 0;
  std::string cLibrary;
  std::list<std::string> cMembers;
};

std::vector<std::string> splitArguments(const uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size && arguments.size() <= 16; ++i) {
    if (data[i] == '\0')
      arguments.emplace_back();
    else
      arguments.back().push_back(static_cast<char>(data[i]));
  }
  return arguments;
}

// The linker's reading, when it accepts the command line.
std::optional<Parser::ConverterSwitches> linker(int argc, char** argv) {
  AcceptingClient client;
  Parser parser;
  try {
    parser.readCommandLine(argc, argv, client);
  } catch (const Parser::Rejection& rejection) {
    fuzz::check(rejection.help || !rejection.message.empty());
    return std::nullopt;
  }
  return parser.converterSwitches();
}

void librarian(int argc, char** argv) {
  RecordingClient client;
  ArParser::Reading reading = ArParser().read(argc, argv, client);
  fuzz::check(client.cCommands == (reading.kind == ArParser::Reading::command ? 1 : 0));
  if (reading.kind == ArParser::Reading::usageError)
    fuzz::check(!reading.message.empty());
  if (reading.kind != ArParser::Reading::command)
    return;
  fuzz::check(ArParser::isArchiveFile(client.cLibrary));
  for (const std::string& member : client.cMembers)
    fuzz::check(ArParser::isObjectFile(member));
}

void converters(const std::vector<std::string>& arguments) {
  QuelmCommandLine quelm;
  if (quelm.parse(arguments))
    fuzz::check(!quelm.coffFileName.empty());

  BraskCommandLine brask;
  if (brask.parse(arguments) == BraskCommandLine::accepted) {
    fuzz::check(!brask.coffFileName.empty());
    for (const AddrRange& range : brask.ranges)
      fuzz::check(range.cStart <= range.cEnd);
  }
}

// The shell hands the converters what the linker read from the same command
// line: the executable the linker wrote, and the switches it checked.
void shell(const std::vector<std::string>& arguments, const std::optional<Parser::ConverterSwitches>& linker) {
  ShellSwitches switches = scanArguments(arguments);
  fuzz::check(switches.cOutputGiven || switches.cOutputName == "a.out");
  if (!linker)
    return;
  fuzz::check(switches.cOutputName == (linker->output.empty() ? "a.out" : linker->output));
  fuzz::check(switches.cMapName == linker->map);
  fuzz::check(switches.cHexFormat == linker->hexFormat);
  fuzz::check(switches.cPageLength == linker->pageLength);
  fuzz::check(switches.cNoListing == linker->noListing);
  fuzz::check(switches.cQuiet == linker->quiet);
  fuzz::check(switches.cVerbose == linker->verbose);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::absoluteArguments(argc, argv);
  std::string directory = fuzz::privateDirectory();
  fuzz::writeFile(directory + "/m.lkr", "CODEPAGE NAME=page START=0x0 END=0x7FF\nFILES x.o\n");
  fuzz::check(::chdir(directory.c_str()) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Error::quiet(true);
  std::vector<std::string> arguments = splitArguments(data, size);
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());
  std::optional<Parser::ConverterSwitches> linkerRead = linker(argc, argv.data());
  librarian(argc, argv.data());
  std::vector<std::string> behindName(arguments.begin() + 1, arguments.end());
  converters(behindName);
  shell(behindName, linkerRead);
  return 0;
}
