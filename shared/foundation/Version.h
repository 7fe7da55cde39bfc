/*
 * Offers static functions alone, so no object is needed; bannerOf() puts notice() on the line
 * below a program's identification.
 */
#ifndef OSTREL_FOUNDATION_VERSION_H
#define OSTREL_FOUNDATION_VERSION_H

// The identification texts of the toolchain.
class Version {
public:
  static const char* linker();
  static const char* librarian();
  static const char* coff2cod();
  static const char* coff2cod_short();
  static const char* coff2hex();
  static const char* coffdump();
  static const char* coddump();
  static const char* disasm();
  static const char* notice();
};

#endif
