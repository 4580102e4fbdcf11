/*
 * Names the platform whose Linux rules ComponentPaths::current() then applies.
 */
#include "core/update/component_paths.h"

namespace core::update {

QString hostPlatform() { return QStringLiteral("linux"); }

}  // namespace core::update
