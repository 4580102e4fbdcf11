#pragma once

// The AI workbench page made with the parts its opener gives it; the route table calls this, so
// that it needs no more of the page than its parts.

#include "features/agent/workbench/presentation/chat_page_parts.h"

#include <QString>

#include <optional>

class QWidget;

namespace features::agent {

// The page keeps its own copy of parts; a part left empty is the plain default.
[[nodiscard]] QWidget* makeChatPage(const ChatPageParts& parts, std::optional<QString> prompt = std::nullopt,
                                    QString pageKey = {}, QWidget* parent = nullptr);

}  // namespace features::agent
