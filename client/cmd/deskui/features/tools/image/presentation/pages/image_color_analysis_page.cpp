/*
 * Takes one picture, has ImageColorAnalysisService find its colours and shows them. Picker, drop
 * and drop zone all lead to loadImage(), which forgets the old result and awaits analyzeColors();
 * setColorCount() goes straight to analyzeColors() for the same picture. The outcome lands in
 * colors_, stats_ and isAnalyzing_, and refresh() turns those fields into what is on screen. Since
 * analyses can overlap, each takes a number from run_ and gives up its outcome once that number is
 * no longer the latest. build() has to run before refresh(), which uses the widgets without null
 * checks.
 */
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/image/presentation/pages/image_color_analysis/color_analysis_result_panel.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Pairs a UTF-8 name, as the service returns it, with the last part of its translation key, so
// "cool_tone" ends up as "image_tools.color_analysis.cool_tone".
struct ColorAnalysisName final {
  const char* name;
  const char* suffix;
};
// The names the analysis gives (they are also the fallbacks of their keys).
constexpr ColorAnalysisName kColorAnalysisTones[] = {
    // visible-text-ok: names of the analysis service, looked up by key
    {"暖色调", "warm_tone"}, {"冷色调", "cool_tone"}, {"中性色调", "neutral_tone"}};
// Kept apart from the tones because both have a neutral entry with a different key: hue_neutral
// here, neutral_tone there.
constexpr ColorAnalysisName kColorAnalysisHues[] = {
    // visible-text-ok: names of the analysis service, looked up by key
    {"红色", "hue_red"},    {"橙色", "hue_orange"}, {"黄色", "hue_yellow"}, {"绿色", "hue_green"},  {"青色", "hue_cyan"},
    // visible-text-ok: names of the analysis service, looked up by key
    {"蓝色", "hue_blue"},   {"紫色", "hue_purple"}, {"粉色", "hue_pink"},   {"中性", "hue_neutral"}};

}  // namespace

// Alpha is left out. Each channel is scaled to 0..255 and rounded, so QColor(255, 128, 0) gives
// "#ff8000"; the clamp keeps a component outside 0..1 from producing a minus sign or a third
// digit.
QString colorAnalysisHex(const QColor& color) {
  const auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255); };
  return QStringLiteral("#%1%2%3")
      .arg(channel(color.redF()), 2, 16, QLatin1Char('0'))
      .arg(channel(color.greenF()), 2, 16, QLatin1Char('0'))
      .arg(channel(color.blueF()), 2, 16, QLatin1Char('0'));
}

// QString::number() uses the C locale, so the decimal separator is a point in every language:
// 0.1234 gives "12.3%".
QString colorAnalysisPercent(double ratio) { return QString::number(ratio * 100, 'f', 1) + QStringLiteral("%"); }

// Halves round away from zero: 0.125 gives 13, while a share under half a percent, such as 0.004,
// gives 0.
int colorAnalysisWeight(double ratio) { return static_cast<int>(std::lround(ratio * 100)); }

// With no height the result is 760 × 0.46 = 349.6. A height of 600 gives 276 and is raised to 308;
// 1200 gives 552 and is cut to 494.
double colorAnalysisCompactPreviewHeight(std::optional<double> maxHeight) {
  return std::clamp(maxHeight.value_or(760) * 0.46, 308.0, 494.0);
}

ImageColorAnalysisPage::ImageColorAnalysisPage(QWidget* parent)
    : ImageToolPageBase(QStringLiteral("image_color_analysis_page"), parent) {}

// Compares the whole name with each table entry. On a match the name itself goes along as the
// fallback text; an unknown name comes back untranslated rather than empty.
QString ImageColorAnalysisPage::translateTone(const QString& tone) const {
  for (const auto& entry : kColorAnalysisTones) {
    if (tone == QString::fromUtf8(entry.name)) {
      return tk(QStringLiteral("image_tools.color_analysis.") + QLatin1String(entry.suffix), tone);
    }
  }
  return tone;
}

QString ImageColorAnalysisPage::translateHue(const QString& hue) const {
  for (const auto& entry : kColorAnalysisHues) {
    if (hue == QString::fromUtf8(entry.name)) {
      return tk(QStringLiteral("image_tools.color_analysis.") + QLatin1String(entry.suffix), hue);
    }
  }
  return hue;
}

// Cancelling the picker leaves the current picture and its result as they are. When paths come
// back, the first one is loaded.
void ImageColorAnalysisPage::selectFile() {
  const QStringList picked = platform()->openFiles(
      this, t("image_tools.common.select_image", QString::fromUtf8("选择图片")),
      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("bmp"),
       QStringLiteral("gif"), QStringLiteral("tif"), QStringLiteral("tiff")},
      false);
  if (!picked.isEmpty()) (void)loadImage(picked.first());
}

// The path is taken by value because a coroutine outlives the call that started it. The old result
// is dropped before changed(), so the new picture is never paired with the colours of the one
// before. QCoro tasks start at once, so callers may discard the returned task and the load still
// runs.
QCoro::Task<> ImageColorAnalysisPage::loadImage(QString path) {
  imagePath_ = path;
  isAnalyzing_ = true;
  colors_.clear();
  stats_.reset();
  changed();
  co_await analyzeColors();
}

QCoro::Task<> ImageColorAnalysisPage::analyzeColors() {
  // Without a picture nothing starts, so setColorCount() then just stores the count for the next
  // load.
  if (!imagePath_) co_return;
  const auto alive = this->alive();
  // Example: picture A starts run 1 and picture B starts run 2 before A is done. When A returns, 1
  // != 2 and its result is dropped.
  const quint64 run = ++run_;
  // The path and count are copied because the members can change while the coroutine is suspended.
  const QString path = *imagePath_;
  const int count = colorCount_;
  isAnalyzing_ = true;
  changed();
  try {
    const ImageColorAnalysis analysis = co_await ImageColorAnalysisService::instance().analyze(path, count);
    // Only the latest analysis may show: an earlier image or count never lands on a later one.
    if (!alive || run != run_) co_return;
    colors_ = analysis.colors;
    stats_ = analysis.stats;
    isAnalyzing_ = false;
    changed();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The same test as on success, with alive first: run_ belongs to the page and must not be read
    // once the page is gone. A superseded run also fails silently.
    if (!alive || run != run_) co_return;
    const QString error = imageToolErrorMessage(this, failure);
    // colors_ and stats_ stay as they were: empty after loadImage(), the previous result after a
    // changed count.
    isAnalyzing_ = false;
    changed();
    if (auto* fb = feedback()) {
      fb->error(imageToolFailureOrigin(failure), t("image_tools.color_analysis.failed", QString::fromUtf8("分析失败: {error}"), {{QStringLiteral("error"), error}}),
                std::nullopt, std::nullopt, kImageToolServiceForm);
    }
  }
}

void ImageColorAnalysisPage::setColorCount(int count) {
  colorCount_ = count;
  changed();
  (void)analyzeColors();
}

void ImageColorAnalysisPage::clearImage() {
  // Makes an analysis still under way outdated; otherwise it would fill in colours for a picture
  // that was just cleared.
  ++run_;
  imagePath_.reset();
  stats_.reset();
  colors_.clear();
  isAnalyzing_ = false;
  changed();
}

void ImageColorAnalysisPage::copyColor(const QColor& color) {
  const QString hex = colorAnalysisHex(color);
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(hex);
  if (auto* fb = feedback()) {
    fb->info(t("image_tools.color_analysis.copied", QString::fromUtf8("已复制: {hex}"), {{QStringLiteral("hex"), hex}}));
  }
}

// Handles drags over the empty card, which is a plain QFrame without drop handlers of its own. A
// drag is accepted only if it carries URLs, but the event is consumed either way. Events of other
// objects go to the base class.
bool ImageColorAnalysisPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == emptyCard_) {
    if (event->type() == QEvent::DragEnter) {
      auto* drag = static_cast<QDragEnterEvent*>(event);
      if (drag->mimeData()->hasUrls()) {
        drag->acceptProposedAction();
        isDragging_ = true;
        changed();
      }
      return true;
    }
    if (event->type() == QEvent::DragLeave) {
      isDragging_ = false;
      changed();
      return true;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      // Qt sends no DragLeave after a drop, so the highlight has to be taken off here as well.
      isDragging_ = false;
      changed();
      const auto urls = drop->mimeData()->urls();
      drop->acceptProposedAction();
      if (!urls.isEmpty()) (void)loadImage(urls.first().toLocalFile());
      return true;
    }
  }
  return ImageToolPageBase::eventFilter(watched, event);
}

// The order in which pages enter stack_ is fixed: 0 is the empty card, 1 the busy view, 2 the
// result panel. refresh() selects them by these numbers.
QWidget* ImageColorAnalysisPage::build() {
  stack_ = new QStackedWidget;
  auto* emptyHolder = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(emptyHolder);
  emptyColumn->setContentsMargins(Insets::all(Spacing::xxxl));
  emptyCard_ = new QFrame(emptyHolder);
  emptyCard_->setObjectName(QStringLiteral("color_analysis_empty_card"));
  // Without this Qt delivers no drag events to the card, and the event filter would have nothing
  // to handle.
  emptyCard_->setAcceptDrops(true);
  emptyCard_->installEventFilter(this);
  auto* cardColumn = new QVBoxLayout(emptyCard_);
  cardColumn->setContentsMargins(Insets::all(Spacing::xxl));
  cardColumn->addWidget(new ImageDropZone(
      {.title = t("image_tools.color_analysis.select_image", QString::fromUtf8("选择图片进行色彩分析")),
       .subtitle = t("image_tools.color_analysis.subtitle", QString::fromUtf8("提取图片的主色调和颜色分布")),
       .icon = QStringLiteral("palette"),
       .onSelectFiles = [this] { selectFile(); },
       .allowMultiple = true,
       .allowedExtensions = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("WebP"), QStringLiteral("BMP"),
                             QStringLiteral("GIF")},
       .onFilesDropped =
           [this](const QStringList& paths) {
             // Several files may be dropped, but the page shows one picture, so the first path is
             // used.
             if (!paths.isEmpty()) (void)loadImage(paths.first());
           }}));
  emptyColumn->addWidget(emptyCard_);
  stack_->addWidget(emptyHolder);
  auto* busy = new QWidget(stack_);
  auto* busyColumn = new QVBoxLayout(busy);
  busyColumn->addStretch(1);
  busyColumn->addWidget(new core::widgets::ProgressRing(32, false, busy), 0, Qt::AlignHCenter);
  analyzing_ = pageText(busy, core::theme::TextRole::bodyMedium, "secondary");
  analyzing_->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(analyzing_, t("image_tools.color_analysis.analyzing", QString::fromUtf8("正在分析色彩...")));
  busyColumn->addWidget(analyzing_);
  busyColumn->addStretch(1);
  stack_->addWidget(busy);
  panel_ = new ColorAnalysisResultPanel(*this, stack_);
  stack_->addWidget(panel_);
  auto* frame = new ImageToolLayout({.title = t("image_tools.color_analysis.title", QString::fromUtf8("色彩分析")),
                                     .subtitle = t("image_tools.color_analysis.subtitle",
                                                   QString::fromUtf8("提取图片的主色调和颜色分布")),
                                     .icon = QStringLiteral("palette"),
                                     .content = stack_});
  clear_ = addAppBarAction(frame, QStringLiteral("color_analysis_clear"), QStringLiteral("clear"),
                           t("image_tools.common.clear", QString::fromUtf8("清空")));
  connect(clear_, &QToolButton::clicked, this, [this] { clearImage(); });
  return frame;
}

void ImageColorAnalysisPage::refresh() {
  clear_->setVisible(imagePath_.has_value());
  // No picture shows 0, a running analysis 1, anything else 2. A failed analysis therefore also
  // ends on the result panel.
  stack_->setCurrentIndex(!imagePath_ ? 0 : isAnalyzing_ ? 1 : 2);
  if (imagePath_ && !isAnalyzing_) panel_->setResult(*imagePath_, colors_, stats_, colorCount_);
  const auto& s = ThemeContextX::scheme(this);
  // The selector names the card's object name so that frames inside the card don't inherit its
  // border. HexArgb keeps the alpha of the theme colours, and a drag over the card swaps the
  // colours and widens the border from 1 to 2 px.
  emptyCard_->setStyleSheet(
      QStringLiteral("QFrame#color_analysis_empty_card { background: %1; border: %2px solid %3; border-radius: 16px; }")
          .arg(toQColor(isDragging_ ? s.tertiaryContainer : s.surfaceContainerLow).name(QColor::HexArgb),
               isDragging_ ? QStringLiteral("2") : QStringLiteral("1"),
               toQColor(isDragging_ ? s.tertiary : s.outlineVariant).name(QColor::HexArgb)));
}

}  // namespace features::image_tools
