#include <iostream>
#include <string>
#include <vector>

#include "ArParser.h"
#include "Archiver.h"
#include "CommandLine.h"
#include "Error.h"
#include "Process.h"
#include "Version.h"

int main(int argc, char** argv) {
  platform::startProgram();
  Archiver archiver;
  ArParser parser;
  const bool quiet = quietAsked(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  Error::quiet(quiet);
  if (!quiet)
    std::cout << Version::librarian() << "\n" << Version::notice() << "\n\n";
  parser.parse(argc, argv, archiver);
  Error::terminate(archiver.run() ? 0 : 1);
}
