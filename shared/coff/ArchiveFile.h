#ifndef OSTREL_COFF_ARCHIVEFILE_H
#define OSTREL_COFF_ARCHIVEFILE_H

// What the library reader, writer, members and index share of a library file
// and of each other; not for use outside the library code.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Archive.h"
#include "Error.h"
#include "InputFile.h"

// Besides the open file, the names of its members' external definitions:
// one piece of memory for many members, in blocks that never move, so that
// the views of the members and the index stay valid.
struct ArchiveFile {
  explicit ArchiveFile(const std::string& fileName) : name(fileName), file(fileName) {}

  std::string_view keep(std::string_view text) {
    if (text.empty())
      return std::string_view();
    if (text.size() > blockSize - used) {
      blockSize = std::max<std::size_t>(kBlockSize, text.size());
      blocks.emplace_back(new char[blockSize]);
      used = 0;
    }
    char* start = blocks.back().get() + used;
    std::memcpy(start, text.data(), text.size());
    used += text.size();
    return std::string_view(start, text.size());
  }

  static constexpr std::size_t kBlockSize = 64 * 1024;
  std::string name;
  platform::InputFile file;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t used = 0;
  std::size_t blockSize = 0;
};

namespace archive {

const char kMagic[] = "!<arch>\n";
const std::size_t kMagicLength = 8;

// Members lie within the first 2 GiB of a library: the stream forms of the
// object reader and writer address a member by an int offset.
const uint64_t kLargestMemberOffset = INT_MAX;

inline void report(const char* where, const std::string& message) {
  Error::report(Error::error, where, message, false);
}

// The index's entries in name order, for the dumps.
std::vector<const std::pair<std::string_view, std::size_t>*> inNameOrder(const Archive& archive);

} // namespace archive

#endif
