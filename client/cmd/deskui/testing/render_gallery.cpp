#include "testing/render_gallery.h"

#include "core/async/wait.h"
#include "core/theme/theme_context.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <gtest/gtest.h>

namespace deskui_testing {

std::vector<RenderLook> renderLooks() {
  struct Language {
    const char* tag;
    core::i18n::Language language;
    QLocale locale;
  } const languages[] = {{"zh_CN", vantrel::common::LANGUAGE_ZH_CN, QLocale(QLocale::Chinese, QLocale::China)},
                         {"en_US", vantrel::common::LANGUAGE_EN_US, QLocale(QLocale::English, QLocale::UnitedStates)}};
  std::vector<RenderLook> looks;
  for (const auto& language : languages) {
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language.language));
    AccessibilityRules rules{.english = language.language == vantrel::common::LANGUAGE_EN_US};
    for (auto it = table.table().begin(); it != table.table().end(); ++it) rules.textKeys.insert(it.key());
    for (const bool dark : {false, true}) {
      const auto family = core::theme::AppThemeFamily::aiCore;
      auto theme = std::make_shared<const core::theme::ThemeData>(
          dark ? core::theme::AppTheme::darkThemeFor(family, core::theme::kDefaultSeedColor)
               : core::theme::AppTheme::lightThemeFor(family, core::theme::kDefaultSeedColor));
      const QString tag = QLatin1String(language.tag);
      looks.push_back({tag, language.language, language.locale, dark,
                       tag + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")), table, rules, theme});
    }
  }
  return looks;
}

void RenderPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
}

bool looksDrawn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  }
  return colours.size() > 12;
}

void saveRender(QWidget& host, QWidget* dialog, const QString& dir, const QString& name, const AccessibilityRules& rules) {
  QDir().mkpath(dir);
  QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    host.render(&painter);
    if (dialog) {
      dialog->render(&painter, dialog->mapTo(dialog->window(), QPoint(0, 0)), QRegion(),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
  }
  EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
  EXPECT_TRUE(looksDrawn(image)) << name.toStdString();
  const QStringList problems = accessibilityProblems(dialog ? dialog : &host, rules);
  EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
}

}  // namespace deskui_testing
