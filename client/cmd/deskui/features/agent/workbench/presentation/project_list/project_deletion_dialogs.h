#pragma once

// Deleting a project from the sidebar: the typed-name confirmation, the choice of what happens
// to the workspace folder, and the report of a purge that did not complete with its retry.
// A retry resends the same request (same client request id and disposition).

#include "features/agent/domain/models/chat_project.h"
#include "features/agent/domain/session/chat_session_gateways.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <optional>

class QWidget;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::agent {

class ProjectDeletionDispositionDialog final {
 public:
  // The keep choice is selected at first; only a managed workspace offers to delete its folder.
  static core::widgets::ResponsiveDialog* open(QWidget* context, const ChatProject& project);
  static QCoro::Task<std::optional<ProjectWorkspaceDisposition>> show(QWidget* context, ChatProject project);
};

class ProjectPurgeResultDialog final {
 public:
  static core::widgets::ResponsiveDialog* open(QWidget* context, const ProjectPurgeReport& report);
  // True when the user asks for a retry.
  static QCoro::Task<bool> show(QWidget* context, ProjectPurgeReport report);
  // The status line, then one line per resource and per blocker, in the report's order.
  [[nodiscard]] static QStringList lines(const QWidget* context, const ProjectPurgeReport& report);
};

// The sidebar's delete flow; a failed deletion call is shown as an error.
QCoro::Task<> confirmProjectDelete(QWidget* sidebar, ChatProject project);

}  // namespace features::agent
