#pragma once

#include <QString>

#include <optional>

namespace core::update {

// Negative, 0 or positive as left is lower than, equal to or greater than right; none when either
// is not a version of the form [v]MAJOR.MINOR.PATCH[-PRE][+BUILD]. Build metadata is ignored.
[[nodiscard]] std::optional<int> compareSemanticVersions(const QString& left, const QString& right);

// The version printed by a node agent's "-version" ("Node Agent v1.2.3"), none when absent.
[[nodiscard]] std::optional<QString> nodeAgentVersionFromOutput(const QString& output);
// The version printed by an updater's "version" ("Vantrel Updater v1.0.0"), none when absent.
[[nodiscard]] std::optional<QString> updaterVersionFromOutput(const QString& output);

}  // namespace core::update
