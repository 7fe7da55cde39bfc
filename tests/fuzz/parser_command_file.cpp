// Feeds arbitrary text to the linker command-file reader as the file
// "input.lkr" of a private working directory. Every rejection must come back
// as a Parser::Rejection; a crash, a hang, an out-of-bounds access or a region
// that a client could not use is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "AcceptingParserClient.h"
#include "Error.h"
#include "FuzzSupport.h"
#include "Parser.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::absoluteArguments(argc, argv);
  if (::chdir(fuzz::privateDirectory().c_str()) != 0)
    std::abort();
  Error::quiet(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen("input.lkr", "wb");
  if (file == nullptr)
    std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size)
    std::abort();
  std::fclose(file);
  AcceptingClient client;
  Parser parser;
  try {
    parser.readCmdFile("input.lkr", client);
  } catch (const Parser::Rejection& rejection) {
    check(!rejection.message.empty());
  }
  return 0;
}
