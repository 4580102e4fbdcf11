/*
 * Renders gallery widgets to PNG and checks each picture with non-fatal gtest expectations, so one
 * run reports the failures it meets instead of stopping at the first. renderLooks supplies the
 * language and brightness combinations, and saveRender takes one widget through rendering, saving
 * and the checks its RenderChecks ask for. The snack bar helpers put a real bar over the host,
 * measure it, and take it off before they return. Other helpers build demo scenarios as JSON text
 * and sort problems caused by the scenario's own Chinese data from the rest. Code that waits for
 * the interface goes through runEvents or settle, which drain the async queue before Qt's events.
 */
#include "testing/render_gallery.h"

#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_snack_bar_host.h"
#include "testing/default_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace deskui_testing {

// Two languages times two brightnesses give four looks, in the order zh light, zh dark, en light,
// en dark. The text table is loaded once per language, blocking, and both brightnesses share it
// along with the rules made from its keys.
std::vector<RenderLook> renderLooks() {
  struct Language {
    const char* tag;
    core::i18n::Language language;
    QLocale locale;
  } const languages[] = {{"zh_CN", core::i18n::LANGUAGE_ZH_CN, QLocale(QLocale::Chinese, QLocale::China)},
                         {"en_US", core::i18n::LANGUAGE_EN_US, QLocale(QLocale::English, QLocale::UnitedStates)}};
  std::vector<RenderLook> looks;
  for (const auto& language : languages) {
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(language.language));
    AccessibilityRules rules{.english = language.language == core::i18n::LANGUAGE_EN_US};
    for (auto it = table.table().begin(); it != table.table().end(); ++it) rules.textKeys.insert(it.key());
    for (const bool dark : {false, true}) {
      auto theme = defaultTheme(dark);
      const QString tag = QLatin1String(language.tag);
      looks.push_back({tag, language.language, language.locale, dark,
                       tag + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")), table, rules, theme});
    }
  }
  return looks;
}

// Keeps the two-letter language only: "zh_CN" in dark gives "zh_dark", where the look's full
// suffix has "zh_CN_dark".
QString RenderLook::shortSuffix() const {
  return tag.left(2) + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"));
}

void RenderPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
  if (fill_ == RenderFill::contentPanel) {
    // Painted over the surface colour, not instead of it, so a translucent panel fill blends with
    // the surface.
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::visual(this).contentPanelFill));
  }
}

// Samples every grid-th pixel both ways and wants strictly more than `colours` distinct values. An
// 800 by 600 image at grid 8 gives 100 x 75 = 7,500 samples. The grid must be above zero or the
// loops never advance; an empty image yields no samples and fails for any `colours` of zero or
// more.
bool looksDrawn(const QImage& image, int colours, int grid) {
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += grid) {
    for (int x = 0; x < image.width(); x += grid) seen.insert(image.pixel(x, y));
  }
  return seen.size() > colours;
}

QStringList bareTextKeys(const QWidget* root) {
  // Lower-case dotted names only: "settings.title" matches, while "Settings.title" and "3.5" do
  // not, since the first part takes neither capitals nor digits.
  static const QRegularExpression key(QStringLiteral("^[a-z_]+(\\.[a-z0-9_]+)+$"));
  QStringList shown;
  // findChildren looks below root, not at root itself, and does not ask whether a child is
  // visible, so a key in a hidden label is reported too.
  for (const auto* label : root->findChildren<QLabel*>()) shown.append(label->text());
  for (const auto* button : root->findChildren<QAbstractButton*>()) shown.append(button->text());
  QStringList found;
  for (const auto& text : shown) {
    if (key.match(text).hasMatch()) found.append(text);
  }
  return found;
}

QImage renderOf(QWidget& host, QWidget* dialog, qreal pixelRatio) {
  // The image is sized in device pixels while the painter keeps logical coordinates through the
  // ratio: a 400 by 300 host at ratio 2 gives 800 by 600 pixels.
  QImage image(host.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  // A new QImage holds uninitialised memory, so whatever the widgets leave unpainted would
  // otherwise be noise.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  host.render(&painter);
  if (dialog) {
    // Drawn second, over the host, at the dialog's offset within its own window. The place is
    // right only when that window's origin matches the host's.
    dialog->render(&painter, dialog->mapTo(dialog->window(), QPoint(0, 0)), QRegion(),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  return image;
}

void saveRender(QWidget& host, QWidget* dialog, const QString& dir, const QString& name, const AccessibilityRules& rules,
                const RenderChecks& checks) {
  QDir().mkpath(dir);
  const QImage image = renderOf(host, dialog, checks.pixelRatio);
  EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
  EXPECT_TRUE(looksDrawn(image, checks.colours, checks.grid)) << name.toStdString();
  // With a dialog open the text and accessibility checks look at the dialog alone, not at the host
  // behind it.
  QWidget* const shown = dialog ? dialog : &host;
  if (checks.textKeys) EXPECT_EQ(bareTextKeys(shown), QStringList()) << name.toStdString();
  if (checks.accessibility) {
    const QStringList problems = accessibilityProblems(shown, rules);
    EXPECT_TRUE(problems.isEmpty()) << name.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
  }
  // Comes after the main picture is taken, because it puts a bar on the host; its own picture gets
  // the suffix "_snack".
  if (checks.snackBar && dialog == nullptr) {
    const QStringList covered = snackBarCovers(host, dir, name + QStringLiteral("_snack"));
    EXPECT_TRUE(covered.isEmpty()) << name.toStdString() << ": the snack bar covers " << covered.join(", ").toStdString();
  }
}

QStringList noticeCovers(const QWidget& host, const QWidget& notice) {
  // Both rectangles are compared in host coordinates, so the notice must be a descendant of host.
  // Rectangles that merely touch do not intersect.
  const QRect at(notice.mapTo(&host, QPoint(0, 0)), notice.size());
  QStringList covered;
  // On a page with no room clear of every control and heading the bar still covers no preview, its
  // main action or the control in use, and where it can, nothing the page marked.
  for (const QWidget* widget : core::widgets::snackBarKeepsClearOf(&host, &notice)) {
    if (!core::widgets::snackBarShownPart(widget, &host).intersects(at)) continue;
    QString label = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button != nullptr && !button->text().isEmpty()) {
      label += QStringLiteral(" \"") + button->text() + QLatin1Char('"');
    } else if (const auto* text = qobject_cast<const QLabel*>(widget); text != nullptr && !text->text().isEmpty()) {
      label += QStringLiteral(" \"") + text->text() + QLatin1Char('"');
    }
    covered << label;
  }
  return covered;
}

namespace {

// Shows a snack bar over host where the shell would, hands it to `look` once placed, and takes it off.
void withSnackBar(QWidget& host, const GallerySnack& snack, const std::function<void(const QWidget& bar)>& look) {
  // The earlier setting is put back at the end, after the inner block has destroyed the snack bar
  // host, so the bar spends its whole life under reduced motion.
  const bool reduced = core::theme::reducedMotion();
  core::theme::setReducedMotion(true);
  {
    core::widgets::AppSnackBarHost snacks(&host);
    // The page stands above the shell's 32-high status bar; the gallery's host has none.
    QMargins margin = core::widgets::AppSnackBar::marginFor(host.width(), 0, 1, 0);
    margin.setBottom(margin.bottom() - 32);
    const auto make = [&] {
      using core::widgets::AppSnackBar;
      const core::widgets::SnackBarOptions options{.title = snack.title, .margin = margin};
      switch (snack.kind) {
        case core::widgets::SnackBarKind::info: return AppSnackBar::info(&host, snack.message, options);
        case core::widgets::SnackBarKind::warning: return AppSnackBar::warning(&host, snack.message, options);
        case core::widgets::SnackBarKind::error: return AppSnackBar::error(&host, snack.message, options);
        // Leaves the switch for the return below it, which also gives the lambda a value on every
        // path.
        case core::widgets::SnackBarKind::success: break;
      }
      return AppSnackBar::success(&host, snack.message, options);
    };
    snacks.enqueue(make());
    runEvents(3);
    const QWidget* bar = snacks.current();
    EXPECT_NE(bar, nullptr);
    // The bar is lent for the length of this call only, as the queue is cleared right after.
    // Without a bar `look` does not run, and the callers keep their empty result beside the
    // recorded failure.
    if (bar != nullptr) look(*bar);
    snacks.clear();
    runEvents(1);
  }
  core::theme::setReducedMotion(reduced);
}

}  // namespace

QStringList snackBarCovers(QWidget& host, const QString& dir, const QString& name, const GallerySnack& snack) {
  QStringList covered;
  withSnackBar(host, snack, [&](const QWidget& bar) {
    covered = noticeCovers(host, bar);
    // A crowded page is only logged; what fails a test is the list of covered widgets.
    if (core::widgets::snackBarCrowded(&bar)) qInfo().noquote() << name << "leaves a bar no room clear of every control";
    // An empty name skips the picture and leaves just the check.
    if (!name.isEmpty()) savePng(renderOf(host), dir, name);
  });
  return covered;
}

QRect snackBarPlace(QWidget& host, const GallerySnack& snack) {
  QRect at;
  withSnackBar(host, snack, [&](const QWidget& bar) { at = QRect(bar.mapTo(&host, QPoint(0, 0)), bar.size()); });
  return at;
}

// Lays the fragment's methods over those of demo.json. A method in both is replaced whole, not
// merged field by field, and the fragment's other top-level keys are ignored. An unreadable file
// records a failure and counts as an empty object.
QString demoScenarioWith(const QString& dir, const QString& fragment) {
  const auto read = [](const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
  };
  QJsonObject demo = read(dir + QStringLiteral("/demo.json"));
  QJsonObject methods = demo.value(QStringLiteral("methods")).toObject();
  const QJsonObject own = read(dir + QStringLiteral("/demo.d/") + fragment).value(QStringLiteral("methods")).toObject();
  for (auto it = own.begin(); it != own.end(); ++it) methods.insert(it.key(), it.value());
  demo.insert(QStringLiteral("methods"), methods);
  demo.insert(QStringLiteral("port"), 0);
  return QString::fromUtf8(QJsonDocument(demo).toJson(QJsonDocument::Compact));
}

// Steps up from the fragment's folder and back down through "demo.d", so the fragment must lie in
// a folder of that name: for "/x/demo.d/a.json" the base is "/x/demo.d/../demo.json".
QString demoScenarioWith(const QString& fragmentPath) {
  const QFileInfo fragment(fragmentPath);
  return demoScenarioWith(fragment.dir().absolutePath() + QStringLiteral("/.."), fragment.fileName());
}

// Uses the fragment alone, without demo.json; machineId and health are overwritten even when the
// fragment sets them.
QString demoFragmentScenario(const QString& fragmentPath) {
  QFile file(fragmentPath);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fragmentPath.toStdString();
  auto object = QJsonDocument::fromJson(file.readAll()).object();
  object.insert(QStringLiteral("machineId"), QStringLiteral("demo"));
  object.insert(QStringLiteral("health"), QJsonObject{{QStringLiteral("status"), QStringLiteral("SERVICE_STATUS_SERVING")}});
  return QString::fromUtf8(QJsonDocument(object).toJson());
}

void savePng(const QImage& image, const QString& dir, const QString& name) {
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

// Gives up after 15 seconds without a failure of its own, so a caller that depends on `ready` has
// to check it afterwards. The closing rounds let work queued by the last change reach the widgets.
void settle(const std::function<bool()>& ready) {
  QElapsedTimer waited;
  waited.start();
  for (core::async::drainEvents(); !ready() && waited.elapsed() < 15000; core::async::drainEvents()) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    // processEvents returns as soon as nothing is pending, so without this pause the loop would
    // spin and take processor time from worker threads.
    QThread::msleep(2);
  }
  runEvents(10, 20);
}

// waitMs caps each round and is no delay: with an idle queue the rounds end almost at once. Use
// runEventsFor when real time has to pass.
void runEvents(int rounds, int waitMs) {
  for (int i = 0; i < rounds; ++i) {
    core::async::drainEvents();
    QApplication::processEvents(QEventLoop::AllEvents, waitMs);
  }
}

void runEventsFor(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) runEvents(1, 20);
}

namespace {

bool renderHasChinese(const QString& text) {
  // Compares UTF-16 units with the range 3400 to 9fff, so Chinese punctuation such as U+3002 does
  // not count as Chinese by itself.
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3400 && c.unicode() <= 0x9fff; });
}

void collectChineseTexts(const QJsonValue& value, QStringList& out) {
  if (value.isString()) {
    if (renderHasChinese(value.toString())) out << value.toString();
  } else if (value.isArray()) {
    for (const auto& item : value.toArray()) collectChineseTexts(item, out);
  } else if (value.isObject()) {
    // Iterating an object yields its values, so Chinese in a key is not collected.
    for (const auto& item : value.toObject()) collectChineseTexts(item, out);
  }
}

}  // namespace

// The returned object owns the folder HOME now points to, and deletes it when destroyed, so the
// caller keeps it as long as anything resolves HOME. HOME is not restored here. Give dataFolder as
// an absolute path, since a relative link target resolves from the link's own folder.
std::unique_ptr<QTemporaryDir> appHomeOnDataFolder(const QString& dataFolder) {
  auto home = std::make_unique<QTemporaryDir>();
  const QString containers = QDir(home->path()).filePath(QStringLiteral("Library/Containers/com.vantrel.corvane"));
  EXPECT_TRUE(QDir().mkpath(containers));
  EXPECT_TRUE(QFile::link(dataFolder, QDir(containers).filePath(QStringLiteral("Data"))));
  qputenv("HOME", home->path().toLocal8Bit());
  return home;
}

QStringList chineseTextsOfScenario(const QString& scenario) {
  QStringList out;
  collectChineseTexts(QJsonDocument::fromJson(scenario.toUtf8()).object(), out);
  // Longest first, because accessibilityProblemsBeyondData removes the texts in this order. With
  // "设备" before "设备名称", the longer text would be cut to "名称" and no longer match, leaving a false
  // problem.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return out;
}

QStringList accessibilityProblemsBeyondData(QWidget* root, const AccessibilityRules& rules, const QStringList& dataTexts) {
  QStringList out;
  for (const QString& problem : accessibilityProblems(root, rules)) {
    const int quote = problem.indexOf(QStringLiteral("is not in the table's language: \""));
    if (quote < 0) {
      // Problems of other kinds pass through untouched; only the language complaint can be
      // explained by data.
      out << problem;
      continue;
    }
    QString text = problem.mid(problem.indexOf(QLatin1Char('"'), quote) + 1);
    // The connection core's public failure texts exist in Chinese only; they carry their
    // diagnostic id.
    static const QRegularExpression diagnosticId(QStringLiteral("\\bVT-\\d{4}\\b"));
    if (diagnosticId.match(text).hasMatch()) continue;
    for (const QString& data : dataTexts) text.remove(data);
    // The problem stays when Chinese is left after the data texts are taken out, and it is
    // reported in its full original wording.
    if (renderHasChinese(text)) out << problem;
  }
  return out;
}

}  // namespace deskui_testing
