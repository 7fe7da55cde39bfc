// objgen: turns the plain-text description of one relocatable object into
// the object file. The project has no assembler; its example objects are
// made by this program (see README.md beside it).
//
//   objgen DESCRIPTION [-o OBJECT]
//
// Without -o the object goes beside the description, with its extension
// replaced by ".o". Faults are reported as "Error - file:line: text" and end
// the program with status 1.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Error.h"
#include "FileInfo.h"
#include "ObjectDescription.h"
#include "InputFile.h"

namespace {

int usage() {
  std::cout << "Usage: objgen <description> [-o <object>]\n";
  return 1;
}

int fail(const std::string& message) {
  Error::report(Error::error, "objgen", message, false);
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  std::string descriptionName;
  std::string objectName;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "-o" && i + 1 < argc && objectName.empty())
      objectName = argv[++i];
    else if (argument[0] != '-' && descriptionName.empty())
      descriptionName = argument;
    else
      return usage();
  }
  if (descriptionName.empty())
    return usage();
  if (objectName.empty()) {
    FileInfo description(descriptionName);
    objectName = description.besideName(description.basename() + ".o");
  }
  std::vector<char> bytes;
  if (!platform::readWholeFile(descriptionName, bytes))
    return fail("Could not open description '" + descriptionName + "'.");
  std::istringstream text(std::string(bytes.begin(), bytes.end()));
  try {
    objgen::Description description = objgen::readDescription(descriptionName, text);
    Coff object = objgen::buildObject(description, objectName);
    // The writer has reported its own failure.
    return object.write() ? 0 : 1;
  } catch (const objgen::DescriptionError& fault) {
    return fail(fault.what());
  }
}
