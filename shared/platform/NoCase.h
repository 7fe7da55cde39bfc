#ifndef OSTREL_PLATFORM_NOCASE_H
#define OSTREL_PLATFORM_NOCASE_H

#include <string>

namespace platform {

// Case-insensitive comparison: ASCII only, whatever the locale.
int compareNoCase(const std::string& a, const std::string& b);
bool equalNoCase(const std::string& a, const std::string& b);

} // namespace platform

#endif
