#pragma once

// A name from outside (a file, a peer, a model) as it may stand inside a message: as it is when it
// cannot change the order of the text around it, else each of its lines set apart between FSI
// (U+2068) and PDI (U+2069), its own unmatched isolate marks balanced so that the closing PDI is
// the one that ends it. A name of left-to-right and neutral characters cannot move what surrounds
// it; one with right-to-left letters, Arabic digits or direction marks could. Every text argument
// of the text table goes in this way (fillPlaceholders); a message built without the table puts a
// name in through this.

#include <QString>

namespace core::i18n {

[[nodiscard]] QString isolatedName(const QString& name);

}  // namespace core::i18n
