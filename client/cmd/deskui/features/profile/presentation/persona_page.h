#pragma once

// The agent persona of the signed-in profile ("/settings/persona"): how the assistant addresses
// the user, its name, its style and free instructions, saved against the revision it came from.

#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/persona.h"
#include "features/account/identity/domain/persona_controller.h"

#include <QCoroTask>

#include <optional>

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QPushButton;

namespace core::widgets {
class AppTextField;
class BusyButton;
}  // namespace core::widgets

namespace features::identity {

class PersonaPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit PersonaPage(QWidget* parent = nullptr);

  // "loading", "failed" or "form".
  [[nodiscard]] QString bodyState() const;
  [[nodiscard]] bool isDirty() const { return dirty_; }
  [[nodiscard]] PersonaPreset selectedPreset() const { return preset_; }

  // The save button and Control+S.
  QCoro::Task<> save();
  // Fields back to the defaults; saved only when the user saves.
  void restoreDefaults();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  QWidget* setupForm();
  QWidget* setupPresetRows();
  void resetFor(const std::optional<core::services::ProfileIdentityScope>& scope);
  // The retry and reload buttons.
  void reloadPersona();
  void scheduleCopy(const PersonaSnapshot& snapshot);
  void copyIn(const PersonaSnapshot& snapshot);
  void rebaseOnto(const PersonaSnapshot& snapshot);
  void updateCounters();
  void markDirty();
  void applyEnablement(bool saving);
  [[nodiscard]] PersonaDraft currentDraft() const;
  [[nodiscard]] QWidget* fieldFor(const QString& key) const;

  std::optional<core::services::ProfileIdentityScope> shownScope_;
  std::optional<qint64> loadedRevision_;
  // The persona the fields were filled from: what the user changed is what differs from it.
  std::optional<PersonaDraft> loadedDraft_;
  std::optional<qint64> pendingRevision_;
  PersonaPreset preset_ = PersonaPreset::professional;
  bool dirty_ = false;
  bool filling_ = false;
  bool saving_ = false;
  // A reload the user asked for is on its way: the edits go over what it brings, on its revision.
  bool rebaseOnLoad_ = false;
  std::optional<PersonaPhase> lastPhase_;
  // The failure shown came from a save, not from the watch.
  bool saveFailed_ = false;

  QLabel* title_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* loadingLabel_ = nullptr;
  QLabel* loadFailedText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QLabel* scopeTitle_ = nullptr;
  QLabel* scopeAccount_ = nullptr;
  QLabel* scopeSpace_ = nullptr;
  QLabel* scopeDescription_ = nullptr;
  QWidget* errorSummary_ = nullptr;
  QLabel* errorTitle_ = nullptr;
  QLabel* errorHelp_ = nullptr;
  QPushButton* reload_ = nullptr;
  QLabel* identityHeading_ = nullptr;
  QLabel* styleHeading_ = nullptr;
  core::widgets::AppTextField* address_ = nullptr;
  core::widgets::AppTextField* name_ = nullptr;
  QButtonGroup* presetGroup_ = nullptr;
  QList<QRadioButton*> presetButtons_;
  QList<QLabel*> presetDescriptions_;
  QLabel* customLabel_ = nullptr;
  QPlainTextEdit* custom_ = nullptr;
  QLabel* customHelp_ = nullptr;
  QPushButton* restore_ = nullptr;
  core::widgets::BusyButton* save_ = nullptr;
};

}  // namespace features::identity
