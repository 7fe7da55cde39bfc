// The checked-in example objects and libraries are what their descriptions
// make, and every line number of a description points at a line of its
// source text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "ObjectDescription.h"
#include "RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Relies on a path without a trailing slash, since parent_path() would then drop only the slash.
fs::path examplesDirectory() { return fs::path(testsSourceDirectory()).parent_path() / "examples"; }

bool isBuilt(const fs::path& file) { return file.extension() == ".o" || file.extension() == ".lib"; }

// Objects and libraries under a directory, by their path below it.
std::set<std::string> builtFiles(const fs::path& root) {
  // Relative paths let the trees under two different roots compare equal.
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && isBuilt(entry.path()))
      files.insert(fs::relative(entry.path(), root).string());
  return files;
}

TEST(Examples, CheckedInObjectsAndLibrariesAreRegenerated) {
  TempDir out;
  // Regenerates into a temporary directory, so the checked-in files stay as they are for the
  // comparison.
  RunResult run = runProgram((examplesDirectory() / "regenerate").string(), {binDirectory(), out.path()});
  ASSERT_EQ(run.status, 0) << run.output;
  std::set<std::string> checkedIn = builtFiles(examplesDirectory());
  // Catches both a checked-in file that is no longer made and a new one not checked in.
  EXPECT_EQ(builtFiles(out.path()), checkedIn);
  // Two empty sets would be equal too; this keeps the test from passing on nothing.
  EXPECT_GE(checkedIn.size(), 10u);
  for (const std::string& file : checkedIn)
    EXPECT_TRUE(readFile(out.file(file)) == readFile((examplesDirectory() / file).string())) << file;
}

std::vector<std::string> linesOf(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

TEST(Examples, LineNumbersPointAtSourceLines) {
  int descriptions = 0;
  for (const auto& entry : fs::recursive_directory_iterator(examplesDirectory())) {
    if (entry.path().extension() != ".desc")
      continue;
    ++descriptions;
    std::ifstream text(entry.path());
    objgen::Description description = objgen::readDescription(entry.path().string(), text);
    // A description names its source relative to its own directory.
    fs::path source = entry.path().parent_path() / description.source;
    ASSERT_TRUE(fs::is_regular_file(source)) << source;
    std::vector<std::string> lines = linesOf(source);
    for (const objgen::Section& section : description.sections)
      for (const objgen::LineEntry& line : section.lines) {
        ASSERT_LE(line.sourceLine, lines.size()) << entry.path();
        // An empty line and one of spaces alone both count as blank.
        EXPECT_NE(lines[line.sourceLine - 1].find_first_not_of(' '), std::string::npos)
            << entry.path() << " names the blank line " << line.sourceLine;
      }
  }
  EXPECT_GE(descriptions, 8);
}

} // namespace
