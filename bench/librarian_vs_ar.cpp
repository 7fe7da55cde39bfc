// Creates, lists and extracts a library of 2,000 members of about 2 KiB each
// with vandry, side by side with GNU ar (ar rc, ar t, ar x) on the same member
// files: the two run in turn, and the medians and the median ratio are printed.
// Usage: bench_librarian_vs_ar [members] [runs]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CoffBuilder.h"
#include "RunProgram.h"
#include "Timing.h"

namespace {

// Removes a file, or every file of a directory, before a run that makes them anew.
std::function<void()> removing(const std::string& path) {
  return [path] {
    std::error_code ignored;
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path))
        std::filesystem::remove(entry.path(), ignored);
    } else {
      std::filesystem::remove(path, ignored);
    }
  };
}

} // namespace

int main(int argc, char** argv) {
  const int members = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < members; ++i) {
    CoffBuilder coff;
    coff.timdat = 1700000000;
    coff.optionalHeader = CoffBuilder::OptionalHeader(0x5678, 0, 0x0101, 14, 8);
    int text = coff.addSection(CoffBuilder::Section(".code", 0x20, std::string(1900, static_cast<char>(i))));
    char symbol[32];
    std::snprintf(symbol, sizeof symbol, "function_%05d", i);
    coff.addSymbol(CoffBuilder::Symbol(symbol, 0, static_cast<int16_t>(text), 0x20, 2));
    coff.addSymbol(CoffBuilder::Symbol("local", 4, static_cast<int16_t>(text), 0, 3));
    char name[32];
    std::snprintf(name, sizeof name, "m%05d.o", i);
    writeFile(dir.file(name), coff.build().bytes);
    names.push_back(name);
  }
  const std::string vandry = binDirectory() + "/vandry";
  const std::string out = dir.file("out");
  std::filesystem::create_directory(out);
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), names.begin(), names.end());
    return head;
  };
  struct {
    const char* what;
    TimedCommand ours, theirs;
  } commands[] = {
      {"create", {with({vandry, "/q", "/c", "x.lib"}), dir.path(), removing(dir.file("x.lib"))},
       {with({"ar", "rc", "x.a"}), dir.path(), removing(dir.file("x.a"))}},
      {"list", {{vandry, "/t", "x.lib"}, dir.path(), nullptr}, {{"ar", "t", "x.a"}, dir.path(), nullptr}},
      {"extract", {{vandry, "/q", "/x", "../x.lib"}, out, removing(out)}, {{"ar", "x", "../x.a"}, out, removing(out)}},
  };
  std::printf("%d members of about 2 KiB, vandry and ar in turn, medians of %d runs:\n", members, runs);
  for (const auto& command : commands) {
    Comparison c = compareAlternating(command.ours, command.theirs, runs);
    std::printf("  %-8s vandry %7.1f ms   ar %7.1f ms   ratio %.2f\n", command.what, c.first * 1000,
                c.second * 1000, c.ratio);
  }
  return 0;
}
