#pragma once

// Creates a project, from a novel file that the node agent splits into chapters or as an empty
// manually written one. The dialog closes before the creation call; the list reloads after it.

#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace core::widgets {
class AppTextField;
class ElidedText;
}

namespace features::voice_production {

// The dialog's fields; the provider selector follows the AI provider lists.
class CreateProjectForm final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit CreateProjectForm(QWidget* parent = nullptr);

  core::widgets::AppTextField* name = nullptr;
  core::widgets::AppTextField* file = nullptr;
  core::widgets::AppTextField* output = nullptr;
  QPushButton* importMode = nullptr;
  QPushButton* manualMode = nullptr;
  QCheckBox* autoSplit = nullptr;
  QComboBox* provider = nullptr;  // hidden while no list shows
  QList<QRadioButton*> splitters;
  QPushButton* cancel = nullptr;
  QPushButton* create = nullptr;

  [[nodiscard]] bool manual() const { return manual_; }
  [[nodiscard]] SplitterMode mode() const { return mode_; }
  // The chosen provider while the drop-down of the current mode lists it; none otherwise, so that
  // nothing is sent that the dialog does not show.
  [[nodiscard]] std::optional<QString> providerId();
  void setManual(bool manual);
  void setMode(SplitterMode mode);
  // What a picked file does: fills the path, the name when empty, and the mode for documents.
  void takePickedFile(const QString& path);

 protected:
  void updateView() override;

 private:
  void applyVisibility();

  bool manual_ = false;
  SplitterMode mode_ = SplitterMode::local;
  std::optional<QString> providerId_;
  QWidget* manualHint_ = nullptr;
  QWidget* importPart_ = nullptr;
  QProgressBar* providerBusy_ = nullptr;
  core::widgets::ElidedText* providerError_ = nullptr;
  core::widgets::ElidedText* providerEmpty_ = nullptr;
  core::widgets::ElidedText* providerTitle_ = nullptr;
  QButtonGroup* splitterGroup_ = nullptr;
};

class CreateProjectDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  explicit CreateProjectDialog(QWidget* parent);
  [[nodiscard]] CreateProjectForm* form() const { return form_; }

 private:
  CreateProjectDialog(QWidget* parent, CreateProjectForm* form);
  void create();
  void pickFile();
  void pickOutputDir();

  CreateProjectForm* form_;
};

// Opens the dialog over context, in its scope.
CreateProjectDialog* openCreateProjectDialog(QWidget* context);

}  // namespace features::voice_production
