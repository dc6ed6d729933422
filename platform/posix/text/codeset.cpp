#include "platform/posix/text/codeset.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <string>

namespace posix {
namespace {

// The names glibc and others give the C and POSIX locales' code set.
bool IsPlainAscii(const std::string& name) {
  return name == "ANSI_X3.4-1968" || strcasecmp(name.c_str(), "ASCII") == 0 ||
         strcasecmp(name.c_str(), "US-ASCII") == 0;
}

// The encoding of the locale set with setlocale.
std::string LocaleCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && *codeset != '\0' ? codeset : "ANSI_X3.4-1968";
}

}  // namespace

const char* Codeset::Name() const {
  if (!name_) {
    std::setlocale(LC_ALL, "");
    // A locale of plain ASCII reads and writes UTF-8, as current tools do:
    // ASCII is the same bytes in both.
    std::string name = LocaleCodeset();
    name_ = IsPlainAscii(name) ? std::string("UTF-8") : std::move(name);
  }
  return name_->c_str();
}

bool Codeset::IsUtf8() const {
  const char* name = Name();
  return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

}  // namespace posix
