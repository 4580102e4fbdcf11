#pragma once

// One voice guest: its profile, its templates, its capability grants and its revocation. Shown
// from the scope's voice identity state; while that reloads the guest is briefly not found.

#include "core/i18n/i18n_service.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"
#include "features/profile/presentation/voice_guest_actions.h"

#include <QCoroTask>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace features::identity {

class VoiceSectionCard;

class GuestDetailPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  GuestDetailPage(QString guestId, VoiceGuestNavigation navigation = {}, QWidget* parent = nullptr);

  // "not_found" or "cards".
  [[nodiscard]] QString bodyState() const;
  // Asks, revokes, and closes the page when the revocation went through.
  QCoro::Task<void> revoke();

 protected:
  void updateView() override;

 private:
  void setupCards();
  void showCards(const std::optional<core::i18n::I18nService>& table, const VoiceIdentityPageState& state,
                 const ProfileGuest& guest);
  [[nodiscard]] std::optional<ProfileGuest> currentGuest() const;

  QString guestId_;
  VoiceGuestNavigation navigation_;
  std::optional<core::services::ProfileIdentityScope> scope_;
  std::optional<VoiceIdentityPageState> shown_;
  QWidget* back_ = nullptr;
  QLabel* title_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* notFound_ = nullptr;
  QWidget* cards_ = nullptr;
  QVBoxLayout* cardColumn_ = nullptr;
  // The cards, made once; a guest that is no longer active keeps them without its actions.
  VoiceSectionCard* profile_ = nullptr;
  QLabel* remark_ = nullptr;
  QPushButton* edit_ = nullptr;
  VoiceSectionCard* templates_ = nullptr;
  QLabel* noTemplates_ = nullptr;
  VoiceTemplateList* templateList_ = nullptr;
  QPushButton* enroll_ = nullptr;
  VoiceSectionCard* capabilities_ = nullptr;
  QLabel* capabilityNotice_ = nullptr;
  QLabel* capabilityCount_ = nullptr;
  QPushButton* manage_ = nullptr;
  VoiceSectionCard* danger_ = nullptr;
  QPushButton* revoke_ = nullptr;
};

}  // namespace features::identity
