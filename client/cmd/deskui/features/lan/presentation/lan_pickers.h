#pragma once

// The native pickers the LAN pages open, behind a provider so that tests and renders can answer
// for the user. Each takes the title text the page gives.

#include "core/state/state.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace core::feedback {
class AppFeedbackNotifier;
}

namespace features::lan_sharing {

struct LanFilePickers final {
  // One folder, or none when cancelled.
  std::function<std::optional<QString>(QWidget* parent, const QString& title)> pickFolder;
  // Any number of files; empty when cancelled.
  std::function<QStringList(QWidget* parent, const QString& title)> pickFiles;
};

[[nodiscard]] LanFilePickers nativeLanFilePickers();

extern const core::state::Provider<LanFilePickers> lanFilePickersProvider;

// The app-wide feedback of the widget's scope, or null outside every scope.
[[nodiscard]] core::feedback::AppFeedbackNotifier* lanFeedback(const QWidget* context);

}  // namespace features::lan_sharing
