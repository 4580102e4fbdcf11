#pragma once

// The tools the node agent's agent can use, hidden ones included, as the pages that list them
// keep them.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

struct ToolInfo final {
  QString name;
  QString description;

  bool operator==(const ToolInfo&) const = default;
};

class ToolGateway {
 public:
  virtual ~ToolGateway() = default;
  // In the node agent's order; raises the public failures.
  virtual QCoro::Task<QList<ToolInfo>> listAvailableTools() = 0;
};

struct AvailableToolsState final {
  bool isLoading = false;
  QList<ToolInfo> tools;
  // The public message of the last failed load.
  std::optional<QString> error;

  bool operator==(const AvailableToolsState&) const = default;

  // Keeps the tools; an absent error clears it.
  [[nodiscard]] AvailableToolsState copyWith(std::optional<QString> nextError, bool loading) const {
    return AvailableToolsState{loading, tools, std::move(nextError)};
  }
};

}  // namespace features::agent
