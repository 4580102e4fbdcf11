#pragma once

// The first section of the settings page: who is signed in and the account's actions; signed out,
// the way to sign in.

#include "core/state/async_value.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/account/auth/domain/auth_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <optional>

class QLabel;

namespace features::settings {

class SettingsActionTile;
class SettingsSection;

// The header's name: the loaded status's display name; "Guest" (from the table) while loading, on
// failure and when the status names none. An empty display name stays empty.
[[nodiscard]] QString accountDisplayName(const core::state::AsyncValue<features::auth::AuthStatus>& status,
                                         const QString& guest);
// The first character in upper case; "G" for an empty name.
[[nodiscard]] QString accountAvatarLetter(const QString& name);

class AccountSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit AccountSettingsSection(QWidget* parent = nullptr);

  // Opens the sign-out confirmation; signs out when confirmed (with the certificates when ticked).
  QCoro::Task<> confirmLogout();

 protected:
  void updateView() override;

 private:
  void setupHeader();
  void syncRows(bool signedIn);

  SettingsSection* section_ = nullptr;
  QWidget* header_ = nullptr;
  QLabel* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* verified_ = nullptr;
  QLabel* notSignedIn_ = nullptr;
  std::optional<core::widgets::KeyedRows> rows_;
  QPointer<SettingsActionTile> editProfile_;
  QPointer<SettingsActionTile> spaces_;
  QPointer<SettingsActionTile> resync_;
  QPointer<SettingsActionTile> logout_;
  QPointer<SettingsActionTile> login_;
};

}  // namespace features::settings
