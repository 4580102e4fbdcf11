#pragma once

// The dialogs that make and fill roles: add a role, detect the roles of lines with an AI
// provider, import roles from another project, and assign one role to the selected lines.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/responsive_dialog.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace core::widgets {
class AppTextField;
class BusyButton;
class ElidedText;
}

namespace features::voice_production {

// The saved role, or none when closed without saving; a save re-reads the project's roles.
QCoro::Task<std::optional<RoleInfo>> showAddRoleDialog(QWidget* context, QString projectId, QString initialName = {});

class AddRoleDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  AddRoleDialog(QWidget* parent, QString projectId, QString initialName);
  core::widgets::AppTextField* name = nullptr;
  core::widgets::AppTextField* description = nullptr;
  core::widgets::AppTextField* accent = nullptr;
  core::widgets::BusyButton* create = nullptr;
  [[nodiscard]] QString errorText() const;
  [[nodiscard]] const std::optional<RoleInfo>& saved() const { return saved_; }
  QCoro::Task<void> save();

 private:
  AddRoleDialog(QWidget* parent, QString projectId, QString initialName, QWidget* content);
  QString projectId_;
  QLabel* error_ = nullptr;
  std::optional<RoleInfo> saved_;
};

// Detection of the whole chapter (no line ids) or of the given lines. onDone runs once after a
// successful detection; the result stays shown and a new detection needs a new dialog.
class AutoDetectRolesDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  AutoDetectRolesDialog(QWidget* parent, QString projectId, QString chapterId, std::optional<QStringList> lineIds,
                        std::function<void()> onDone);
  QCoro::Task<void> run();
  [[nodiscard]] QString resultText() const { return result_; }
  [[nodiscard]] QPushButton* startButton() const { return start_; }
  [[nodiscard]] QPushButton* closeButton() const { return close_; }
  void chooseProvider(const QString& providerId);
  void setOverride(bool on);

 private:
  class Body;
  AutoDetectRolesDialog(QWidget* parent, QString projectId, QString chapterId, std::optional<QStringList> lineIds,
                        std::function<void()> onDone, Body* body);
  void refresh();

  QString projectId_;
  QString chapterId_;
  std::optional<QStringList> lineIds_;
  std::function<void()> onDone_;
  Body* body_;
  QPushButton* close_;
  QPushButton* start_;
  bool running_ = false;
  QString result_;
};

// Chooses a source project among the others, its roles (all at first) and imports them.
class ImportRolesDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ImportRolesDialog(QWidget* parent, QString projectId);
  QCoro::Task<void> loadProjects();
  QCoro::Task<void> selectProject(QString sourceId);
  QCoro::Task<void> doImport();
  [[nodiscard]] const QList<VoiceProductionProject>& projects() const { return projects_; }
  [[nodiscard]] const QStringList& chosen() const { return chosen_; }
  void toggleRole(const QString& name);
  void toggleAll();
  void back();
  [[nodiscard]] QPushButton* importButton() const;

 private:
  ImportRolesDialog(QWidget* parent, QString projectId, QWidget* content, QList<QWidget*> actions);
  void refresh();

  QString projectId_;
  QWidget* content_;
  QList<QWidget*> actions_;
  QList<VoiceProductionProject> projects_;
  std::optional<QString> projectsFailure_;
  std::optional<QString> sourceId_;
  QList<RoleInfo> sourceRoles_;
  std::optional<QString> rolesFailure_;
  QStringList chosen_;
  bool overwrite_ = false;
  bool loading_ = false;
  QWidget* busy_ = nullptr;
  QWidget* message_ = nullptr;
  core::widgets::ElidedText* messageText_ = nullptr;
  QWidget* projectsTitle_ = nullptr;
  QWidget* rolesHead_ = nullptr;
  core::widgets::ElidedText* rolesTitle_ = nullptr;
  QCheckBox* all_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QCheckBox* overwriteBox_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> projectRows_;
  std::unique_ptr<core::widgets::KeyedRows> roleRows_;
};

void showImportRolesDialog(QWidget* context, QString projectId);

// Chips of the existing roles and a field for a new name; confirming closes, then calls onAssign.
core::widgets::ResponsiveDialog* showAssignRoleDialog(QWidget* context, QStringList roleNames,
                                                      std::function<void(QString)> onAssign);

}  // namespace features::voice_production
