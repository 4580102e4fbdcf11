#pragma once

// What the node agent reports of the machine, its runtime and the workspaces, as the client reads it.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace core::services {

struct WorkspaceItem final {
  QString spaceId;
  QString label;
  bool isDefault = false;
  bool isExpired = false;
  std::optional<QDateTime> notAfter;  // local time
  bool operator==(const WorkspaceItem&) const = default;
};

struct SystemInfo final {
  double cpuPercent = 0;
  double memoryPercent = 0;
  qint64 memoryUsedBytes = 0;
  qint64 processMemoryBytes = 0;
  qint64 routineCount = 0;
  int pluginConnected = 0;
  int pluginTotal = 0;
  QList<WorkspaceItem> workspaces;
  QString activeSpaceId;
  QString activeProfileId;
  QString profileRuntimeState;

  [[nodiscard]] QString memoryUsedFormatted() const;
  [[nodiscard]] QString processMemoryFormatted() const;
  bool operator==(const SystemInfo&) const = default;
};

struct DiagnosticBundle final {
  QByteArray bytes;
  QDateTime generatedAt;  // UTC, whole seconds
};

}  // namespace core::services
