#pragma once

// The bar above the open page: the area's title in the centre on wide windows, and at the right
// end the buttons the program gives it (the notification bell, the support inbox) and the user
// menu button.

#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/account/auth/domain/auth_login_request.h"

#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;

namespace core::router {
class Router;
}
namespace core::widgets {
class ElidedText;
}

namespace features::shell {

class UserMenuButton;

// The title for a location path: the first sidebar entry whose route is the path or a parent
// of it; else "app.title" from the table when it has it, else "Corvane".
[[nodiscard]] QString appTopBarPageTitle(const QString& path, const std::optional<core::i18n::I18nService>& table);

// How the bar lays itself out at a width.
struct TopBarLayout final {
  int horizontalPadding = 24;
  int gap = 16;
  bool showsTitle = true;
  bool compactUserButton = false;
  bool operator==(const TopBarLayout&) const = default;
};
[[nodiscard]] TopBarLayout topBarLayoutFor(int width);

// What the bar shows of other areas, built by the program: the buttons before the user menu,
// in order, and the sign-in dialog that the user menu opens.
struct AppTopBarParts final {
  std::vector<std::function<QWidget*(QWidget* parent)>> trailingButtons;
  auth::AuthLoginDialogOpener openLogin;
};

class AppTopBar final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 64;

  explicit AppTopBar(core::router::Router* router = nullptr, QWidget* parent = nullptr);
  AppTopBar(core::router::Router* router, AppTopBarParts parts, QWidget* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] bool isTitleShown() const;
  [[nodiscard]] const TopBarLayout& currentLayout() const { return layout_; }
  [[nodiscard]] UserMenuButton* userMenuButton() const { return userMenu_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyLayout();
  [[nodiscard]] QString currentPath() const;

  QPointer<core::router::Router> router_;
  TopBarLayout layout_;
  QHBoxLayout* row_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
  UserMenuButton* userMenu_ = nullptr;
};

}  // namespace features::shell
