/*
 * Answers each question about a name by asking the system afresh: three tests compare the type
 * bits of one stat, the fourth really opens the directory.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

// The type bits of what name leads to; 0 where nothing does.
static mode_t typeOf(const std::string& name) {
  struct stat info;
  // Links are followed, so one whose target is gone counts as nothing.
  return !name.empty() && ::stat(name.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

bool pathExists(const std::string& name) { return typeOf(name) != 0; }
bool isRegularFile(const std::string& name) { return typeOf(name) == S_IFREG; }
bool isDirectory(const std::string& name) { return typeOf(name) == S_IFDIR; }

bool directoryOpens(const std::string& name) {
  DIR* directory = name.empty() ? nullptr : ::opendir(name.c_str());
  if (directory == nullptr)
    return false;
  ::closedir(directory);
  return true;
}

} // namespace platform
