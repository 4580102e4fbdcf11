#pragma once

// The avatar pill at the right end of the top bar and its account menu.

#include "core/i18n/i18n_service.h"
#include "core/state/async_value.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_login_request.h"
#include "features/account/auth/domain/auth_models.h"
#include "features/shell/domain/user_menu_entries.h"

#include <QPointer>

#include <optional>

class QLabel;
#include <QMenu>
class QPushButton;

namespace core::router {
class Router;
}
namespace core::widgets {
class ElidedText;
}

namespace features::shell {

class AvatarCircle;

// The trust state of one space as the menu knows it: loading, failed to load, or loaded (with
// the space's entry when the map has one).
struct UserMenuTrustState final {
  bool loading = false;
  bool loadFailed = false;
  std::optional<auth::OsTrustStatusInfo> info;
};

// The icon, colour role and label key of a trust kind.
struct TrustIconPresentation final {
  QString icon;
  QString colorRole;  // "onSurfaceVariant", "success", "error", "neutral", "warning"
  QString labelKey;
};
[[nodiscard]] TrustIconPresentation trustIconPresentation(auth::OsTrustStatusKind kind);

class UserMenuButton final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr int kMenuOffset = 50;

  explicit UserMenuButton(core::router::Router* router, bool compact = false, QWidget* parent = nullptr);

  void setCompact(bool compact);
  // The sign-in dialog that the "login" entry and the account switch open; none opens nothing.
  void setLoginDialogOpener(auth::AuthLoginDialogOpener open) { openLogin_ = std::move(open); }
  [[nodiscard]] bool isCompact() const { return compact_; }

  // The values of the latest build.
  [[nodiscard]] const UserMenuButtonState& buttonState() const { return state_; }
  [[nodiscard]] const UserMenuInputs& inputs() const { return inputs_; }
  // The entries the menu would list now.
  [[nodiscard]] QList<UserMenuEntry> menuEntries() const;

  // Opens the menu 50 below the button's top edge; answers it (null when in no scope).
  QMenu* openMenu();
  [[nodiscard]] QMenu* menu() const { return menu_; }
  // What choosing value does, with the workspaces the menu was built with.
  QCoro::Task<> select(const QString& value);

 protected:
  void updateView() override;

 private:
  void setupPill();
  [[nodiscard]] QWidget* entryRow(const UserMenuEntry& entry, const std::optional<core::i18n::I18nService>& table);
  [[nodiscard]] QWidget* trustBadge(const QString& spaceId, bool enabled);

  QPointer<core::router::Router> router_;
  auth::AuthLoginDialogOpener openLogin_;
  bool compact_;
  UserMenuInputs inputs_;
  UserMenuButtonState state_;
  std::optional<QString> trustKey_;
  core::state::AsyncValue<auth::OsTrustStatusMap> trust_;
  QList<UserMenuWorkspace> menuWorkspaces_;
  QPushButton* pill_ = nullptr;
  AvatarCircle* avatar_ = nullptr;
  QWidget* column_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  QWidget* spaceLine_ = nullptr;
  QLabel* spaceWarning_ = nullptr;
  core::widgets::ElidedText* space_ = nullptr;
  QLabel* expand_ = nullptr;
  QPointer<QMenu> menu_;
};

}  // namespace features::shell
