#pragma once

// The grant editor of one voice guest: the capabilities the node agent lets the owner delegate,
// made concrete with the knowledge bases and plugins on this machine, each as none, ask or allow;
// changes are saved as revocations and new grants through the scope's voice identity state
// holder. Grants no row lists are shown apart, each with its own revocation.

#include "core/i18n/i18n_service.h"
#include "core/services/profile_identity_scope.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/account/identity/domain/capability_entries.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"
#include "features/profile/presentation/voice_guest_actions.h"

#include <QCoroTask>
#include <QHash>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
template <class Row>
class KeyedRowList;
}

namespace features::identity {

class CapabilityRow;
class OrphanGrantCard;
class VoiceSectionCard;

// The plugins a grant can name (id and display name), from the plugin manager.
extern const core::state::FutureProvider<QList<CapabilityTarget>> capabilityPluginTargetsProvider;

class CapabilityPermissionPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  CapabilityPermissionPage(QString guestId, VoiceGuestNavigation navigation = {}, QWidget* parent = nullptr);
  ~CapabilityPermissionPage() override;

  // "not_found" or "editor".
  [[nodiscard]] QString bodyState() const;
  [[nodiscard]] bool isDirty() const;
  [[nodiscard]] bool saving() const { return saving_; }
  [[nodiscard]] const QList<CapabilityEntry>& entries() const { return entries_; }
  void choose(const QString& accessKey, GrantChoice choice);
  void discard();
  QCoro::Task<void> save();
  // The page's own back action: a dirty page asks before its choices are dropped.
  QCoro::Task<void> back();
  QCoro::Task<void> revokeOrphan(ProfileGuestGrant grant);

 protected:
  void updateView() override;

 private:
  struct Inputs;
  void setupList();
  void showList(const std::optional<core::i18n::I18nService>& table, const ProfileGuest& guest, bool mutating);
  [[nodiscard]] std::optional<ProfileGuest> currentGuest();

  QString guestId_;
  VoiceGuestNavigation navigation_;
  std::optional<core::services::ProfileIdentityScope> scope_;
  QHash<QString, GrantChoice> pending_;
  QList<CapabilityEntry> entries_;
  bool saving_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QLabel* title_ = nullptr;
  QToolButton* backButton_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* notFound_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  // The list's parts, made once: the context, the security notice, a row per capability and a
  // card per grant no row lists.
  VoiceSectionCard* context_ = nullptr;
  QLabel* contextText_ = nullptr;
  QFrame* notice_ = nullptr;
  QLabel* noticeTitle_ = nullptr;
  QLabel* noticeText_ = nullptr;
  QLabel* groups_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<CapabilityRow>> rows_;
  QLabel* orphanHeading_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<OrphanGrantCard>> orphans_;
  QWidget* actionBar_ = nullptr;
  QPushButton* discard_ = nullptr;
  core::widgets::BusyButton* save_ = nullptr;
};

}  // namespace features::identity
