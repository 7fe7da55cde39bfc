// The command lines of every program, split from the input at NUL bytes: the
// linker's parser (reading any command file named, in a private directory)
// over the scan that the link shell reads too, the converters' and the
// librarian's parsers. Every outcome must come back to the caller, none may
// end the program, and what a parser accepts must be what its program can
// use.

#include <cstddef>
#include <cstdint>
#include <list>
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

// The linker's reading of the scanned command line. What the scan hands the
// link shell is what it found there, whether the linker accepts it or not.
void linker(const std::vector<std::string>& arguments) {
  const LinkCommandLine commandLine(arguments);
  const LinkCommandLine::Switches& switches = commandLine.switches();
  fuzz::check(switches.outputGiven || switches.output == "a.out");
  fuzz::check(!commandLine.outputs().empty());
  fuzz::check(switches.quiet || !quietAsked(arguments));
  AcceptingClient client;
  Parser parser;
  try {
    parser.readCommandLine(commandLine, client);
  } catch (const Parser::Rejection& rejection) {
    fuzz::check(rejection.help || !rejection.message.empty());
  }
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
  std::vector<std::string> behindName(arguments.begin() + 1, arguments.end());
  linker(behindName);
  librarian(argc, argv.data());
  converters(behindName);
  return 0;
}
