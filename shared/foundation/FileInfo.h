#ifndef OSTREL_FOUNDATION_FILEINFO_H
#define OSTREL_FOUNDATION_FILEINFO_H

#include <ostream>
#include <string>

// A file name split once at its last separator ('/' or '\') into directory,
// base name and extension (with its dot).
class FileInfo {
public:
  explicit FileInfo(const std::string& name);

  std::string path() const { return cPath; }
  std::string basename() const { return cBasename; }
  std::string ext() const { return cExt; }
  std::string name() const { return cBasename + cExt; }
  std::string fullName() const;
  bool hasPath() const { return !cPath.empty(); }
  bool hasName() const { return !cBasename.empty(); }
  bool pathExists() const;
  bool fileExists() const;
  void print(std::ostream& os) const;
  // A name in the same directory, joined with the separator this name had;
  // how the converters name their output files beside their input.
  std::string besideName(const std::string& name) const;

private:
  std::string cPath;
  char cSeparator = '/';
  std::string cBasename;
  std::string cExt;
};

class DirInfo {
public:
  explicit DirInfo(const std::string& name) : cDirName(name) {}

  std::string name() const { return cDirName; }
  bool dirExists() const;
  void print(std::ostream& os) const;

private:
  std::string cDirName;
};

#endif
