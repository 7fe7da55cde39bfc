#include "FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

bool pathExists(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0;
}

bool isRegularFile(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isDirectory(const std::string& name) {
  struct stat info;
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool directoryOpens(const std::string& name) {
  DIR* directory = name.empty() ? nullptr : ::opendir(name.c_str());
  if (directory == nullptr)
    return false;
  ::closedir(directory);
  return true;
}

} // namespace platform
