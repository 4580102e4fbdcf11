/*
 * Builds the two cards of the decode tab and switches each between stacked pages according to the
 * state passed to setState(). The cards decide nothing themselves: presses, drops and buttons
 * leave as signals, and the owner answers with a new state. The upload card also reads the chosen
 * picture on a worker, keeps it as a thumbnail and redraws its square from that on each resize. A
 * run number ties every answer from the worker to the latest load, so a late one is dropped.
 */
#include "features/tools/image/presentation/pages/image_qrcode/image_qrcode_decode.h"

#include "core/async/worker.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The selector names the frame because QLabel is a QFrame too: a bare QFrame rule would put the
// border and background on the labels inside. The name is read when the style is built, so both
// panels set theirs before calling this.
void styleQrDecodeCard(QFrame* frame, int borderWidth) {
  core::theme::onThemeChange(frame, [frame, borderWidth] {
    const auto& s = ThemeContextX::scheme(frame);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: %3px solid %4; border-radius: 20px; }")
                             .arg(frame->objectName(), toQColor(s.surfaceContainerLow).name(QColor::HexArgb),
                                  QString::number(borderWidth), toQColor(s.outlineVariant).name(QColor::HexArgb)));
  });
}

// The largest square side the panel shows, at a device pixel ratio of up to 2.
constexpr int kQrDecodeThumbnailSide = 400;

// The picture cropped to a square with rounded corners; a broken-image icon when it cannot be read.
QPixmap qrDecodeSquare(const QImage& image, int side, qreal ratio, const QColor& iconColor) {
  // The pixmap is allocated in device pixels but painted in logical ones: side 200 at ratio 2
  // gives 400 × 400 pixels, while the code below still counts to 200.
  QPixmap out(QSize(side, side) * ratio);
  out.setDevicePixelRatio(ratio);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (image.isNull()) {
    const QPixmap icon = core::theme::MaterialIcons::pixmap(QStringLiteral("broken_image"), 48, iconColor, ratio);
    painter.drawPixmap(QPointF((side - 48) / 2.0, (side - 48) / 2.0), icon);
    return out;
  }
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, side, side), 12, 12);
  painter.setClipPath(clip);
  // Covers the square instead of fitting inside it, and the clip cuts the overflow evenly: a 400 ×
  // 200 picture on side 200 keeps its size and starts at x = -100, so its middle half shows.
  const QSizeF covered = QSizeF(image.size()).scaled(side, side, Qt::KeepAspectRatioByExpanding);
  painter.drawImage(QRectF((side - covered.width()) / 2, (side - covered.height()) / 2, covered.width(), covered.height()),
                    image);
  return out;
}

}  // namespace

QrDecodeUploadPanel::QrDecodeUploadPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("image_qrcode_upload_panel"));
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  // Gives assistive technology the same action as a mouse press on the card, which
  // mouseReleaseEvent() handles.
  core::widgets::setAccessiblePress(this, [this] { emit selectRequested(); });
  styleQrDecodeCard(this, 2);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  stack_ = new QStackedWidget(this);
  auto* empty = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setSpacing(Spacing::lg);
  emptyColumn->addStretch(1);
  icon_ = pageIcon(empty, QStringLiteral("document_scanner"), 40,
                   [](const core::theme::ThemeData& t) { return toQColor(t.scheme.primary); });
  // The fixed 80 × 80 goes with the 40px radius in the style below: together they make a circle,
  // and changing one alone breaks it.
  icon_->setFixedSize(80, 80);
  core::theme::onThemeChange(icon_, [icon = icon_] {
    const auto& s = ThemeContextX::scheme(icon);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 40px;")
                            .arg(toQColor(core::theme::withOpacity(s.primary, 0.12)).name(QColor::HexArgb)));
  });
  title_ = pageText(empty, core::theme::TextRole::titleMedium);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  formats_ = pageText(empty, core::theme::TextRole::bodySmall, "muted");
  formats_->setAlignment(Qt::AlignCenter);
  select_ = pageButton(empty, QStringLiteral("image_qrcode_select_image"), "filled", QStringLiteral("add_photo_alternate"));
  connect(select_, &QPushButton::clicked, this, [this] { emit selectRequested(); });
  emptyColumn->addWidget(icon_, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(title_);
  emptyColumn->addWidget(formats_);
  emptyColumn->addWidget(select_, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  auto* chosen = new QWidget(stack_);
  auto* chosenColumn = new QVBoxLayout(chosen);
  chosenColumn->setSpacing(Spacing::lg);
  chosenColumn->addStretch(1);
  image_ = new QLabel(chosen);
  image_->setObjectName(QStringLiteral("image_qrcode_decode_image"));
  image_->setAlignment(Qt::AlignCenter);
  // The square takes what the card leaves it, 96 to 200: in a short window, stacked over the
  // result, it gives way so the result stays in view.
  image_->setMinimumSize(96, 96);
  image_->setMaximumSize(200, 200);
  image_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  reselect_ = pageButton(chosen, QStringLiteral("image_qrcode_reselect"), "text", QStringLiteral("refresh"));
  connect(reselect_, &QPushButton::clicked, this, [this] { emit reselectRequested(); });
  chosenColumn->addWidget(image_, 0, Qt::AlignHCenter);
  chosenColumn->addWidget(reselect_, 0, Qt::AlignHCenter);
  chosenColumn->addStretch(1);
  // The order sets the indexes setState() uses: 0 without an image, 1 with one.
  stack_->addWidget(empty);
  stack_->addWidget(chosen);
  column->addWidget(stack_);
}

// Safe to call on every refresh with unchanged values: the texts are set again, but the picture is
// loaded only when the path differs from the one held.
void QrDecodeUploadPanel::setState(const std::optional<QString>& imagePath, const Texts& texts) {
  core::widgets::setPlainText(title_, texts.title);
  core::widgets::setPlainText(formats_, texts.formats);
  // Qt takes an ampersand in a button text as a shortcut marker, so translated texts are escaped
  // first.
  select_->setText(core::widgets::escapeMnemonics(texts.selectImage));
  reselect_->setText(core::widgets::escapeMnemonics(texts.reselect));
  setAccessibleName(texts.title);
  // Must be compared before path_ is overwritten on the next line, or no change would ever be
  // seen.
  const bool changed = imagePath != path_;
  path_ = imagePath;
  showStackPage(stack_, imagePath ? 1 : 0);
  if (!imagePath) {
    // Makes a load still running stale, so its answer cannot bring the picture back. Clearing
    // loadedPath_ as well lets the same file be loaded again when it is picked next.
    ++loadRun_;
    loading_ = false;
    loadedPath_.clear();
    thumbnail_ = QImage();
    image_->clear();
    return;
  }
  if (changed && *imagePath != loadedPath_) {
    loadImage(*imagePath);
  }
}

// Empties the square at once, then fills it when the worker answers. The run number taken here is
// compared after the wait, so of several quick choices only the last one is stored.
void QrDecodeUploadPanel::loadImage(const QString& path) {
  const quint64 run = ++loadRun_;
  loading_ = true;
  image_->clear();
  [](QrDecodeUploadPanel* self, core::async::LifetimeToken alive, QString path, quint64 run) -> QCoro::Task<> {
    QImage image;
    try {
      // Whatever goes wrong ends as a null image, which qrDecodeSquare() turns into the
      // broken-image icon.
      image = co_await core::async::runOnWorker([path] { return loadCheckedThumbnail(path, kQrDecodeThumbnailSide); });
    } catch (...) {
    }
    // The token has to be tested first: self is a plain pointer, and reading loadRun_ through it
    // after the panel is gone would touch freed memory.
    if (!alive || run != self->loadRun_) co_return;
    self->loading_ = false;
    // Set after a failure too, since showImage() draws only when this equals the current path;
    // otherwise the icon for an unreadable file would not appear.
    self->loadedPath_ = path;
    self->thumbnail_ = image;
    self->showImage();
  }(this, lifetime_.token(), path, run);
}

void QrDecodeUploadPanel::showImage() {
  // Guards against drawing the previous picture under a new path, as a resize can come in the
  // middle of a load.
  if (!path_ || loading_ || *path_ != loadedPath_) return;
  // Uses the shorter side of the label, so a 180 × 130 label gets a 130 square. The limits repeat
  // the label's own minimum and maximum.
  const int side = std::clamp(std::min(image_->width(), image_->height()), 96, 200);
  image_->setPixmap(qrDecodeSquare(thumbnail_, side, devicePixelRatioF(),
                                   toQColor(ThemeContextX::scheme(this).onSurfaceVariant)));
}

// A label does not rescale its pixmap here, so the square is rebuilt from the thumbnail at the new
// size, without reading the file again.
void QrDecodeUploadPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (path_) showImage();
}

// Qt sends the drop only to a widget that accepted the drag. Having URLs is enough at this point;
// which of them are usable paths is settled in dropEvent().
void QrDecodeUploadPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void QrDecodeUploadPanel::dropEvent(QDropEvent* event) {
  const QStringList paths = core::widgets::localDropPaths(event->mimeData());
  event->acceptProposedAction();
  // A drop that yields no local path is accepted but reported to nobody.
  if (!paths.isEmpty()) emit pathsDropped(paths);
}

// Acts on release and only inside the card, so a press can be cancelled by dragging off it. The
// buttons consume their own clicks, so one click does not emit twice. With a picture shown, a
// press beside the button still emits selectRequested(), not reselectRequested().
void QrDecodeUploadPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit selectRequested();
  QFrame::mouseReleaseEvent(event);
}

QrDecodeResultPanel::QrDecodeResultPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("image_qrcode_result_panel"));
  styleQrDecodeCard(this, 1);
  // The decoded content and its actions are what the run was for: a bar reporting it stands clear.
  core::widgets::keepSnackBarsClearOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::xxl);
  column->setSpacing(Spacing::xl);
  auto* header = new QHBoxLayout();
  header->addWidget(pageIcon(this, QStringLiteral("text_snippet"), 20,
                             [](const core::theme::ThemeData& t) { return toQColor(t.scheme.primary); }));
  title_ = pageText(this, core::theme::TextRole::titleMedium);
  header->addWidget(title_, 1);
  column->addLayout(header);
  stack_ = new QStackedWidget(this);
  auto* busy = new QWidget(stack_);
  auto* busyColumn = new QVBoxLayout(busy);
  busyColumn->addStretch(1);
  busyColumn->addWidget(new core::widgets::ProgressRing(28, false, busy), 0, Qt::AlignHCenter);
  decoding_ = pageText(busy, core::theme::TextRole::bodyMedium, "secondary");
  decoding_->setAlignment(Qt::AlignCenter);
  busyColumn->addWidget(decoding_);
  busyColumn->addStretch(1);
  auto* result = new QWidget(stack_);
  auto* resultColumn = new QVBoxLayout(result);
  resultColumn->setContentsMargins(Insets::none);
  resultColumn->setSpacing(Spacing::lg);
  text_ = new QPlainTextEdit(result);
  text_->setObjectName(QStringLiteral("image_qrcode_decoded_text"));
  text_->setReadOnly(true);
  // Comes after setReadOnly(), which resets these flags; in the other order the keyboard selection
  // would be lost.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(16);
  text_->setFont(mono);
  resultColumn->addWidget(text_, 1);
  auto* actions = new QHBoxLayout();
  copy_ = pageButton(result, QStringLiteral("image_qrcode_copy"), "outlined", QStringLiteral("content_copy"));
  open_ = pageButton(result, QStringLiteral("image_qrcode_open_link"), "outlined", QStringLiteral("open_in_new"));
  connect(copy_, &QPushButton::clicked, this, [this] { emit copyRequested(); });
  connect(open_, &QPushButton::clicked, this, [this] { emit openRequested(); });
  actions->addWidget(copy_);
  actions->addWidget(open_);
  actions->addStretch(1);
  resultColumn->addLayout(actions);
  auto* empty = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(pageIcon(empty, QStringLiteral("info_outline"), 40,
                                  [](const core::theme::ThemeData& t) { return toQColor(t.scheme.onSurfaceVariant); }),
                         0, Qt::AlignHCenter);
  empty_ = pageText(empty, core::theme::TextRole::bodyMedium, "muted");
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  emptyColumn->addWidget(empty_);
  emptyColumn->addStretch(1);
  auto* failed = new QWidget(stack_);
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch(1);
  failedColumn->addWidget(pageIcon(failed, QStringLiteral("error_outline"), 40,
                                   [](const core::theme::ThemeData& t) {
                                     return toQColor(core::theme::ThemeDataVisualX::statusVisual(t).error);
                                   }),
                          0, Qt::AlignHCenter);
  failure_ = pageText(failed, core::theme::TextRole::bodyMedium);
  failure_->setObjectName(QStringLiteral("image_qrcode_decode_failure"));
  failure_->setAlignment(Qt::AlignCenter);
  failure_->setWordWrap(true);
  failedColumn->addWidget(failure_);
  failedColumn->addStretch(1);
  // The order sets the indexes setState() uses: 0 decoding, 1 text found, 2 hint, 3 failure. A new
  // page belongs at the end unless those numbers change with it.
  stack_->addWidget(busy);
  stack_->addWidget(result);
  stack_->addWidget(empty);
  stack_->addWidget(failed);
  column->addWidget(stack_, 1);
}

// The states are tried in a fixed order: decoding hides a content or failure passed along with it,
// content wins over a failure, and the hint is left for when none is given. An empty but present
// content still counts as a result.
void QrDecodeResultPanel::setState(bool decoding, const std::optional<QString>& content,
                                   const std::optional<QString>& failure, const Texts& texts) {
  core::widgets::setPlainText(title_, texts.title);
  core::widgets::setPlainText(decoding_, texts.decoding);
  core::widgets::setPlainText(empty_, texts.emptyHint);
  copy_->setText(core::widgets::escapeMnemonics(texts.copy));
  open_->setText(core::widgets::escapeMnemonics(texts.openLink));
  text_->setAccessibleName(texts.title);
  if (decoding) {
    stack_->setCurrentIndex(0);
  } else if (content) {
    stack_->setCurrentIndex(1);
    // Setting the text again would drop the user's selection and scroll position, so a refresh
    // with the same content leaves it alone.
    if (text_->toPlainText() != *content) text_->setPlainText(*content);
    open_->setVisible(content->startsWith(QLatin1String("http")));
  } else if (failure) {
    core::widgets::setPlainText(failure_, *failure);
    stack_->setCurrentIndex(3);
  } else {
    stack_->setCurrentIndex(2);
  }
}

}  // namespace features::image_tools
