// Renders the start-up onboarding offscreen, in Chinese and English, light and dark, at a normal
// and a compact window, to PNG files under the build tree (onboarding_renders/), so that anyone
// can look at it. The storage set-up step is the storage feature's page and is left out.

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "core/theme/theme_context.h"
#include "features/onboarding/presentation/startup_onboarding_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace features::onboarding {
namespace {

// Tells a drawn page from a blank one by sampling each fifth pixel in both directions and stopping
// at the 31st distinct colour. A plain fill yields one colour and fails, as does an image without
// pixels.
bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) {
      colours.insert(image.pixel(x, y));
      if (colours.size() > 30) {
        return true;
      }
    }
  }
  return false;
}

// Four looks times three shots give twelve images. Only the two explaining steps are covered, the
// first of them also at the compact width.
TEST(StartupOnboardingRender, BothStepsInEveryLook) {
  const QString dir = QStringLiteral(ONBOARDING_RENDER_DIR);
  QDir().mkpath(dir);
  struct Look {
    const char* suffix;
    bool dark;
    core::i18n::Language language;
  };
  const Look looks[] = {
      {"zh_light", false, core::i18n::LANGUAGE_ZH_CN},
      {"zh_dark", true, core::i18n::LANGUAGE_ZH_CN},
      {"en_light", false, core::i18n::LANGUAGE_EN_US},
      {"en_dark", true, core::i18n::LANGUAGE_EN_US},
  };
  struct Shot {
    const char* name;
    OnboardingStep step;
    QSize size;
  };
  const Shot shots[] = {
      {"welcome", OnboardingStep::welcome, {1280, 850}},
      {"storage_explanation", OnboardingStep::storageExplanation, {1280, 850}},
      {"welcome_compact", OnboardingStep::welcome, {480, 850}},
  };
  for (const auto& look : looks) {
    auto texts = core::async::blockingWait(core::i18n::I18nService::load(look.language));
    for (const auto& shot : shots) {
      // Declared before the host, so it is destroyed after it: the page attached to this container
      // goes away first.
      core::state::ProviderContainer container(
          {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(texts))});
      QWidget host;
      // Theme and scope are attached before the page is created, because the page's constructor
      // already reads theme colours.
      core::theme::ThemeScope::set(
          &host, std::make_shared<const core::theme::ThemeData>(
                     look.dark ? core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor)
                               : core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor)));
      core::state::attachScope(host, container);
      auto* column = new QVBoxLayout(&host);
      column->setContentsMargins(0, 0, 0, 0);
      // The factory ignores the completion callback and returns an empty widget, since the set-up
      // step is never shown here.
      column->addWidget(new StartupOnboardingPage(
          shot.step, [](QWidget* parent, std::function<QCoro::Task<>()>) { return new QWidget(parent); }, &host));
      host.resize(shot.size);
      host.show();
      // Several rounds, each of at most 20 ms, let layout, updates and queued tasks that trigger
      // one another settle before the picture is taken.
      for (int i = 0; i < 10; ++i) {
        core::async::drainEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      }
      // Twice the pixels with a ratio of 2: a 1280 x 850 page becomes a 2560 x 1700 image, while
      // painting still uses the page's own coordinates.
      QImage image(shot.size * 2, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(2);
      image.fill(Qt::transparent);
      {
        // The inner block ends the painter before the image is saved and sampled.
        QPainter painter(&image);
        host.render(&painter);
      }
      const QString name = QString::fromLatin1(shot.name) + QLatin1Char('_') + QString::fromLatin1(look.suffix);
      // A failed save ends the whole test, while a page that looks blank is only recorded, so the
      // remaining images are still written.
      ASSERT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
      EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
    }
  }
}

}  // namespace
}  // namespace features::onboarding
