#pragma once

// Voice identity on this computer: protection, the local voice model, the owner's templates, what
// the owner's agent can use, the voice guests and the deletion of all voice data. Everything
// shown is the voice identity state of the current profile scope; every change goes through it.

#include "core/i18n/i18n_service.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"
#include "features/profile/presentation/voice_guest_actions.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace core::widgets {
class StoreBoundSwitch;
}

namespace features::identity {

class OwnerCapabilityCard;
class VoiceGuestRow;
class VoiceSectionCard;

class VoiceGuestSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit VoiceGuestSettingsPage(VoiceGuestNavigation navigation = {}, QWidget* parent = nullptr);
  ~VoiceGuestSettingsPage() override;

  // "profile_loading", "loading", "failed" or "cards".
  [[nodiscard]] QString bodyState() const;

  QCoro::Task<void> setProtection(bool enabled);
  QCoro::Task<void> downloadModel();
  QCoro::Task<void> clearAll();

 protected:
  void updateView() override;

 private:
  using Table = std::optional<core::i18n::I18nService>;
  // Each card is made once and then shown from every new state.
  void setupCards();
  void showCards(const Table& table, const VoiceIdentityPageState& state, const QString& accountName);
  void setupErrorSummary();
  void setupProfileCard();
  void showProfileCard(const Table& table, const QString& accountName);
  void setupProtectionCard();
  void showProtectionCard(const Table& table, const VoiceIdentityPageState& state);
  void setupModelCard();
  void showModelCard(const Table& table, const VoiceIdentityPageState& state);
  void setupOwnerVoiceCard();
  void showOwnerVoiceCard(const Table& table, const VoiceIdentityPageState& state);
  void setupGuestSection();
  void showGuestSection(const Table& table, const VoiceIdentityPageState& state);
  void setupDataSafetyCard();
  void showDataSafetyCard(const Table& table, const VoiceIdentityPageState& state);
  VoiceIdentityPageController* controller();
  // Runs one change of the state holder and tells how it went.
  QCoro::Task<void> runChange(std::function<QCoro::Task<void>(VoiceIdentityPageController&)> change,
                              QString failedKey, QString doneKey);

  VoiceGuestNavigation navigation_;
  std::optional<core::services::ProfileIdentityScope> scope_;
  std::optional<VoiceIdentityPageState> shown_;
  QString shownAccount_;
  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* profileLoading_ = nullptr;
  QLabel* loading_ = nullptr;
  QLabel* failedText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardColumn_ = nullptr;
  OwnerCapabilityCard* ownerCapability_ = nullptr;
  QWidget* errorSummary_ = nullptr;
  QLabel* errorText_ = nullptr;
  VoiceSectionCard* profileCard_ = nullptr;
  QLabel* profileAccount_ = nullptr;
  QLabel* profileLocal_ = nullptr;
  QLabel* profileDesc_ = nullptr;
  VoiceSectionCard* protectionCard_ = nullptr;
  QLabel* protectionTitle_ = nullptr;
  QLabel* protectionState_ = nullptr;
  QCheckBox* protection_ = nullptr;
  core::widgets::StoreBoundSwitch* protectionBound_ = nullptr;
  VoiceSectionCard* modelCard_ = nullptr;
  QLabel* modelStatus_ = nullptr;
  QProgressBar* modelProgress_ = nullptr;
  QPushButton* modelDownload_ = nullptr;
  VoiceSectionCard* ownerCard_ = nullptr;
  QLabel* ownerDesc_ = nullptr;
  QLabel* ownerEmpty_ = nullptr;
  VoiceTemplateList* ownerTemplates_ = nullptr;
  QPushButton* ownerEnroll_ = nullptr;
  VoiceSectionCard* guestCard_ = nullptr;
  QPushButton* guestAdd_ = nullptr;
  QLabel* guestEmpty_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<VoiceGuestRow>> guestRows_;
  VoiceSectionCard* dataCard_ = nullptr;
  QLabel* dataDesc_ = nullptr;
  QPushButton* clear_ = nullptr;
};

}  // namespace features::identity
