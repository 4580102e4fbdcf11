#pragma once

// Parts of the approval dialog: the list of risk reasons, the list of resources an agent action
// will access (also used wherever an agent's accesses are inspected), and boxes for code-like
// text that scroll sideways instead of wrapping.

#include "features/notification/presentation/notification_widgets.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace features::notification {

struct AgentResourceAccess;
enum class ToolApprovalRiskReason : int;

class ToolApprovalRiskReasons final : public QWidget {
 public:
  // Unknown and unspecified reasons are dropped, repeats kept.
  // texts: a widget inside the scope whose language the texts follow.
  ToolApprovalRiskReasons(const QList<ToolApprovalRiskReason>& reasons, ThemeColor color, const QWidget* texts, QWidget* parent = nullptr);
  [[nodiscard]] bool isEmpty() const { return keys_.isEmpty(); }
  [[nodiscard]] const QStringList& keys() const { return keys_; }

 private:
  QStringList keys_;
};

class AgentResourceAccessList final : public QWidget {
 public:
  AgentResourceAccessList(const QList<AgentResourceAccess>& accesses, const QWidget* texts, QWidget* parent = nullptr);
  // "read · project_workspace" translated word by word.
  [[nodiscard]] static QString label(const QWidget* context, const AgentResourceAccess& access);
};

class ScrollableCodeBox final : public QWidget {
 public:
  ScrollableCodeBox(const QString& text, TextLook look, bool background, QWidget* parent = nullptr);
};

class CopyableCodeBox final : public QWidget {
 public:
  CopyableCodeBox(const QString& text, const QString& tooltipKey, const QWidget* texts, QWidget* parent = nullptr);
};

}  // namespace features::notification
