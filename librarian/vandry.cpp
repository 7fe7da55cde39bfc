/*
 * Entry point of the librarian: parsing fills the archiver or ends the program, and run's result
 * becomes exit code 0 or 1.
 */
#include <iostream>
#include <string>
#include <vector>

#include "ArParser.h"
#include "Archiver.h"
#include "Error.h"
#include "ProgramStart.h"
#include "Version.h"

int main(int argc, char** argv) {
  beginProgram(argc, argv, bannerOf(Version::librarian()) + "\n");
  Archiver archiver;
  ArParser parser;
  parser.parse(argc, argv, archiver);
  Error::terminate(archiver.run() ? 0 : 1);
}
