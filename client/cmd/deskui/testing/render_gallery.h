#pragma once

// What every offscreen render gallery shares: its looks (Simplified Chinese and English, light
// and dark, each with its text table and reading rules), a host that paints the surface colour,
// and the save step that writes the PNG and checks it for content, bare text keys and what a
// screen reader meets; for galleries on the fake node agent, the demo scenario and the settling.

#include "core/i18n/i18n_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_snack_bar.h"
#include "testing/accessibility_walk.h"

#include <QLocale>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QImage;
class QTemporaryDir;

namespace deskui_testing {

struct RenderLook final {
  QString tag;  // "zh_CN" or "en_US"
  core::i18n::Language language;
  QLocale locale;
  bool dark = false;
  QString suffix;  // "<tag>_light" or "<tag>_dark"
  core::i18n::I18nService table;
  AccessibilityRules rules;
  std::shared_ptr<const core::theme::ThemeData> theme;

  // "zh_light", "en_dark": the shorter suffix some galleries name their files with.
  [[nodiscard]] QString shortSuffix() const;
};

// The room a page has inside the shell: a 1280 × 850 and the smallest, 1000 × 660 window, less
// the 240-wide sidebar and its 16-wide handle, and less the menu bar (19), the shell's top bar
// (64) and its status bar (32).
struct ShellRoom final {
  const char* name;
  QSize page;
};
inline constexpr ShellRoom kShellRooms[] = {{"window1280", {1024, 735}}, {"window1000", {744, 545}}};

// Each language in light, then in dark. Set the look's locale as the default while drawing it, and
// the C locale again afterwards.
[[nodiscard]] std::vector<RenderLook> renderLooks();

// What a render host paints under its content: the surface, or the surface with the content panel's
// fill over it (as settings pages sit in the shell).
enum class RenderFill { surface, contentPanel };

// A host that paints its theme's surface colour (and the content panel's fill, if asked).
class RenderPanel final : public QWidget {
 public:
  using QWidget::QWidget;
  explicit RenderPanel(RenderFill fill) : fill_(fill) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RenderFill fill_ = RenderFill::surface;
};

// More than `colours` colours on a `grid` px grid: something was drawn, not just a plain fill.
[[nodiscard]] bool looksDrawn(const QImage& image, int colours = 12, int grid = 4);

// Label and button texts below root that look like lookup keys ("remote_control.title"): a
// missing translation.
[[nodiscard]] QStringList bareTextKeys(const QWidget* root);

// What saveRender asks of a render besides being saved.
struct RenderChecks {
  int colours = 12;           // looksDrawn's bar
  int grid = 4;               // and its grid
  bool textKeys = false;      // no bare text keys shown
  bool accessibility = true;  // the accessibility walk finds nothing
  qreal pixelRatio = 1;       // the image's device pixel ratio
  // A snack bar shown over the host (saved as <name>_snack.png) covers nothing bars stand clear of.
  bool snackBar = false;
};

// What a notice shown over host covers of what must stay in sight: every enabled control, a picture
// the page previews, a heading, and a result or bar the page keeps clear; on a page that leaves no
// room clear of every control (said in the log), what the bar had room to keep clear of, a preview
// always among it (snackBarKeepsClearOf). Names, with a button's or heading's text; empty when nothing.
[[nodiscard]] QStringList noticeCovers(const QWidget& host, const QWidget& notice);

// The texts and kind of the bar a gallery shows: by default one as after a page's main action.
struct GallerySnack final {
  QString title = QStringLiteral("完成");  // empty: none
  QString message = QStringLiteral("已保存到 /home/user/输出/result_final.png");
  core::widgets::SnackBarKind kind = core::widgets::SnackBarKind::success;
};

// Shows a snack bar over host where the shell would (above where its status bar would be), as after
// a page's main action, and names what it covers of what bars stand clear of (empty when nothing).
// The bar is drawn into <dir>/<name>.png when a name is given, and gone afterwards.
[[nodiscard]] QStringList snackBarCovers(QWidget& host, const QString& dir = {}, const QString& name = {},
                                         const GallerySnack& snack = {});
// Where that bar stands over host, in host's coordinates: for a test of what a page keeps in sight
// whatever it marked.
[[nodiscard]] QRect snackBarPlace(QWidget& host, const GallerySnack& snack = {});

// Host with dialog (if any) drawn over it, at the given device pixel ratio.
[[nodiscard]] QImage renderOf(QWidget& host, QWidget* dialog = nullptr, qreal pixelRatio = 1);

// Draws host with dialog (if any) over it into <dir>/<name>.png and checks the image, and the
// text keys and accessibility walk of the dialog, else of the host, as checks asks.
void saveRender(QWidget& host, QWidget* dialog, const QString& dir, const QString& name, const AccessibilityRules& rules,
                const RenderChecks& checks = {});

// The demo scenario (<dir>/demo.json) with the answers of <dir>/demo.d/<fragment> in place of its
// own, on a free port: what a gallery starts the fake node agent with.
[[nodiscard]] QString demoScenarioWith(const QString& dir, const QString& fragment);
// The same for the fragment at <dir>/demo.d/<name>.
[[nodiscard]] QString demoScenarioWith(const QString& fragmentPath);

// A demo fragment's answers alone as the scenario of a serving agent with the machine id "demo".
[[nodiscard]] QString demoFragmentScenario(const QString& fragmentPath);

// Writes a render to <dir>/<name>.png.
void savePng(const QImage& image, const QString& dir, const QString& name);

// Runs events until ready holds (or a limit passes), then a few rounds more for what it started.
void settle(const std::function<bool()>& ready);

// Runs events for `rounds` rounds, waiting up to waitMs in each for more.
void runEvents(int rounds, int waitMs = 10);

// Runs events (and the work they queue) for ms.
void runEventsFor(int ms);

// A fresh home folder, set as HOME, whose App data folder is the given one (the data folder of a
// fake node agent): so that the app's own connector and the process-wide services find that agent.
[[nodiscard]] std::unique_ptr<QTemporaryDir> appHomeOnDataFolder(const QString& dataFolder);

// Every text with Chinese in it of a scenario (JSON text): what a demo's node agent answers in
// Chinese, which an English look shows as it comes. Longest first.
[[nodiscard]] QStringList chineseTextsOfScenario(const QString& scenario);

// The accessibility walk's problems under root, less the English-look findings that the node
// agent's own texts (dataTexts) explain, or the connection core's public failure texts (Chinese
// only, with their diagnostic id): a text still counts when something beyond them is Chinese.
[[nodiscard]] QStringList accessibilityProblemsBeyondData(QWidget* root, const AccessibilityRules& rules,
                                                          const QStringList& dataTexts);

}  // namespace deskui_testing
