/*
 * Drives the trust tile against a fake gateway inside a provider container, with the save dialog
 * and the file manager replaced by coroutines that record their arguments. A test changes the
 * gateway's answers or the active space, lets the event loop drain, then reads the tile's
 * accessors, the posted notices and the buttons of the visible top-level windows. Holding a
 * gateway call keeps it pending, so the states in between can be seen. The gallery cases write
 * images for a person to look at and assert little more than that the files were saved. The last
 * test checks the text helpers without a fixture.
 */
#include "features/settings/presentation/widgets/os_trust_status_tile.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/testing/fake_auth_gateway.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/settings/presentation/settings_page.h"
#include "testing/default_theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <utility>

namespace {

using namespace features::settings;
using features::auth::OsTrustStatusInfo;
using features::auth::OsTrustStatusKind;

// The writable source behind the overridden active space: setting its state moves the tile to
// another space, as a real switch would.
inline const core::state::StateProvider<QString> testActiveSpace([](core::state::Ref&) { return QStringLiteral("s1"); });

class TrustTileTest : public ::testing::Test {
 protected:
  // The gateway's login and statuses are filled in before the tile exists, so its first reading
  // already finds them: s1 not installed, s2 with a stale fingerprint.
  TrustTileTest() {
    gateway_->status = features::auth::AuthStatus{.loggedIn = true};
    gateway_->trust = {{"s1", info("s1", OsTrustStatusKind::notInstalled)},
                       {"s2", info("s2", OsTrustStatusKind::staleFingerprint)}};
    notices_ = container_.listen(core::feedback::appFeedbackProvider,
                                 [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                   // The provider's value is optional; an empty one carries no
                                   // message and is not recorded, so notices holds only posted
                                   // texts.
                                   if (e) {
                                     notices.push_back(e->message);
                                   }
                                 });
    core::state::attachScope(window_, container_);
    window_.resize(1280, 850);
    OsTrustExportServices services;
    // The lambda captures nothing and gets the fixture as its first parameter. Parameters are
    // copied into the coroutine's frame, while captures live in the closure object, which may be
    // gone when the coroutine resumes.
    services.chooseSavePath = core::async::bindFrame(
        [](auto* self, QWidget*, QString title, QString suggested) -> QCoro::Task<std::optional<QString>> {
          self->suggestions.push_back(suggested);
          (void)title;
          // Returned through a const view, so the member can only be copied and not moved from:
          // the export test reads savePath again after the call.
          co_return std::as_const(self->savePath);
        },
        this);
    services.reveal = core::async::bindFrame(
        [](auto* self, QString path) -> QCoro::Task<bool> {
          self->revealed.push_back(path);
          co_return self->revealWorks;
        },
        this);
    tile_ = new OsTrustStatusTile(std::move(services), &window_);
    tile_->resize(800, 80);
    window_.show();
    // Lets the first reading finish, so that a test can check the loaded row in its first line.
    settle();
  }
  // The dialogs are top-level windows, so they are closed here, and the events this queues run
  // while the gateway, the container and the tile still exist.
  ~TrustTileTest() override {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) {
        dialog->reject();
      }
    }
    core::async::drainEvents();
  }
  static OsTrustStatusInfo info(const QString& id, OsTrustStatusKind kind) {
    return OsTrustStatusInfo{.success = true, .spaceId = id, .kind = kind};
  }
  // Work done in one pass can queue more for the next, such as a reading whose result then updates
  // a widget, hence several drains in a row.
  void settle() {
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
    }
  }
  // Returns the first match in a visible window, else null, which tests read as "not offered".
  // Only the window's visibility is checked, not the button's own or whether it is enabled.
  QPushButton* button(const char* name) {
    for (auto* top : QApplication::topLevelWidgets()) {
      if (top->isVisible()) {
        if (auto* b = top->findChild<QPushButton*>(QString::fromLatin1(name))) {
          return b;
        }
      }
    }
    return nullptr;
  }
  // Opens the details and presses the button, confirming when a confirmation follows.
  void choose(const char* name, const char* confirm = nullptr) {
    tile_->openDetails();
    core::async::drainEvents();
    auto* b = button(name);
    // ASSERT returns from this helper only, so after a missing button the calling test still goes
    // on with its next lines.
    ASSERT_NE(b, nullptr) << name;
    b->click();
    core::async::drainEvents();
    if (confirm != nullptr) {
      // The confirmation appears only after the first click has been processed, so its button
      // can't be looked up earlier.
      auto* yes = button(confirm);
      ASSERT_NE(yes, nullptr) << confirm;
      yes->click();
      core::async::drainEvents();
    }
  }

  // Declared before the container because members are initialised in declaration order and the
  // container's overrides copy this pointer.
  std::shared_ptr<features::auth::testing::FakeAuthGateway> gateway_ =
      std::make_shared<features::auth::testing::FakeAuthGateway>();
  // No i18n table is given, so the tile shows its built-in fallback texts; this is why the tests
  // expect Chinese strings.
  core::state::ProviderContainer container_{
      {features::auth::authGatewayProvider.overrideWithValue(std::shared_ptr<features::auth::AuthGateway>(gateway_)),
       features::identity::activeSpaceIdProvider.overrideWith([](core::state::Ref& ref) { return ref.watch(testActiveSpace); }),
       core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  // Owns the tile. Declared after the container, so the widgets are destroyed first, while the
  // providers they watch still exist.
  QWidget window_;
  OsTrustStatusTile* tile_ = nullptr;
  std::vector<QString> notices;
  std::vector<QString> suggestions;
  std::vector<QString> revealed;
  std::optional<QString> savePath;
  bool revealWorks = true;
  // Declared last and so destroyed first, before the vectors its callback writes to.
  core::state::ProviderSubscription notices_;
};

TEST_F(TrustTileTest, AnInstallShowsItsAnswerAtOnceAndRunsOnlyOnce) {
  EXPECT_EQ(tile_->subtitleText(), QString::fromUtf8("Space: s1 · 未安装"));
  gateway_->installAnswer = info("s1", OsTrustStatusKind::installed);
  // The install call now waits until it is released, which leaves time to look at the busy state.
  gateway_->hold("install");
  choose("settings_os_trust_install", "settings_os_trust_install_confirm");
  EXPECT_EQ(tile_->busyAction(), std::optional<QString>("install"));
  EXPECT_FALSE(tile_->row()->isEnabled());
  // A second install while the first runs is not even offered: the row is disabled, and a
  // direct request is dropped.
  auto again = tile_->install("s1");
  core::async::drainEvents();
  // If a second confirmation did open, it is accepted, so that a duplicate request would really
  // reach the gateway and be counted below.
  if (auto* yes = button("settings_os_trust_install_confirm")) {
    yes->click();
  }
  core::async::drainEvents();
  gateway_->hold("trust");  // the re-read stays pending: the answer shows meanwhile
  gateway_->release("install");
  core::async::drainEvents();
  core::async::blockingWait(again);
  EXPECT_EQ(gateway_->calls.count("install:s1"), 1);
  // The re-read is still held here, so this text comes from the install's own answer, and the row
  // must not fall back to the loading look.
  EXPECT_EQ(tile_->chipText(), QString::fromUtf8("已安装"));
  EXPECT_FALSE(tile_->loadingLook());
  EXPECT_EQ(notices.back(), QString::fromUtf8("Space CA 已安装"));
  gateway_->release("trust");
  settle();
  EXPECT_FALSE(tile_->busyAction().has_value());

  // Another active space does not show the remembered answer.
  container_.read(testActiveSpace.notifier()).setState(QStringLiteral("s2"));
  settle();
  EXPECT_EQ(tile_->shownInfo().spaceId, "s2");
  EXPECT_EQ(tile_->chipText(), QString::fromUtf8("指纹已变化"));
}

TEST_F(TrustTileTest, AStaleFingerprintOffersRemoveAndInstall) {
  container_.read(testActiveSpace.notifier()).setState(QStringLiteral("s2"));
  settle();
  tile_->openDetails();
  core::async::drainEvents();
  // A missing action has no button at all, while export must also be checked for being enabled,
  // since a disabled button is found too.
  EXPECT_NE(button("settings_os_trust_remove"), nullptr);
  EXPECT_NE(button("settings_os_trust_install"), nullptr);
  EXPECT_TRUE(button("settings_os_trust_export")->isEnabled());
}

TEST_F(TrustTileTest, ARefusedRemoveShowsTheAgentsWordsAndIsStillRemembered) {
  container_.read(testActiveSpace.notifier()).setState(QStringLiteral("s2"));
  settle();
  auto refused = info("s2", OsTrustStatusKind::failed);
  // The refusal arrives as an ordinary answer with success unset and a message, not as an
  // exception.
  refused.success = false;
  refused.errorMessage = "trust store locked";
  gateway_->removeAnswer = refused;
  choose("settings_os_trust_remove", "settings_os_trust_remove_confirm");
  settle();
  EXPECT_EQ(notices.back(), "trust store locked");
  // The row shows the refusal's message instead of the stale-fingerprint text that s2 started
  // with, so a failed answer is kept for the row just like a good one.
  EXPECT_EQ(tile_->chipText(), "trust store locked");
}

TEST_F(TrustTileTest, ExportSuggestsAName_CancelWritesNothing_AChosenPathIsWrittenAndRevealed) {
  gateway_->exportResult = {.success = true, .certificatePem = "-----BEGIN CERTIFICATE-----\n", .filename = ""};
  choose("settings_os_trust_export");
  EXPECT_EQ(suggestions, std::vector<QString>({"space-s1-ca.pem"}));
  // savePath still holds nothing, which is the answer of a cancelled dialog: a name was suggested,
  // but no notice is posted and the tile is free again.
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(tile_->busyAction().has_value());

  QTemporaryDir dir;
  savePath = dir.filePath("ca.pem");
  auto* exportButton = button("settings_os_trust_export");  // the details dialog stays open
  ASSERT_NE(exportButton, nullptr);
  exportButton->click();
  settle();
  ASSERT_EQ(suggestions.size(), 2u);
  ASSERT_FALSE(notices.empty()) << "no notice";
  EXPECT_EQ(notices.back(), QString::fromUtf8("Space CA 已导出"));
  QFile written(*savePath);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("-----BEGIN CERTIFICATE-----\n"));
  EXPECT_EQ(revealed, std::vector<QString>({*savePath}));
  EXPECT_EQ(notices.back(), QString::fromUtf8("Space CA 已导出"));

  // Success without certificate text counts as a failed export. It is noticed before a path is
  // asked for, so the suggestions stay at two.
  gateway_->exportResult = {.success = true};
  exportButton->click();
  settle();
  EXPECT_EQ(notices.back(), QString::fromUtf8("导出失败"));
  EXPECT_EQ(suggestions.size(), 2u);
}

// The export runs from the details dialog: what it says is shown over that dialog, not under it.
TEST_F(TrustTileTest, AnExportsOutcomeIsShownOverTheDetailsDialog) {
  // A missing folder lists no files either, so systems without sysfs skip the test instead of
  // failing it.
  if (QDir(QStringLiteral("/sys/kernel")).entryList(QDir::Files).isEmpty()) GTEST_SKIP() << "no sysfs here";
  auto* snacks = core::widgets::AppSnackBarHost::attach(&window_);
  // A real listener runs beside the fixture's own subscription, so a notice lands both in the
  // snack bar host and in notices.
  core::feedback::AppFeedbackListener listener(container_, snacks);
  gateway_->exportResult = {.success = true, .certificatePem = "-----BEGIN CERTIFICATE-----\n"};
  savePath = QStringLiteral("/sys/kernel/ca.pem");  // a folder that takes no new file, even from root
  choose("settings_os_trust_export");
  settle();
  auto* details = tile_->detailsDialog();
  ASSERT_NE(details, nullptr);
  ASSERT_NE(snacks->current(), nullptr);
  // Being a child of the dialog is what puts the snack bar above it; a child of window_ would lie
  // beneath.
  EXPECT_EQ(snacks->current()->parentWidget(), details);
  EXPECT_TRUE(snacks->current()->isVisible());
  // It says the export failed and why, naming the folder; nothing to look up with support.
  EXPECT_EQ(snacks->current()->lines().first(), QString::fromUtf8("导出失败：无法写入文件夹：/sys/kernel"));
  EXPECT_FALSE(snacks->current()->lines().contains(QStringLiteral("VT-2000")));

  // Written, but the file manager would not open: said with the export.
  QTemporaryDir dir;
  savePath = dir.filePath("ca.pem");
  revealWorks = false;
  button("settings_os_trust_export")->click();
  settle();
  EXPECT_EQ(notices.back(), QString::fromUtf8("Space CA 已导出\n无法打开文件夹：") + QDir::toNativeSeparators(dir.path()));
  // Removes the snack bar while the dialog that parents it is still there; the fixture closes that
  // dialog later.
  snacks->clear();
}

TEST_F(TrustTileTest, SignedOutTheRowNamesNoSpaceAndOffersNothing) {
  gateway_->status = features::auth::AuthStatus::signedOut();
  // The logged-in status was already read when the tile was built, so changing the gateway alone
  // would not reach the row.
  container_.invalidate(features::auth::authStatusProvider);
  settle();
  EXPECT_EQ(tile_->shownInfo().kind, OsTrustStatusKind::appOnly);
  EXPECT_EQ(tile_->subtitleText(), QString::fromUtf8("当前 Space 无效"));
  tile_->openDetails();
  core::async::drainEvents();
  // Export stays in the dialog but disabled, while install is left out, hence the two different
  // checks.
  EXPECT_FALSE(button("settings_os_trust_export")->isEnabled());
  EXPECT_EQ(button("settings_os_trust_install"), nullptr);
}

// Renders the settings page with the row and its details dialog to PNG (<build>/settings_gallery/)
// in Chinese and English, light and dark, so that their look can be checked by eye.
class TrustGalleryTest : public TrustTileTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrustGalleryTest, SettingsRowAndDetailsLookFinished) {
  // The parameter packs both choices: 0 is Chinese light, 1 Chinese dark, 2 English light, 3
  // English dark.
  const bool dark = GetParam() % 2 == 1;
  const auto language = GetParam() < 2 ? core::i18n::LANGUAGE_ZH_CN : core::i18n::LANGUAGE_EN_US;
  auto theme = deskui_testing::defaultTheme(dark);
  QWidget window;
  window.resize(1280, 850);
  core::theme::ThemeScope::set(&window, theme);
  auto load = core::i18n::I18nService::load(language);
  // A child container that replaces only the i18n table; the gateway and the active space still
  // come from the fixture's container.
  core::state::ProviderContainer scope(
      container_, {core::i18n::effectiveI18nProvider.overrideWithValue(
                      std::optional<core::i18n::I18nService>(core::async::blockingWait(load)))});
  core::state::attachScope(window, scope);
  auto installed = info("s1", OsTrustStatusKind::installed);
  installed.fingerprintSha256 = "4F:1A:9C:22:7E:D0:5B:83:61:AF:0C:3E:9D:47:B2:18:E5:70:C4:2B:96:DA:13:8F:5E:A1:07:6C:F3:29:B8:44";
  installed.subject = "CN=Corvane Space CA, O=s1";
  installed.issuer = "CN=Corvane Root CA";
  installed.os = "Linux";
  installed.scope = features::auth::OsTrustScopeKind::currentUser;
  installed.installLocation = "/usr/local/share/ca-certificates/corvane";
  installed.notAfter = QDateTime(QDate(2027, 12, 31), QTime(0, 0));
  installed.lastVerifiedAt = QDateTime(QDate(2026, 12, 15), QTime(9, 7));
  gateway_->trust.insert("s1", installed);
  // The fixture's tile has already read s1 as not installed, so both the space's own reading and
  // the active-space one are dropped to pick up the richer status.
  container_.invalidate(features::auth::osTrustStatusProvider(QStringLiteral("s1")));
  container_.invalidate(features::auth::activeSpaceOsTrustStatusProvider);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new SettingsPage({}, &window));
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, core::theme::toQColor(core::theme::ThemeContextX::visual(&window).contentPanelFill));
  window.setPalette(palette);
  window.show();
  settle();
  // This is the page's own tile, not the fixture's tile_, which sits in window_.
  auto* tile = window.findChild<OsTrustStatusTile*>();
  ASSERT_NE(tile, nullptr);
  const QString dir = QStringLiteral(SETTINGS_GALLERY_DIR);
  QDir().mkpath(dir);
  const QString suffix = QString::fromLatin1(GetParam() < 2 ? "_zh_CN" : "_en_US") + (dark ? "_dark.png" : "_light.png");
  const auto shot = [&](QWidget* top, const QString& name) {
    settle();
    // 2560 by 1700 pixels at a device pixel ratio of 2: painting still uses 1280 by 850 logical
    // units, with twice the detail.
    QImage image(QSize(1280, 850) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A dialog smaller than the image leaves this fill visible around it.
    image.fill(core::theme::toQColor(core::theme::ThemeContextX::visual(&window).contentPanelFill));
    QPainter painter(&image);
    top->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The painter must let go of the image before it is saved.
    painter.end();
    ASSERT_TRUE(image.save(dir + "/" + name + suffix));
  };
  shot(&window, "settings");
  tile->openDetails();
  shot(tile->detailsDialog(), "trust_details");
  // The tile that opened the dialog goes with the local window at the end of this test, so the
  // dialog is closed here and not left to the fixture.
  tile->detailsDialog()->reject();
  settle();
}

INSTANTIATE_TEST_SUITE_P(Looks, TrustGalleryTest, ::testing::Values(0, 1, 2, 3));

TEST(OsTrustTexts, LabelsTimesAndFileNames) {
  EXPECT_EQ(osTrustTime(QDateTime(QDate(2027, 3, 5), QTime(9, 7), Qt::LocalTime)), "2027-03-05 09:07");
  // A name that came with the certificate wins over the one built from the space id.
  EXPECT_EQ(suggestedCaFileName("team.pem", "s1"), "team.pem");
  OsTrustStatusInfo failed{.kind = OsTrustStatusKind::failed};
  EXPECT_EQ(osTrustStatusLabel(failed, std::nullopt), QString::fromUtf8("检查失败"));
  // The same failed kind now shows its message in place of the general label.
  failed.errorMessage = "no store";
  EXPECT_EQ(osTrustStatusLabel(failed, std::nullopt), "no store");
  EXPECT_EQ(osTrustScopeLabel(features::auth::OsTrustScopeKind::currentUser, std::nullopt), QString::fromUtf8("当前用户"));
}

}  // namespace
