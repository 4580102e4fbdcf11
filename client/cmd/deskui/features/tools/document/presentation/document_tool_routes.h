#pragma once

// The pages of the local document tools by route name (their tool ids), for the route table; the
// catalogue opens them by these locations. Each page's back button runs back.

#include "core/router/route.h"

#include <QString>

#include <functional>
#include <map>

namespace features::document_tools {

enum class TextTransformTab;

// "case", "chinese", "pinyin", "width", "clean", "extract" or "lines"; anything else: the case tab.
[[nodiscard]] TextTransformTab textTransformTabFromQuery(const QString& value);

[[nodiscard]] std::map<QString, core::router::PageBuilder> documentToolPageBuilders(std::function<void()> back);

}  // namespace features::document_tools
