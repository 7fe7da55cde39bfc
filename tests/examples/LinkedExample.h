#ifndef OSTREL_TESTS_EXAMPLES_LINKEDEXAMPLE_H
#define OSTREL_TESTS_EXAMPLES_LINKEDEXAMPLE_H

// The shipped examples as the end-to-end tests find them: their folders, the
// golden outputs, and a copy of a folder to link in.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

const std::string kNotCompared = "(not compared)";

inline std::string banner(const char* program) { return std::string(program) + "\n" + Version::notice() + "\n"; }
inline std::string errorsLine(int errors) { return "Errors    : " + std::to_string(errors) + "\n\n"; }

// bash runs command in folder, "$0" being the program of the build, with the
// clock fixed; the pipeline fails where the program fails.
inline RunResult runUnderBash(const std::string& program, const std::string& command, const fs::path& folder) {
  return runProgramAtFixedTime("/bin/bash", {"-o", "pipefail", "-c", command, binDirectory() + "/" + program},
                               folder.string());
}

// The files that a run added to the folder, with their bytes.
inline std::map<std::string, std::string> addedFiles(const fs::path& folder, const std::set<std::string>& before) {
  std::map<std::string, std::string> added;
  for (const std::string& name : filesIn(folder))
    if (before.count(name) == 0)
      added[name] = readFile((folder / name).string());
  return added;
}

// Exactly the files expected were added, each with its bytes (but those
// marked kNotCompared).
inline void expectAdded(const std::map<std::string, std::string>& added,
                        const std::map<std::string, std::string>& expected) {
  std::set<std::string> names, expectedNames;
  for (const auto& file : added)
    names.insert(file.first);
  for (const auto& file : expected) {
    expectedNames.insert(file.first);
    if (file.second != kNotCompared && added.count(file.first) != 0) {
      EXPECT_TRUE(added.at(file.first) == file.second) << file.first << " differs";
    }
  }
  EXPECT_EQ(names, expectedNames);
}

// A named pipe's reader, opened before the run; what the run sent it.
class FifoReader {
public:
  explicit FifoReader(const fs::path& fifo) {
    EXPECT_EQ(::mkfifo(fifo.string().c_str(), 0644), 0);
    cReader = ::open(fifo.string().c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_GE(cReader, 0);
  }
  ~FifoReader() { ::close(cReader); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;
  // Whether a writer has opened the pipe since the reader did, and closed it.
  bool hungUp() const {
    struct pollfd ready = {cReader, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLHUP) != 0;
  }
  std::string received() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(cReader, buffer, sizeof buffer)) > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

private:
  int cReader = -1;
};

} // namespace examples

#endif
