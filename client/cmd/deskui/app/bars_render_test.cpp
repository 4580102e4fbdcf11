// Renders the top bar, the open user menu and the status bar in light and dark to PNG
// (<build>/bars_gallery/), so that their look can be checked by eye; each render must show
// a drawn scene, not a blank.

#include "app/app_shell_parts.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/unread_badge_button.h"
#include "features/account/auth/presentation/auth_login_dialog.h"
#include "features/account/auth/presentation/auth_required_page.h"
#include "features/notification/domain/notification_providers.h"
#include "features/notification/presentation/notification_bell.h"
#include "features/shell/bars/app_status_bar.h"
#include "features/shell/bars/app_top_bar.h"
#include "features/shell/bars/bars_test_support.h"
#include "features/shell/bars/user_menu_account_dialogs.h"
#include "features/shell/bars/user_menu_button.h"
#include "testing/default_theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace {

// Samples every third pixel both ways and wants at least 21 distinct colours. A 2560 by 1120 image
// gives 854 by 374 samples; a flat fill yields one colour and an empty image none, so both fail.
bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3) {
    for (int x = 0; x < image.width(); x += 3) {
      colours.insert(image.pixel(x, y));
    }
  }
  return colours.size() > 20;
}

// The parameter is true for dark. Each test calls lookUp() before it builds widgets, because the
// theme pointer is null until then and the texts are not yet loaded.
class BarsRenderTest : public ::testing::TestWithParam<bool>, public bars_testing::BarsScope {
 protected:
  // The parameter's theme on the window and the Chinese texts; answers whether it is dark.
  bool lookUp() {
    const bool dark = GetParam();
    theme = deskui_testing::defaultTheme(dark);
    core::theme::ThemeScope::set(&window, theme);
    // Loading is asynchronous, so the test waits here; widgets built afterwards find the Chinese
    // table in place.
    auto load = core::i18n::I18nService::load(core::i18n::LANGUAGE_ZH_CN);
    set(bars_testing::testTable, std::optional<core::i18n::I18nService>(core::async::blockingWait(load)));
    return dark;
  }
  // Shows the window filled with the content panel's colour, which the bars sit on in the shell.
  void showOnContentPanel() {
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    // The colour comes from the theme set on the window, so lookUp() has to run before this.
    palette.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::visual(&window).contentPanelFill));
    window.setPalette(palette);
    window.show();
    core::async::drainEvents();
  }
  // The window at twice its size, with an optional pop-up drawn over it at a window position.
  QImage renderWindow(QWidget* popup = nullptr, QPoint popupAt = {}) {
    // The pixel ratio of 2 lets the painter keep working in window coordinates: a 1280 by 560
    // window fills 2560 by 1120 pixels. Without it the drawing would cover only the top left
    // quarter.
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised pixels, so it is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    window.render(&painter);
    if (popup != nullptr) {
      popup->render(&painter, popupAt, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
  }
  // Saves name_light.png or name_dark.png into the gallery and checks that something was drawn.
  void saveShot(const QImage& image, const QString& name) {
    const QString dir = QStringLiteral(DESKUI_BARS_GALLERY_DIR);
    // QImage::save() does not create folders. mkpath() also succeeds when the folder is already
    // there, so repeated runs work.
    QDir().mkpath(dir);
    // A failed save ends only this helper and skips the colour check; the calling test runs on but
    // is marked failed.
    ASSERT_TRUE(image.save(dir + "/" + name + (GetParam() ? "_dark.png" : "_light.png")));
    EXPECT_TRUE(looksDrawn(image));
  }

  // Also given to pop-ups, which are windows of their own.
  std::shared_ptr<const core::theme::ThemeData> theme;
};

TEST_P(BarsRenderTest, TopBarMenuAndStatusBarLookFinished) {
  const bool dark = lookUp();

  // Dates are offsets from the clock, so "team" stays five days ahead and "old" three days past
  // whenever the test runs.
  const auto now = core::async::clock().now();
  set(bars_testing::testScope, std::optional<core::services::ProfileIdentityScope>({"p1", 1}));
  set(bars_testing::testWorkspaces, QList<core::services::WorkspaceItem>{
                                        {"public", QString::fromUtf8("公共空间"), true, false, std::nullopt},
                                        {"team", QString::fromUtf8("研发团队"), false, false, now.addDays(5)},
                                        {"old", QString::fromUtf8("旧项目"), false, true, now.addDays(-3)},
                                    });
  set(bars_testing::testActiveSpace, QStringLiteral("team"));
  // Two spaces get different trust states, so the shot covers an installed and a stale one.
  gateway->trust = {{"public", {.spaceId = "public", .kind = features::auth::OsTrustStatusKind::installed}},
                    {"team", {.spaceId = "team", .kind = features::auth::OsTrustStatusKind::staleFingerprint}}};
  signIn(QString::fromUtf8("林安"), "lin.an@example.com");
  set(bars_testing::testLanGroups,
      QList<features::task_monitor::LanTransferGroup>{{.key = "download:p1", .peerId = "p1", .peerName = "MacBook",
                                                       .progress = 62, .speedBytesPerSecond = 3200000, .activeCount = 2}});

  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new features::shell::AppTopBar(nullptr, app::appTopBarParts(nullptr), &window);
  column->addWidget(top);
  // The stretch takes the spare height, which pushes one bar to the top edge and the other to the
  // bottom.
  column->addStretch(1);
  auto* status = new features::shell::AppStatusBar(nullptr, &window);
  column->addWidget(status);
  window.resize(1280, 560);
  showOnContentPanel();
  // The sample is added once the status bar exists, and the drain below lets it arrive before the
  // shot. The byte counts come to about 6.2 GiB used and 300 MiB for the process.
  systemInfo.add(core::services::SystemInfo{.cpuPercent = 23.6, .memoryPercent = 41.2, .memoryUsedBytes = 6'657'199'308,
                                            .processMemoryBytes = 314'572'800, .routineCount = 128,
                                            .pluginConnected = 3, .pluginTotal = 4});
  core::async::drainEvents();

  window.setFocus();
  QMenu* menu = top->userMenuButton()->openMenu();
  ASSERT_NE(menu, nullptr);
  // The menu is themed after it has opened, so events are drained again before it is drawn.
  core::theme::ThemeScope::set(menu, theme);
  core::async::drainEvents();

  const QPoint at = window.mapFromGlobal(menu->pos());
  // Keeps the menu inside the picture horizontally: in a 1280 wide window, a 240 wide menu at x
  // 1100 is drawn at 1040. The menu must not be wider than the window, since std::clamp needs an
  // upper bound no lower than 0.
  const QImage image = renderWindow(menu, QPoint(std::clamp(at.x(), 0, window.width() - menu->width()), at.y()));
  menu->close();
  saveShot(image, QStringLiteral("bars"));
}

TEST_P(BarsRenderTest, AccountDialogsLookFinished) {
  const bool dark = lookUp();
  window.resize(1100, 720);
  window.show();
  // The three profiles cover a name with an address, an address alone and neither, so the dialog
  // has to label each case.
  gateway->profiles = {.success = true,
                       .profiles = {{"p1", "lin.an@example.com", QString::fromUtf8("林安"), true},
                                    {"p2", "chen@example.com", "", false},
                                    {"p3", "", "", false}}};
  const auto renderTop = [&](QWidget* top, const QString& name) {
    ASSERT_NE(top, nullptr);
    core::async::drainEvents();
    QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The backdrop is painted by hand because the dialog is rendered below without its own window
    // background. The dialog lands at the top left of a picture the size of the main window.
    image.fill(core::theme::toQColor(core::theme::ThemeContextX::visual(&window).contentPanelFill));
    {
      // The inner block ends the painter before the image is saved.
      QPainter painter(&image);
      top->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    saveShot(image, name);
  };

  // The profile manager call is waited for before its dialog is looked up, whereas the sign-in
  // call further down is waited for only after its dialog has been rejected.
  auto profiles = features::shell::showProfileManager(&window, container());
  core::async::blockingWait(profiles);
  auto* manager = features::shell::openProfileManagerDialog();
  renderTop(manager, "profile_manager");
  manager->reject();
  core::async::drainEvents();

  auto login = features::shell::showLoginDialog(&window, container(), app::appTopBarParts(nullptr).openLogin);
  core::async::drainEvents();
  renderTop(features::auth::openAuthLoginDialog(), "login_dialog");
  features::auth::openAuthLoginDialog()->reject();
  core::async::blockingWait(login);
}

TEST_P(BarsRenderTest, SignInPageAndNotificationCentreLookFinished) {
  const bool dark = lookUp();
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  auto* top = new features::shell::AppTopBar(nullptr, app::appTopBarParts(nullptr), &window);
  column->addWidget(top);
  // Stretch factor 1 gives the page all the height that the top bar leaves.
  column->addWidget(new features::auth::AuthRequiredPage(QStringLiteral("/llm"), QString::fromUtf8("AI 对话"), nullptr, &window), 1);
  window.resize(1100, 640);
  showOnContentPanel();
  // The bell is created inside the bar by the factory from appTopBarParts(), so the test finds it
  // by type in the widget tree.
  auto* bell = window.findChild<features::notification::NotificationBell*>();
  ASSERT_NE(bell, nullptr);
  set(features::notification::unreadCountProvider, 120);
  // The unread count is set to 120 before the click, so the shot is taken with a three-digit
  // count. The centre is fetched only after the click's events have been handled.
  bell->button()->click();
  core::async::drainEvents();
  QWidget* centre = bell->centre();
  ASSERT_NE(centre, nullptr);
  core::theme::ThemeScope::set(centre, theme);
  core::async::drainEvents();

  // The centre is a dialog over the whole window.
  const QImage image = renderWindow(centre, centre->mapTo(centre->window(), QPoint(0, 0)));
  centre->close();
  saveShot(image, QStringLiteral("sign_in_page"));
}

// Squeezes both bars into a window 500 wide, against 1280 in the first test, to show how they
// share scarce room. No account, workspaces or system sample are set up here.
TEST_P(BarsRenderTest, NarrowBarsLookFinished) {
  const bool dark = lookUp();
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new features::shell::AppTopBar(nullptr, app::appTopBarParts(nullptr), &window));
  column->addStretch(1);
  column->addWidget(new features::shell::AppStatusBar(nullptr, &window));
  window.resize(500, 200);
  showOnContentPanel();
  saveShot(renderWindow(), QStringLiteral("bars_narrow"));
}

// Runs every test once per theme. The theme is also part of the file name, as in
// bars_narrow_dark.png, so the two runs do not overwrite each other; together they write ten
// pictures, five per theme.
INSTANTIATE_TEST_SUITE_P(LightAndDark, BarsRenderTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });

}  // namespace
