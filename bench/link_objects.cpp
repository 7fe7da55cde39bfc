// A whole link through the linker program: N generated Core16E objects against
// a library of 2,000 members, timed side by side with cp of the same input
// files into an empty directory, the two runs taken in turn so that a drift of
// the machine's speed touches both alike.
//
// Each object has a code section of 64 words with 16 relocations (MOVLB and
// the register address of an initialised and an uninitialised variable in
// each of its two functions, and two-word calls to functions of two other
// objects and to two library members), an initialised and an uninitialised
// data section, a ".file" entry, line entries and 20 symbols: the two functions, six code
// labels, four labels of each data section and the four names it calls. Each
// library member has one function with a variable of its own; the objects
// call every member once the link has 1,000 objects. The objects share their
// section names, as code assembled without names of its own does (a name per
// object would pass the 32,767 sections that an executable can number).
//
//   bench_link_objects [COUNT...]     default: 500 2000 8000 objects
//
// The inputs are made under $TMPDIR/ostrel-bench-link and removed at the end,
// unless OSTREL_BENCH_KEEP is set (to profile the link on them).
//
// For each count: the median wall time of the link and of the copy, the
// median of their ratios, the link's peak resident memory (the child's
// getrusage) and the input bytes.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "GeneratedObjects.h"
#include "Timing.h"

namespace {

namespace fs = std::filesystem;

const int kMembers = 2000;
const int kRuns = 5;

std::string hex4(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Object k of n: functions f<k>a and f<k>b, 32 words each.
std::string objectDescription(int k, int n) {
  const std::string id = std::to_string(k);
  const std::string nextA = "f" + std::to_string((k + 1) % n) + "a";
  const std::string nextB = "f" + std::to_string((k + 7) % n) + "b";
  const std::string libA = "lib" + std::to_string((2 * k) % kMembers);
  const std::string libB = "lib" + std::to_string((2 * k + 1) % kMembers);
  std::ostringstream d;
  // A line entry for the first four words of each function: a section of the
  // executable holds at most 65,535, which 8,000 objects nearly fill.
  int line = 1;
  int wordsOfFunction = 0;
  auto word = [&](unsigned value, const std::string& relocation = std::string()) {
    d << "  word " << hex4(value);
    if (wordsOfFunction++ < 4)
      d << " line " << line++;
    d << (relocation.empty() ? "" : " " + relocation) << "\n";
  };
  auto function = [&](const std::string& name, const std::string& initialised, const std::string& uninitialised,
                      const std::string& callee, const std::string& member, int firstLabel) {
    d << "function " << name << " global calls " << callee << " " << member << "\n";
    wordsOfFunction = 0;
    word(0x0100, "MOVLB " + initialised);
    word(0x5100, "F " + initialised); // MOVF f,W,BANKED
    word(0x0100, "MOVLB " + uninitialised);
    word(0x6F00, "F " + uninitialised); // MOVWF f,BANKED
    for (int label = firstLabel; label < firstLabel + 3; ++label) {
      d << "label l" << id << "_" << label << "\n";
      for (int i = 0; i < 6; ++i)
        word(0x0000); // NOP
    }
    word(0xEC00, "CALL " + callee);
    word(0xF000, "CALL2 " + callee);
    word(0xEC00, "CALL " + member);
    word(0xF000, "CALL2 " + member);
    for (int i = 0; i < 5; ++i)
      word(0x0000);
    word(0x0012); // RETURN
  };
  d << "processor K16E-172\nsource obj" << id << ".src\n";
  d << "section .code code\n";
  function("f" + id + "a", "d" + id + "_0", "u" + id + "_0", nextA, libA, 0);
  function("f" + id + "b", "d" + id + "_2", "u" + id + "_2", nextB, libB, 3);
  d << "section .idata idata\n";
  d << "label d" << id << "_0 global\nlabel d" << id << "_1\n  data " << hex4(k).substr(2) << "\n";
  d << "label d" << id << "_2 global\nlabel d" << id << "_3\n  data 2A\n";
  d << "section .udata udata\n";
  d << "label u" << id << "_0 global\nlabel u" << id << "_1\n  space 1\n";
  d << "label u" << id << "_2 global\nlabel u" << id << "_3\n  space 1\n";
  d << "extern " << nextA << " " << nextB << " " << libA << " " << libB << "\n";
  return d.str();
}

std::string memberDescription(int j) {
  const std::string id = std::to_string(j);
  std::ostringstream d;
  d << "processor K16E-172\nsource lib" << id << ".src\n"
    << "section .code_lib code\n"
    << "function lib" << id << " global\n"
    << "  word 0100 line 1 MOVLB w" << id << "\n"
    << "  word 2B00 line 2 F w" << id << "\n" // INCF f,F,BANKED
    << "  word 0012 line 3\n"
    << "section .udata_lib udata\n"
    << "label w" << id << " global\n  space 2\n";
  return d.str();
}


const char* const kCommands =
    "CODEPAGE   NAME=vectors START=0x0    END=0x17     PROTECTED\n"
    "CODEPAGE   NAME=program START=0x18   END=0x1FFFFF\n"
    "ACCESSBANK NAME=access  START=0x0    END=0x5F\n"
    "DATABANK   NAME=gpr     START=0x60   END=0xFEFF\n"
    "ACCESSBANK NAME=sfr     START=0xFF60 END=0xFFFF   PROTECTED\n"
    "STACK SIZE=0x100\n";

// A failing run ends the benchmark.
ChildRun runOrEnd(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory) {
  ChildRun run = runChild(program, arguments, directory);
  if (run.status != 0) {
    std::fprintf(stderr, "failed: %s in %s\n", program.c_str(), directory.c_str());
    std::exit(1);
  }
  return run;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<int> counts = countsFromArguments(argc, argv, {500, 2000, 8000});
  const bool keep = std::getenv("OSTREL_BENCH_KEEP") != nullptr;
  const char* base = std::getenv("TMPDIR");
  const fs::path root = fs::path(base != nullptr && *base != '\0' ? base : "/tmp") / "ostrel-bench-link";
  fs::remove_all(root);
  fs::create_directories(root / "library");

  // The library: made once by the librarian from its members.
  std::vector<std::string> members;
  for (int j = 0; j < kMembers; ++j) {
    members.push_back("lib" + std::to_string(j) + ".o");
    writeObject(memberDescription(j), (root / "library" / members.back()).string());
  }
  std::vector<std::string> create = {"/q", "/c", "calls.lib"};
  create.insert(create.end(), members.begin(), members.end());
  runOrEnd(programDirectory() + "/vandry", create, (root / "library").string());

  std::printf("%8s %11s %10s %10s %10s %11s %12s %9s\n", "objects", "input", "link (s)", "cp (s)", "link/cp",
              "peak (MB)", "peak/input", "s/1000");
  for (int n : counts) {
    const fs::path in = root / ("in" + std::to_string(n));
    fs::create_directories(in);
    std::vector<std::string> files;
    for (int k = 0; k < n; ++k) {
      files.push_back("obj" + std::to_string(k) + ".o");
      writeObject(objectDescription(k, n), (in / files.back()).string());
    }
    fs::copy_file(root / "library" / "calls.lib", in / "calls.lib");
    std::FILE* commands = std::fopen((in / "link.lkr").c_str(), "w");
    std::fputs(kCommands, commands);
    std::fclose(commands);
    files.push_back("calls.lib");
    files.push_back("link.lkr");
    uintmax_t inputBytes = 0;
    for (const std::string& file : files)
      inputBytes += fs::file_size(in / file);

    std::vector<std::string> link = {"/q", "/l", ".", "/m", "out.map", "/o", "out.cof"};
    link.insert(link.end(), files.begin(), files.end());
    const fs::path copy = root / "copy";
    std::vector<std::string> cp = files;
    cp.push_back(copy.string());

    std::vector<double> linkSeconds, cpSeconds, ratios;
    long peak = 0;
    for (int round = 0; round <= kRuns; ++round) { // round 0 warms up
      fs::remove_all(copy);
      fs::create_directory(copy);
      ChildRun linked = runOrEnd(programDirectory() + "/_ostrel", link, in.string());
      ChildRun copied = runOrEnd("cp", cp, in.string());
      if (round == 0)
        continue;
      linkSeconds.push_back(linked.seconds);
      cpSeconds.push_back(copied.seconds);
      ratios.push_back(linked.seconds / copied.seconds);
      peak = std::max(peak, linked.peakKilobytes);
    }
    const double megabytes = peak / 1024.0;
    std::printf("%8d %9.1fMB %10.3f %10.3f %10.2f %11.1f %12.2f %9.3f\n", n, inputBytes / 1048576.0,
                median(linkSeconds), median(cpSeconds), median(ratios), megabytes,
                megabytes * 1048576.0 / inputBytes, median(linkSeconds) * 1000.0 / n);
    std::fflush(stdout);
    if (!keep)
      fs::remove_all(in);
  }
  if (!keep)
    fs::remove_all(root);
  return 0;
}
