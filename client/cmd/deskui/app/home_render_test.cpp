// Renders the home page offscreen in the light and dark theme, at the content area of a
// normal window and at a narrow one, to PNG files under the build tree (home_renders/), so
// that anyone can look at it. Each render is checked for having content; in both languages and
// in the room of both window sizes, for no feature card text cut short.

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "core/theme/theme_context.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/home/presentation/core_readiness_card.h"
#include "features/home/presentation/home_page.h"
#include "features/onboarding/presentation/startup_onboarding_page.h"
#include "testing/card_text_checks.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace features::home {
namespace {

// Keeps the first-task state fixed without any storage: load() gives the same progress each time,
// and the mark methods record nothing, so no render depends on an earlier one or on the user's
// saved progress.
class StaticPreferences final : public first_task::FirstTaskPreferences {
 public:
  QCoro::Task<first_task::FirstTaskProgress> load() override { co_return first_task::FirstTaskProgress{true}; }
  QCoro::Task<first_task::FirstTaskProgress> markImportSubmitted() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markSearchSucceeded() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markAiAnswerSucceeded() override { co_return {}; }
  QCoro::Task<first_task::FirstTaskProgress> markResultSaved() override { co_return {}; }
};

// The content panel the shell puts pages on.
class Panel final : public QWidget {
 protected:
  // The order matters: the surface colour goes down first, so a contentPanelFill with alpha blends
  // with it and not with the transparent image the first test renders into.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto& visual = core::theme::ThemeContextX::visual(this);
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
    p.fillRect(rect(), core::theme::toQColor(visual.contentPanelFill));
  }
};

// Tells a drawn page from a blank or flat one by counting distinct colours on a grid of every
// fifth pixel. A single fill yields one colour and fails; the 61st distinct colour ends the scan
// with true. An empty image gives false.
bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 60) {
        return true;
      }
    }
  }
  return false;
}

TEST(HomePageRender, LightDarkWideAndNarrow) {
  const QString dir = QStringLiteral(DESKUI_HOME_RENDER_DIR);
  QDir().mkpath(dir);
  struct Variant {
    const char* name;
    core::theme::ThemeData (*theme)(core::theme::Argb);
    QSize size;
    QString query;
  };
  // The name is more than the PNG's file name: the prefix "onboarding" swaps the page shown, and
  // "storage" within it picks the step. Renaming an entry can therefore change what is rendered.
  // Sizes are in logical pixels.
  const Variant variants[] = {
      {"home_light", core::theme::buildAiCoreLightTheme, {1280, 850}, {}},
      {"home_dark", core::theme::buildAiCoreDarkTheme, {1280, 850}, {}},
      {"home_narrow_light", core::theme::buildAiCoreLightTheme, {480, 850}, {}},
      {"home_narrow_dark", core::theme::buildAiCoreDarkTheme, {480, 850}, {}},
      {"home_search_light", core::theme::buildAiCoreLightTheme, {1280, 850}, QStringLiteral("文档")},
      {"home_minimal_light", core::theme::buildMinimalLightTheme, {1280, 850}, {}},
      {"home_tall_dark", core::theme::buildAiCoreDarkTheme, {1280, 1500}, {}},
      {"onboarding_welcome_light", core::theme::buildAiCoreLightTheme, {1280, 850}, {}},
      {"onboarding_storage_dark", core::theme::buildAiCoreDarkTheme, {1280, 850}, {}},
      {"onboarding_welcome_narrow_dark", core::theme::buildAiCoreDarkTheme, {480, 850}, {}},
      {"home_no_match_light", core::theme::buildAiCoreLightTheme, {1280, 850}, QStringLiteral("zzz")},
  };
  for (const auto& v : variants) {
    // Declared before the host, so it is destroyed after the host and the widgets attached to it.
    // Each variant gets its own container, and no state carries over from the one before.
    core::state::ProviderContainer container(
        {first_task::firstTaskPreferencesProvider.overrideWithValue(
            std::shared_ptr<first_task::FirstTaskPreferences>(std::make_shared<StaticPreferences>()))});
    Panel host;
    // Theme and scope are set on the host before the page is constructed under it, so both are in
    // place for whatever the page reads while it is being built.
    core::theme::ThemeScope::set(&host, std::make_shared<const core::theme::ThemeData>(
                                            v.theme(core::theme::kDefaultSeedColor)));
    core::state::attachScope(host, container);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new HomePage([](const QString&) {}, &host);
    column->addWidget(page);
    if (QLatin1String(v.name).startsWith(QLatin1String("onboarding"))) {
      // The home page is hidden, not deleted: the wait below still reads its readiness card, and a
      // hidden widget takes no room in the column.
      page->hide();
      auto* onboarding = new onboarding::StartupOnboardingPage(
          QLatin1String(v.name).contains(QLatin1String("storage")) ? onboarding::OnboardingStep::storageExplanation
                                                                    : onboarding::OnboardingStep::welcome,
          [](QWidget* parent, std::function<QCoro::Task<>()>) { return new QWidget(parent); }, &host);
      column->addWidget(onboarding);
    }
    host.resize(v.size);
    host.show();
    // The machine's figures come back from the worker pool; wait for them (generously).
    for (int i = 0; i < 200 && (i < 6 || page->readinessCard()->snapshot().isLoading()); ++i) {
      // At least six rounds run even when the snapshot is already there, which gives layout and
      // queued work time to settle. The limit of 200 ends the wait if the figures never come; the
      // picture then shows the loading state.
      core::async::drainEvents();
      QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!v.query.isEmpty()) {
      page->searchField()->setText(v.query);
      QApplication::processEvents();
    }
    // Two image pixels per logical pixel: a 1280x850 window becomes 2560x1700 pixels, and with the
    // ratio set to 2 the painter still works in 1280x850 coordinates.
    QImage image(v.size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
      // The painter lives in its own block so that it has finished with the image before the image
      // is saved and sampled.
      QPainter painter(&image);
      host.render(&painter);
    }
    image.save(dir + QLatin1Char('/') + QLatin1String(v.name) + QStringLiteral(".png"));
    EXPECT_TRUE(looksDrawn(image)) << v.name;
  }
}

TEST(HomePageRender, NoFeatureCardTextCutInEitherLanguageOrRoom) {
  const QString dir = QStringLiteral(DESKUI_HOME_RENDER_DIR);
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is process-wide and goes with the look's text table, which is put into
    // the container below, so locale formats and texts are in the same language.
    QLocale::setDefault(look.locale);
    for (const auto& room : deskui_testing::kShellRooms) {
      core::state::ProviderContainer container(
          {first_task::firstTaskPreferencesProvider.overrideWithValue(
               std::shared_ptr<first_task::FirstTaskPreferences>(std::make_shared<StaticPreferences>())),
           core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))});
      Panel host;
      core::theme::ThemeScope::set(&host, look.theme);
      core::state::attachScope(host, container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      auto* page = new HomePage([](const QString&) {}, &host);
      column->addWidget(page);
      host.resize(room.page);
      host.show();
      // A fixed six rounds, without looking at the readiness snapshot: the check here concerns
      // card texts, so the saved picture may show that card still loading.
      for (int i = 0; i < 6; ++i) {
        core::async::drainEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
      }
      // The cards sit below the first-task card: scrolled into view, so that what they show is drawn.
      page->findChild<QScrollArea*>(QStringLiteral("home_scroll"))->ensureWidgetVisible(
          page->findChild<QWidget*>(QStringLiteral("home_feature_grid")));
      // Lets the scroll take effect before the render. The lookup above depends on the object
      // names home_scroll and home_feature_grid, so they must match those set in the page.
      QApplication::processEvents();
      const QString name = QStringLiteral("home_") + QLatin1String(room.name) + QLatin1Char('_') + look.suffix;
      deskui_testing::saveRender(host, nullptr, dir, name, look.rules, {.accessibility = false});
      const QStringList cut = deskui_testing::cutCardTexts(page);
      // A failure lists the render's name and then each cut text on its own line. As an
      // expectation and not an assertion, it lets the remaining rooms and looks run.
      EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << "\n" << cut.join(QLatin1Char('\n')).toStdString();
    }
  }
  // Without this the last look's locale would stay the default for tests that run later in the
  // same process.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::home
