/*
 * Saves the old path before switching, so destruction can return there.
 */
#include "WorkingDirectory.h"

#include <filesystem>

WorkingDirectory::WorkingDirectory(const std::string& path) : cFormer(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  // With an error_code, a failed return doesn't throw from the destructor.
  std::filesystem::current_path(cFormer, ignored);
}
