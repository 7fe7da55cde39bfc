#ifndef OSTREL_PLATFORM_FILESYSTEM_H
#define OSTREL_PLATFORM_FILESYSTEM_H

#include <string>

namespace platform {

// Existence of a file system entry of any kind, links followed; no access
// right is asked.
bool pathExists(const std::string& name);
bool isRegularFile(const std::string& name);
bool isDirectory(const std::string& name);
// Whether the directory can be opened (and it is closed again at once).
bool directoryOpens(const std::string& name);

} // namespace platform

#endif
