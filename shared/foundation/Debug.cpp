/*
 * Keeps the trace switches in one map by name, so objects of the same name share a value.
 */
#include "Debug.h"

std::map<std::string, int>& Debug::registry() {
  static std::map<std::string, int> cSwitch;
  return cSwitch;
}

// Unlike the two-argument constructor, emplace() leaves an existing value alone.
Debug::Debug(const std::string& name) : cSwitchName(name) { registry().emplace(name, 0); }

Debug::Debug(const std::string& name, int value) : cSwitchName(name) { registry()[name] = value; }

Debug::operator bool() const { return registry()[cSwitchName] != 0; }

void Debug::cleanup() { registry().clear(); }
