/*
 * Checks how FileInfo splits a name into path, basename and extension, how it puts names together
 * again, and what it and DirInfo report about the disk. The first two tests work on text alone.
 * The others create entries in a temporary directory, and the last one asks from an unprivileged
 * child, since root can open a directory whatever its mode.
 */
#include "FileInfo.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "RunProgram.h"

namespace {

// The last separator of either kind ends the path, and the last dot after it starts the extension,
// so "obj.d/main" has none. fullName joins with '/', which turns "main.o" into "/main.o" and
// "work\obj\main.o" into "work\obj/main.o". A leading '/' is kept as the path, but a leading
// backslash leaves the path empty.
TEST(FileInfo, Splitting) {
  const struct {
    std::string name, path, basename, ext, fullName;
  } cases[] = {
      {"work\\obj\\main.o", "work\\obj", "main", ".o", "work\\obj/main.o"},
      {"C:\\main.o", "C:", "main", ".o", "C:/main.o"},
      {"main.o", "", "main", ".o", "/main.o"},
      {"obj/main.o", "obj", "main", ".o", "obj/main.o"},
      {"obj.d/main", "obj.d", "main", "", "obj.d/main"},
      {"work.d\\main", "work.d", "main", "", "work.d/main"},
      {"a/b\\c.o", "a/b", "c", ".o", "a/b/c.o"},
      {"a\\b/c.o", "a\\b", "c", ".o", "a\\b/c.o"},
      {"a.b.c", "", "a.b", ".c", "/a.b.c"},
      {"main.", "", "main", ".", "/main."},
      {".lkr", "", "", ".lkr", "/.lkr"},
      {"work\\", "work", "", "", "work/"},
      {"\\main.o", "", "main", ".o", "/main.o"},
      {"/x.o", "/", "x", ".o", "/x.o"},
      {"", "", "", "", "/"},
  };
  for (const auto& c : cases) {
    FileInfo info(c.name);
    EXPECT_EQ(info.path(), c.path) << c.name;
    EXPECT_EQ(info.basename(), c.basename) << c.name;
    EXPECT_EQ(info.ext(), c.ext) << c.name;
    EXPECT_EQ(info.name(), c.basename + c.ext) << c.name;
    EXPECT_EQ(info.fullName(), c.fullName) << c.name;
    EXPECT_EQ(info.hasPath(), !c.path.empty()) << c.name;
    EXPECT_EQ(info.hasName(), !c.basename.empty()) << c.name;
  }
}

// Unlike fullName, besideName keeps the original separator and adds none to a bare name.
TEST(FileInfo, BesideNameKeepsTheSeparator) {
  const struct {
    std::string name, beside;
  } cases[] = {
      {"prog.cof", "prog.hex"},        {"work\\prog.cof", "work\\prog.hex"},
      {"work/prog.cof", "work/prog.hex"}, {"/prog.cof", "/prog.hex"},
      {"a/b\\prog.cof", "a/b\\prog.hex"},
  };
  for (const auto& c : cases) {
    FileInfo info(c.name);
    EXPECT_EQ(info.besideName(info.basename() + ".hex"), c.beside) << c.name;
  }
}

TEST(FileInfo, ExistenceTests) {
  TempDir dir;
  writeFile(dir.file("main.o"), "x");
  writeFile(dir.file(".lkr"), "x");
  EXPECT_TRUE(FileInfo(dir.file("main.o")).fileExists());
  EXPECT_TRUE(FileInfo(dir.file("main.o")).pathExists());
  EXPECT_FALSE(FileInfo(dir.file("other.o")).fileExists());
  // The file is there, but its basename is empty, and a name without a basename does not count as
  // existing.
  EXPECT_FALSE(FileInfo(dir.file(".lkr")).fileExists());
  EXPECT_FALSE(FileInfo(dir.path() + "/").fileExists());
  EXPECT_TRUE(FileInfo(dir.path() + "/").pathExists());
  EXPECT_TRUE(FileInfo(dir.path()).fileExists()) << "a directory exists as a file too";
  // An empty path is not taken for the current directory.
  EXPECT_FALSE(FileInfo("main.o").pathExists());
  EXPECT_FALSE(FileInfo("").fileExists());
  EXPECT_TRUE(DirInfo(dir.path()).dirExists());
  EXPECT_FALSE(DirInfo(dir.file("main.o")).dirExists());
  EXPECT_FALSE(DirInfo("").dirExists());
  EXPECT_TRUE(FileInfo("/").pathExists());
}

// A directory exists for DirInfo only when it can be opened: one that may
// not be read is there, but does not count.
TEST(FileInfo, DirectoriesThatCannotBeOpenedDoNotExist) {
  std::string reason = whyNotUnprivileged();
  if (!reason.empty())
    GTEST_SKIP() << reason;
  TempDir dir;
  // Mode 0300 lets the owner write and search but not read, so opening the directory fails; 0500
  // allows reading and searching.
  ASSERT_EQ(::mkdir(dir.file("closed").c_str(), 0300), 0);
  ASSERT_EQ(::mkdir(dir.file("open").c_str(), 0500), 0);
  giveToUnprivilegedUser(dir.path());
  RunResult result = runInChildUnprivileged([&] {
    std::printf("%d%d%d %d%d\n", DirInfo(dir.file("closed")).dirExists(), DirInfo(dir.file("open")).dirExists(),
                FileInfo(dir.file("closed")).fileExists(), FileInfo(dir.file("closed/x.o")).pathExists(),
                FileInfo(dir.file("open/x.o")).pathExists());
  });
  // The closed directory is no DirInfo directory but does exist as a file, and a path through it
  // fails. The path of open/x.o exists although x.o itself was never created.
  EXPECT_EQ(result.output, "011 01\n");
}

} // namespace
