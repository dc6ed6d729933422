#include "platform/posix/codeset.h"

#include <strings.h>

#include <clocale>

#include "platform/posix/cp932_text.h"

namespace posix {

const char* Codeset::Name() const {
  if (!name_) {
    std::setlocale(LC_ALL, "");
    name_ = LocaleCodeset();
  }
  return name_->c_str();
}

bool Codeset::IsUtf8() const {
  const char* name = Name();
  return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

}  // namespace posix
