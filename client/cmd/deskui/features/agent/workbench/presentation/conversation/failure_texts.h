#pragma once

// One sentence for the user per failure of a run, a workspace Git read or a tool call, always
// ending with the stable diagnostic id so that it can be quoted to support. Only the public code
// (and, for runs, the recovery advice) reaches the text: never raw error text.

#include "core/i18n/i18n_service.h"
#include "features/agent/domain/models/stream_event.h"

#include <QString>

#include <optional>

class QWidget;

namespace features::agent {

using TextTable = std::optional<core::i18n::I18nService>;

[[nodiscard]] QString localizedStreamFailureMessage(const TextTable& table, const std::optional<AgentFailureInfo>& failure);
[[nodiscard]] QString localizedWorkspaceFailureMessage(const TextTable& table, std::optional<PublicErrorCode> code);
[[nodiscard]] QString localizedToolFailureMessage(const TextTable& table, std::optional<PublicErrorCode> code);

// The same with the table in force at the widget's place.
[[nodiscard]] QString localizedStreamFailureMessage(const QWidget* context, const std::optional<AgentFailureInfo>& failure);
[[nodiscard]] QString localizedWorkspaceFailureMessage(const QWidget* context, std::optional<PublicErrorCode> code);
[[nodiscard]] QString localizedToolFailureMessage(const QWidget* context, std::optional<PublicErrorCode> code);

}  // namespace features::agent
