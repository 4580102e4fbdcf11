#pragma once

// The verdict of the node agent on a skill's dependencies as a small badge, and the dialog that
// lists every dependency with its state and offers the install of a missing MCP server.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/skill_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <optional>

class QPushButton;

namespace features::agent {

// True when the dependency was installed.
using SkillDependencyInstall = std::function<QCoro::Task<bool>(SkillDependencyStatus)>;

[[nodiscard]] QString skillDependencyReasonLabel(const QWidget* context, SkillDependencyReason reason);
// The reason, and for a secret the line naming its variable and script.
[[nodiscard]] QString skillDependencyDetailsLabel(const QWidget* context, const SkillDependencyStatus& status);

class SkillDependencyBadge final : public QToolButton {
  Q_OBJECT

 public:
  SkillDependencyBadge(std::optional<SkillDependencyInspection> inspection, bool canSelect,
                       SkillDependencyInstall install, QWidget* parent = nullptr);

  // Shows a later verdict or selectability on the same button.
  void setVerdict(std::optional<SkillDependencyInspection> inspection, bool canSelect);

 private:
  void applyTheme();

  std::optional<SkillDependencyInspection> inspection_;
  bool canSelect_;
  SkillDependencyInstall install_;
};

class SkillDependencyInspectionDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  SkillDependencyInspectionDialog(QWidget* parent, SkillDependencyInspection inspection, SkillDependencyInstall install);

  [[nodiscard]] bool isInstalling() const { return installing_.has_value(); }
  QCoro::Task<> installDependency(SkillDependencyStatus status);

 private:
  void refresh();

  SkillDependencyInspection inspection_;
  SkillDependencyInstall install_;
  std::optional<QString> installing_;
};

// A click outside closes it.
void showSkillDependencyInspection(QWidget* context, SkillDependencyInspection inspection,
                                   SkillDependencyInstall install);

}  // namespace features::agent
