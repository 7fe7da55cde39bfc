#include "Coff2Cod.h"
#include "FileInfo.h"
#include "TextField.h"
#include "Version.h"

namespace {

// Source holds 63 characters. A longer path would be opened cut short, so
// the file is always written under its full name, and Source keeps what
// fits: the whole path, or else the file name alone.
std::string sourceField(const std::string& codFileName) {
  const std::size_t size = sizeof(Directory::Source);
  if (codFileName.size() <= size)
    return codFileName;
  return FileInfo(codFileName).name().substr(0, size);
}

template <std::size_t N> void setCutText(int8_t& length, char (&field)[N], const std::string& text) {
  setText(length, field, text.substr(0, N));
}

} // namespace

void Coff2Cod::createDirectory(Coff& coff) {
  cDirectory.push_back(Directory());
  Directory& first = cDirectory.front();
  cCodFileName = codFileName(coff);
  setCutText(first.SourceLen, first.Source, sourceField(cCodFileName));
  setCutText(first.VersionLen, first.Version, Version::coff2cod_short());
  setCutText(first.NoticeLen, first.Notice, Version::notice());
  setCutText(first.ProcessorLen, first.Processor, getPcdProcName(cProcType));
}
