#include <iostream>
#include <string>

#include "ArParser.h"
#include "Archiver.h"
#include "Error.h"
#include "Platform.h"
#include "Version.h"

int main(int argc, char** argv) {
  platform::startProgram();
  Archiver archiver;
  ArParser parser;
  bool quiet = false;
  for (int i = 0; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-q" || argument == "/q" || argument == "-Q" || argument == "/Q") {
      Error::quiet(true);
      quiet = true;
    }
  }
  if (!quiet)
    std::cout << Version::librarian() << "\n" << Version::notice() << "\n\n";
  parser.parse(argc, argv, archiver);
  Error::terminate(archiver.run() ? 0 : 1);
}
