#ifndef OSTREL_TESTS_EXAMPLES_LINKEDEXAMPLE_H
#define OSTREL_TESTS_EXAMPLES_LINKEDEXAMPLE_H

// The shipped examples as the end-to-end tests find them: their folders, the
// golden outputs, and a copy of a folder to link in.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "Version.h"

namespace examples {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

inline fs::path examplesDirectory() { return fs::path(testsSourceDirectory()).parent_path() / "examples"; }
inline fs::path goldenFile(const std::string& example, const std::string& extension) {
  return fs::path(testsSourceDirectory()) / "examples" / "golden" / example / (example + extension);
}

inline std::string summary(const char* banner, int errors) {
  return std::string(banner) + "\n" + Version::notice() + "\nErrors    : " + std::to_string(errors) + "\n\n";
}

// What the shell prints for a link that goes through all three programs.
inline std::string cleanChain() {
  return summary(Version::linker(), 0) + summary(Version::coff2cod(), 0) + summary(Version::coff2hex(), 0);
}

inline std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A copy of an example's folder in a fresh directory (the outputs must not land
// in the source tree), linked there with the command of its README.
class LinkedExample {
public:
  explicit LinkedExample(const std::string& name) : cName(name), cFolder(fs::path(cRoot.path()) / name) {
    fs::copy(examplesDirectory() / name, cFolder, fs::copy_options::recursive);
  }

  RunResult link(const Arguments& extra = Arguments()) {
    Arguments arguments = {cName + ".lkr", "/m", cName + ".map", "/o", cName + ".cof"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return runProgramAtFixedTime("ostrel", arguments, cFolder.string());
  }

  std::string path(const std::string& extension) const { return (cFolder / (cName + extension)).string(); }
  std::string output(const std::string& extension) const { return readFile(path(extension)); }
  const fs::path& folder() const { return cFolder; }

private:
  TempDir cRoot;
  std::string cName;
  fs::path cFolder;
};

} // namespace examples

#endif
