#include "Coff.h"

#include <memory>

#include "Error.h"
#include "RunFiles.h"
#include "RecordPredicates.h"

bool Coff::namesAFile(const std::string& name) {
  if (!platform::isStream(name))
    return true;
  Error::report(Error::error, "Coff::namesAFile()",
                "Coff file '" + name + "' is a stream, not a file: the output file names are made from the input "
                "file's name.",
                false);
  return false;
}

// A relocatable object would convert into overlapping records at address 0.
// A file without the optional header is refused for that, by the reader or
// the converter.
Coff* Coff::makeExecutable(const std::string& name) {
  std::unique_ptr<Coff> coff(make(name));
  if (coff && coff->cFileHdr.f_opthdr == OPTHDR_SIZE && !isExecutable(coff->cFileHdr)) {
    Error::report(Error::error, "Coff::makeExecutable()",
                  "Coff file '" + name + "' is not an executable: its file header lacks the executable flag.", false);
    return nullptr;
  }
  return coff.release();
}
