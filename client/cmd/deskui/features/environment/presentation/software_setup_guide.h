#pragma once

// What the software page reads from the software environment as a whole or one component at a
// time: the set-up guide's capability groups and to-do texts, the supply-chain entries, the
// repair label, and the texts they copy.

#include "features/environment/domain/environment_models.h"
#include "features/environment/domain/software_info.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace features::environment {

struct CapabilityGroup final {
  QString label;
  QString icon;
  bool ready = false;
  bool operator==(const CapabilityGroup&) const = default;
};

// MCP tool installation, Mermaid diagrams, document conversion, audio and video processing, in
// that order; a group is ready when each of its components is present and ready.
[[nodiscard]] QList<CapabilityGroup> softwareCapabilityGroups(const SoftwareInfo& info, const EnvironmentTexts& texts);

// "未安装", "建议升级", "已就绪" or "运行依赖异常".
[[nodiscard]] QString softwareStatusLabel(const SoftwareItem& item, const EnvironmentTexts& texts);
// The to-do line of an item that needs action: install, repair with its dependencies, or upgrade.
[[nodiscard]] QString softwareActionText(const SoftwareItem& item, const EnvironmentTexts& texts);
// Every action-required item's block (name and status, recommended version, install guide),
// in repair order, one empty line apart.
[[nodiscard]] QString allInstallGuidesText(const SoftwareInfo& info, const EnvironmentTexts& texts);
// The supply-chain entries of an item: label and value, only those with a value.
[[nodiscard]] QList<std::pair<QString, QString>> softwareManifestEntries(const SoftwareItem& item,
                                                                         const EnvironmentTexts& texts);

// "优先处理包管理器", "修复/升级" or "安装".
[[nodiscard]] QString softwareRepairLabel(const SoftwareItem& item, const EnvironmentTexts& texts);

// Runs a repair of the given component ids (the install-all button passes every action-required
// id in repair order).
using SoftwareRepair = std::function<void(QWidget* origin, QStringList componentIds)>;

// Copies to the clipboard and reports success.
void copyWithFeedback(QWidget* origin, const QString& text, const QString& message);

}  // namespace features::environment
