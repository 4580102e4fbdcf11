#pragma once

// The client's language and the common protocol's enumeration: the same numbers, two types.

#include "core/i18n/language.h"

#include "vantrel/common/language.pb.h"

namespace core::i18n {

[[nodiscard]] constexpr vantrel::common::Language toWire(Language language) {
  return static_cast<vantrel::common::Language>(language);
}

// A number the client does not know reads as unspecified.
[[nodiscard]] constexpr Language fromWire(int language) {
  return isKnownLanguage(language) ? static_cast<Language>(language) : LANGUAGE_UNSPECIFIED;
}

}  // namespace core::i18n
