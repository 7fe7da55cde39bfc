#include "Platform.h"

#include <set>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

#include "Destination.h"

namespace platform {

namespace {

bool gRecording = false;
std::set<std::pair<dev_t, ino_t>> gInputs;

struct HeldPipe {
  dev_t device;
  ino_t inode;
  int descriptor;
};
std::vector<HeldPipe> gHeldPipes;

} // namespace

void beginRun() {
  gRecording = true;
  gInputs.clear();
}

void noteInput(int descriptor) {
  struct stat info;
  if (gRecording && ::fstat(descriptor, &info) == 0)
    gInputs.emplace(info.st_dev, info.st_ino);
}

bool isInputOfRun(const std::string& name) {
  if (gInputs.empty())
    return false;
  std::string path;
  struct stat info;
  int descriptor = -1;
  return findDestination(name, path, info, descriptor) == Found::file && S_ISREG(info.st_mode) &&
         gInputs.count({info.st_dev, info.st_ino}) != 0;
}

bool OutputNames::add(const std::string& name, std::size_t& earlier) {
  const std::size_t place = cAdded++;
  std::string key = fileKey(name);
  if (key.empty())
    return true;
  auto added = cKeys.emplace(key, place);
  earlier = added.first->second;
  return added.second;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::string key = fileKey(a);
  return !key.empty() && key == fileKey(b);
}

// A reader waits for the writer's open and reads to the writer's close: the
// pipe is opened before the run can end in any way, and the system closes it
// however the run ends.
void holdNamedPipes(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::string path;
    struct stat info;
    int own = -1;
    if (findDestination(name, path, info, own) != Found::file || !S_ISFIFO(info.st_mode))
      continue;
    bool held = false;
    for (const HeldPipe& pipe : gHeldPipes)
      held = held || (pipe.device == info.st_dev && pipe.inode == info.st_ino);
    if (held)
      continue;
    int descriptor = openForWriting(path);
    if (descriptor >= 0)
      gHeldPipes.push_back({info.st_dev, info.st_ino, descriptor});
  }
}

int heldNamedPipe(const struct stat& pipe) {
  for (const HeldPipe& held : gHeldPipes)
    if (held.device == pipe.st_dev && held.inode == pipe.st_ino)
      return ::fcntl(held.descriptor, F_DUPFD_CLOEXEC, 0);
  return -1;
}

} // namespace platform
