/*
 * Names the platform; the path rules treat "darwin" the same.
 */
#include "core/update/component_paths.h"

namespace core::update {

QString hostPlatform() { return QStringLiteral("macos"); }

}  // namespace core::update
