#include "FileInfo.h"

#include "FileSystem.h"

FileInfo::FileInfo(const std::string& name) {
  std::string rest = name;
  std::string::size_type separator = name.find_last_of("/\\");
  if (separator != std::string::npos) {
    cSeparator = name[separator];
    cPath = name.substr(0, separator);
    // "/x.o" is an absolute name: its root stays its path. "\x.o" keeps the
    // old meaning of a name without directory.
    if (separator == 0 && name[0] == '/')
      cPath = "/";
    rest = name.substr(separator + 1);
  }
  std::string::size_type dot = rest.find_last_of('.');
  if (dot == std::string::npos) {
    cBasename = rest;
  } else {
    cBasename = rest.substr(0, dot);
    cExt = rest.substr(dot);
  }
}

std::string FileInfo::fullName() const {
  // The root directory already ends in its separator.
  return cPath == "/" ? cPath + name() : cPath + "/" + name();
}

std::string FileInfo::besideName(const std::string& name) const {
  if (!hasPath())
    return name;
  return cPath == "/" ? cPath + name : cPath + cSeparator + name;
}

bool FileInfo::pathExists() const { return hasPath() && DirInfo(cPath).dirExists(); }

bool FileInfo::fileExists() const {
  if (!hasName())
    return false;
  return platform::pathExists(hasPath() ? fullName() : name());
}

void FileInfo::print(std::ostream& os) const {
  os << "path()='" << path() << "' " << std::endl;
  os << "name()='" << name() << "' " << std::endl;
  os << "ext()='" << ext() << "' " << std::endl;
  os << "fullName()='" << fullName() << "' " << std::endl;
  os << "hasName()=" << hasName() << std::endl;
  os << "hasPath()=" << hasPath() << std::endl;
  os << "pathExists()=" << pathExists() << std::endl;
  os << "fileExists()=" << fileExists() << std::endl;
}

// Opened and closed, not merely looked up: a directory that cannot be opened
// does not count.
bool DirInfo::dirExists() const { return platform::directoryOpens(cDirName); }

void DirInfo::print(std::ostream& os) const {
  os << "name()='" << name() << "' " << std::endl;
  os << "dirExists()=" << dirExists() << std::endl;
}
