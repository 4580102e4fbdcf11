/*
 * Drives the start-up gate's view through success, failure, retry and time-out on a fake clock,
 * then checks the start-up pages, themes and fonts on their own. The gate tests share a fixture
 * with the clock, a root container and a builder that records what the application saw; a test
 * hands the view a loader coroutine and moves time with clock.advance, so phases change at exact
 * milliseconds. The later tests go through the process-wide ThemeManager, whose state outlives a
 * test, so they install the themes they need before looking at colours or fonts.
 */
#include "app/startup_gate_view.h"

#include "app/startup_pages.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/file/file_error.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QDir>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>

namespace app {
namespace {

using namespace std::chrono_literals;
using core::i18n::Language;

class StartupGateViewTest : public ::testing::Test {
 protected:
  core::async::FakeClock clock;
  // Stands between the clock and the root: it is in force before the container is built and is
  // lifted only after the container is gone, since members are destroyed in reverse order.
  core::async::ScopedClockOverride use{clock};
  core::state::ProviderContainer root;
  // Counts the builds, so a test can tell "not yet" (0) from "once" (1) and would notice a second
  // build.
  int built = 0;
  std::optional<Language> builtLanguage;
  QString builtTitle;

  // The application reads the start-up language and texts of its scope.
  AppStartupGateView::AppBuilder builder() {
    // Captures the fixture, which outlives the view each test keeps as a local. Both values are
    // read from the scope passed in, not from the root member, so they show what the application
    // itself would get.
    return [this](core::state::ProviderContainer& scope, QWidget* parent) -> QWidget* {
      ++built;
      builtLanguage = scope.read(core::i18n::bootstrapLanguageProvider);
      builtTitle = core::i18n::tr(scope.read(core::i18n::effectiveI18nProvider), "app.title", "Corvane");
      return new QLabel(QStringLiteral("application"), parent);
    };
  }
};

// Succeeds after d with English texts, or fails after d when told so; counts its runs.
AppStartupGateView::Gate::Loader loader(core::async::Duration d, std::shared_ptr<int> runs,
                                        std::shared_ptr<bool> fail) {
  // The lambda captures nothing and takes its values as parameters: they are copied into the
  // coroutine's frame and stay valid across the delay, which captures of a finished lambda would
  // not.
  return core::async::bindFrame(
      [](auto d, auto runs, auto fail) -> QCoro::Task<AppBootstrapSnapshot> {
        // Counted before the first suspension, so runs that fail later or are abandoned count as
        // well.
        ++*runs;
        co_await core::async::delay(d);
        // Read after the delay, not at the start: the flag's value when the delay ends decides how
        // the run goes.
        if (*fail) {
          throw std::runtime_error("texts failed to load");
        }
        co_return AppBootstrapSnapshot{
            Language::LANGUAGE_EN_US, core::i18n::I18nService({{"app.title", "Corvane EN"}}, Language::LANGUAGE_EN_US)};
      },
      d, runs, fail);
}

TEST_F(StartupGateViewTest, SplashForAtLeastTheMinimumThenTheApplicationInTheBootstrapScope) {
  auto runs = std::make_shared<int>(0);
  // The preparation is done at 50 ms, so from then on only the 420 ms minimum keeps the splash up.
  AppStartupGateView view(root, loader(50ms, runs, std::make_shared<bool>(false)), builder());
  ASSERT_NE(qobject_cast<StartupSplashPage*>(view.currentPage()), nullptr);
  EXPECT_NE(deskui_testing::findControl(&view, "startup_brand_mark"), nullptr);
  clock.advance(419ms);
  EXPECT_NE(qobject_cast<StartupSplashPage*>(view.currentPage()), nullptr);
  EXPECT_EQ(built, 0);
  // 419 + 1 = 420 ms: the build and the change of page happen within this call.
  clock.advance(1ms);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(view.currentPage()->objectName(), "bootstrap_scope");
  EXPECT_EQ(builtLanguage, Language::LANGUAGE_EN_US);
  // The builder passes "Corvane" along with the key, so "Corvane EN" can only come from the loaded
  // texts.
  EXPECT_EQ(builtTitle, "Corvane EN");
  ASSERT_NE(view.application(), nullptr);
  // What lives in the root (a notifier's message read there after it was built) speaks the window's
  // language too, and follows a change of it.
  EXPECT_EQ(root.read(core::i18n::languageProvider), Language::LANGUAGE_EN_US);
  EXPECT_EQ(core::i18n::tr(root.read(core::i18n::effectiveI18nProvider), "app.title", "Corvane"), "Corvane EN");
}

TEST_F(StartupGateViewTest, FailureAfterTheMinimumAndRetryStartsAgain) {
  auto runs = std::make_shared<int>(0);
  auto fail = std::make_shared<bool>(true);
  AppStartupGateView view(root, loader(10ms, runs, fail), builder());
  // The preparation failed at 10 ms, yet a failure waits for the same minimum as a success.
  clock.advance(419ms);
  EXPECT_NE(qobject_cast<StartupSplashPage*>(view.currentPage()), nullptr);
  clock.advance(1ms);
  auto* failure = qobject_cast<StartupFailurePage*>(view.currentPage());
  ASSERT_NE(failure, nullptr);
  auto* retry = deskui_testing::findControl<QPushButton>(&view, "startup_retry");
  ASSERT_NE(retry, nullptr);
  EXPECT_EQ(retry->text(), QString::fromUtf8("重试 / Retry"));
  EXPECT_TRUE(retry->isEnabled());

  *fail = false;
  // No time passes between the click and the next two checks: the splash must be back and the
  // second run begun by the time click() returns.
  retry->click();
  EXPECT_NE(qobject_cast<StartupSplashPage*>(view.currentPage()), nullptr);
  EXPECT_EQ(*runs, 2);
  // Enough for the 10 ms preparation and for a full minimum counted from the retry.
  clock.advance(420ms);
  EXPECT_EQ(built, 1);
}

TEST_F(StartupGateViewTest, HangingPreparationShowsTheFailurePageOnTheLimit) {
  auto runs = std::make_shared<int>(0);
  AppStartupGateView view(root, loader(std::chrono::minutes(5), runs, std::make_shared<bool>(false)), builder());
  // One millisecond short of the 60 s limit, with a preparation that would need 300 s.
  clock.advance(59'999ms);
  EXPECT_NE(qobject_cast<StartupSplashPage*>(view.currentPage()), nullptr);
  clock.advance(1ms);
  EXPECT_NE(qobject_cast<StartupFailurePage*>(view.currentPage()), nullptr);
  // The abandoned preparation ends later; its result is ignored.
  clock.advance(std::chrono::minutes(5));
  // The clock stands at 360 s, past the 300 s the loader waits, so a successful result has come in
  // after the limit.
  EXPECT_NE(qobject_cast<StartupFailurePage*>(view.currentPage()), nullptr);
  EXPECT_EQ(built, 0);
}

// A data directory that cannot be used fails the preparation at once; the page says where and why.
TEST_F(StartupGateViewTest, DataDirectoryFailureNamesTheFolderAndTheReasonAfterTheMinimum) {
  const QString folder = "/home/someone/Library/Containers/com.vantrel.corvane/Data";
  AppStartupGateView view(root,
                          core::async::bindFrame(
                              [](auto folder) -> QCoro::Task<AppBootstrapSnapshot> {
                                throw core::file::DataDirectoryError(folder, core::file::DataDirectoryProblem::readOnly,
                                                                     30);
                                // Not reached, but it makes the lambda a coroutine: the throw
                                // above is then stored in the task for the gate to find, instead
                                // of leaving the call itself.
                                co_return AppBootstrapSnapshot{};
                              },
                              folder),
                          builder());
  clock.advance(420ms);
  ASSERT_NE(qobject_cast<StartupFailurePage*>(view.currentPage()), nullptr);
  auto* title = deskui_testing::findControl<QLabel>(&view, "startup_failure_title");
  auto* text = deskui_testing::findControl<QLabel>(&view, "startup_failure_text");
  ASSERT_TRUE(title && text);
  EXPECT_EQ(title->text(), QString::fromUtf8("数据文件夹不可用 / Data folder unavailable"));
  EXPECT_TRUE(text->text().contains(folder));
  EXPECT_TRUE(text->text().contains(QString::fromUtf8("所在磁盘为只读")));
  EXPECT_TRUE(text->text().contains("the disk is read-only"));
  auto* message = deskui_testing::findControl(&view, "startup_failure_message");
  ASSERT_NE(message, nullptr);
  // The spoken text has its whitespace collapsed; this path holds no spaces, so it is found there
  // unchanged.
  EXPECT_TRUE(message->accessibleName().contains(folder));
  QDir().mkpath(STARTUP_GALLERY_DIR);
  installStartupThemes(core::theme::ThemeMode::light);
  view.resize(1280, 850);
  // grab() renders the page without a window on screen. The picture is for looking at; no check
  // depends on it.
  view.grab().toImage().save(QStringLiteral(STARTUP_GALLERY_DIR "/startup_failure_data_folder.png"));

  // Any other failure keeps the general texts.
  EXPECT_EQ(describeStartupFailure(std::make_exception_ptr(std::runtime_error("x"))).spoken,
            QString::fromUtf8("启动准备失败。启动资源加载失败，请重试。 Startup failed. Startup resources failed to load. "
                              "Please try again."));
}

// The start-up pages' themes are the plain scheme of their seed, not a family's.
TEST(StartupPages, ThemesAreThePlainSchemeOfTheirSeed) {
  using core::theme::Brightness;
  installStartupThemes(core::theme::ThemeMode::light);
  const auto light = core::theme::ThemeManager::instance().current();
  const auto plain = core::theme::buildPlainTheme(kStartupSeedColor, Brightness::light);
  EXPECT_EQ(light->scheme.primary, plain.scheme.primary);
  EXPECT_EQ(light->scheme.error, plain.scheme.error);
  // The same seed through a family gives another primary colour, so the equalities above really
  // tell the plain scheme from a family's.
  EXPECT_NE(light->scheme.primary,
            core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::minimal, kStartupSeedColor).scheme.primary);
  installStartupThemes(core::theme::ThemeMode::dark);
  EXPECT_EQ(core::theme::ThemeManager::instance().current()->scheme.primary,
            core::theme::buildPlainTheme(kStartupSeedColor, Brightness::dark).scheme.primary);
}

// The faces opened behind the splash are those of every text style of the user's theme (its
// families and weights): a face missed there is opened by the home page's first layout.
TEST(StartupPages, OpenedFacesCoverEveryTextStyleOfTheTheme) {
  using core::theme::TextRole;
  installStartupThemes(core::theme::ThemeMode::light);
  // Reads the theme installed just before; without one it would answer an empty list.
  const auto opened = openStartupTextFaces();
  ASSERT_FALSE(opened.empty());
  QStringList faces;
  for (const QFont& font : opened) {
    // QFontInfo tells the face the system really chose, not the one asked for. Size is left out of
    // the key, since a face serves all sizes.
    const QFontInfo info(font);
    faces << info.family() + QLatin1Char('/') + info.styleName();
  }
  // The opened fonts come from the plain theme, the wanted ones from a family's theme: the check
  // holds as long as both resolve to the same families and styles.
  const auto user = core::theme::AppTheme::lightThemeFor(core::theme::AppThemeFamily::aiCore, kStartupSeedColor);
  for (const auto role : {TextRole::headlineSmall, TextRole::titleLarge, TextRole::titleMedium, TextRole::titleSmall,
                          TextRole::bodyLarge, TextRole::bodyMedium, TextRole::bodySmall, TextRole::labelLarge,
                          TextRole::labelMedium, TextRole::labelSmall}) {
    const QFontInfo info(core::theme::fontFor(user, role, 1.0));
    EXPECT_TRUE(faces.contains(info.family() + QLatin1Char('/') + info.styleName()))
        << static_cast<int>(role) << ' ' << info.family().toStdString() << ' ' << info.styleName().toStdString();
  }
}

// The pages follow the system's light or dark setting; renders land in the build tree.
TEST(StartupPages, GradientFollowsTheSystemAppearanceAndRetryTakesFocus) {
  auto& themes = core::theme::ThemeManager::instance();
  installStartupThemes(core::theme::ThemeMode::system);
  QDir().mkpath(STARTUP_GALLERY_DIR);
  // The first stops of the gradient in StartupBrandPanel::paintEvent; a change there has to be
  // made here too.
  const std::vector<std::pair<core::theme::Brightness, QRgb>> cases = {{core::theme::Brightness::light, 0xFFF7F7FFu},
                                                                       {core::theme::Brightness::dark, 0xFF171724u}};
  for (const auto& [brightness, topLeft] : cases) {
    themes.setSystemBrightness(brightness);
    const QString suffix = brightness == core::theme::Brightness::dark ? "dark" : "light";
    StartupSplashPage splash;
    splash.resize(1280, 850);
    const QImage image = splash.grab().toImage();
    // Pixel (1, 1) lies about 0.1 % along the diagonal, too little to shift a colour channel by a
    // whole step. The OR fills in the alpha, so only the colour is compared.
    EXPECT_EQ(image.pixel(1, 1) | 0xFF000000u, topLeft) << suffix.toStdString();
    image.save(QStringLiteral(STARTUP_GALLERY_DIR "/startup_splash_%1.png").arg(suffix));

    int retries = 0;
    StartupFailurePage failure([&retries] { ++retries; });
    failure.resize(1280, 850);
    // A real show is needed, because the page asks for the focus in its showEvent.
    failure.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&failure));
    EXPECT_TRUE(failure.retryButton()->hasFocus());
    failure.retryButton()->click();
    // click() does nothing on a disabled button, so the second count shows that a press leaves it
    // enabled.
    failure.retryButton()->click();
    EXPECT_EQ(retries, 2);
    failure.grab().toImage().save(QStringLiteral(STARTUP_GALLERY_DIR "/startup_failure_%1.png").arg(suffix));
  }
  // The loop ends on dark, and the manager is shared with whatever test runs next in the process.
  themes.setSystemBrightness(core::theme::Brightness::light);
}

}  // namespace
}  // namespace app
