/*
 * Carries an image tool page from its stored state to a frame on screen, and supplies the smaller
 * widgets and path helpers such pages share. A page calls startPage once its state is set; from
 * then on each build goes through rebuildNow, which retires the old frame, asks the page for a new
 * one through buildFrame, runs afterBuild and puts scroll position and focus back. Work that waits
 * on a worker or a coroutine takes a lifetime token, and where needed a counter, before it
 * suspends, and checks them on return before touching the widget. Add steps compare addGeneration_
 * and the picture view compares run_, so an outdated answer is dropped. Colours that follow the
 * theme are set in onThemeChange callbacks.
 */
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_outcome.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Where a widget stands below a root: per level its object name and its place among the
// siblings of that name, so that the same control is found again in a frame built anew.
QList<QPair<QString, int>> imageToolPlaceOf(const QWidget* root, const QWidget* widget) {
  // Walks up from the widget to the root. The answer is empty when the widget is not below the
  // root, and also when it is the root itself, so callers read an empty place as "nothing to
  // restore".
  QList<QPair<QString, int>> place;
  for (const QWidget* at = widget; at != nullptr && at != root; at = at->parentWidget()) {
    const QWidget* parent = at->parentWidget();
    if (parent == nullptr) {
      return {};
    }
    int index = 0;
    for (const QObject* sibling : parent->children()) {
      if (sibling == at) {
        break;
      }
      // children() also lists layouts and other plain objects, so only widgets are counted. The
      // third widget named "row" under a parent gets index 2, whatever stands between the three.
      if (sibling->isWidgetType() && sibling->objectName() == at->objectName()) {
        ++index;
      }
    }
    // The walk goes upwards, so each level is put in front and the finished list reads from the
    // root down, the order imageToolWidgetAt follows.
    place.prepend({at->objectName(), index});
  }
  return place;
}

// Undoes imageToolPlaceOf on another tree, so the two must count siblings in the same way: widgets
// only, by equal object name, in children() order.
QWidget* imageToolWidgetAt(QWidget* root, const QList<QPair<QString, int>>& place) {
  QWidget* at = root;
  for (const auto& [name, index] : place) {
    QWidget* found = nullptr;
    int seen = 0;
    for (QObject* child : at->children()) {
      // The counter moves only when type and name match, because && stops before seen++ otherwise.
      // With index 2 the first two matches are passed over and the third is taken.
      if (child->isWidgetType() && child->objectName() == name && seen++ == index) {
        found = static_cast<QWidget*>(child);
        break;
      }
    }
    // The new frame may lack a row the old one had. Null then means the focus is left alone rather
    // than given to a neighbour.
    if (found == nullptr) {
      return nullptr;
    }
    at = found;
  }
  return at;
}

QScrollArea* imageToolSettingsScroll(QWidget* frame) {
  // Searches the frame's whole subtree by object name, so a settings panel whose scroll area has
  // another name loses its position on a rebuild.
  return frame != nullptr ? frame->findChild<QScrollArea*>(QStringLiteral("image_tool_settings_scroll")) : nullptr;
}

}  // namespace

// ---- ImageToolPageHost ----

void ImageToolPageHost::reportSaved(const QString& title, const QString& message, const QString& path,
                                    const QStringList& notes) {
  postImageToolSaved(this, {.title = title, .message = message, .path = path, .notes = notes});
}

void ImageToolPageHost::replaceContent(QWidget* content) {
  if (frame_) {
    frame_->setContent(content);
  }
}

QCoro::Task<> ImageToolPageHost::addFromPickedFolder(QString title, std::function<QCoro::Task<QStringList>(QString)> scan,
                                                     ImageToolAddStep add) {
  // The title, scan and add arguments are taken by value because they must live in the coroutine
  // frame: the caller's own copies may be gone by the time the scan answers.
  const auto& pickers = imageToolPickers();
  const auto folder = pickers.pickFolder ? pickers.pickFolder(title) : std::nullopt;
  if (!folder || folder->isEmpty()) {
    co_return;
  }
  QPointer<ImageToolPageHost> self(this);
  auto token = alive();
  // Read after the folder is chosen and before the scan starts. If the list is emptied meanwhile,
  // dropPendingAdds moves the counter on, say from 4 to 5, and the 4 held here no longer matches.
  const std::uint64_t generation = addGeneration_;
  QStringList found;
  try {
    found = co_await scan(*folder);
  } catch (...) {
    co_return;  // a folder that cannot be listed adds nothing
  }
  // The order matters: token and pointer are tested before addGeneration_ is read, since that read
  // goes through this, which may no longer exist after the co_await.
  if (!token || !self || generation != addGeneration_) {
    co_return;
  }
  // A folder the user picked by hand deserves an answer when it holds no pictures; addFromDrop
  // stays silent in the same case.
  if (found.isEmpty()) {
    if (auto* notifier = feedback()) {
      notifier->warning(text("image_tools.common.folder_no_images", "文件夹中没有找到支持的图片文件"));
    }
    co_return;
  }
  co_await add(found);
}

// Runs the write to its end, keeps either the path or the exception, and only then turns to the
// page. Success and failure thus share one liveness check and one call of ended.
QCoro::Task<> ImageToolPageHost::writeAndReport(std::function<QCoro::Task<QString>()> write, std::function<void()> ended,
                                                ImageToolWriteTexts texts) {
  QPointer<ImageToolPageHost> self(this);
  auto token = alive();
  QString written;
  std::exception_ptr failed;
  try {
    written = co_await write();
  } catch (...) {
    // Held rather than handled here, so that ended runs first on the failure path too.
    failed = std::current_exception();
  }
  if (!token || !self) {
    co_return;  // a run still writes its file; the closed page hears nothing
  }
  // Comes before the notifier is looked up: a page without a feedback scope gets no message but
  // still has its busy state cleared. The function must not be empty, as it is called unchecked.
  ended();
  auto* notifier = feedback();
  if (notifier == nullptr) {
    co_return;
  }
  // Worded only for a failure; the text goes into the {error} placeholder of the page's own
  // failure message.
  const QString failure = failed ? imageToolErrorMessage(this, failed) : QString();
  if (!failed) {
    reportSaved(texts.successTitle, QString(), written);
  } else {
    core::feedback::postFailure(*notifier, imageToolFailure(failed, text(texts.failureKey, texts.failureFallback, {{"error", failure}})));
  }
}

QCoro::Task<> ImageToolPageHost::addFromDrop(QStringList dropped, ImageToolPathsStep resolve, ImageToolAddStep add) {
  QPointer<ImageToolPageHost> self(this);
  auto token = alive();
  const std::uint64_t generation = addGeneration_;
  QStringList found;
  try {
    // Same pattern as the picked folder: counter and token are taken before the wait and compared
    // after it. A resolver that throws or finds nothing adds nothing and shows no message.
    found = co_await resolve(dropped);
  } catch (...) {
    co_return;
  }
  if (token && self && generation == addGeneration_ && !found.isEmpty()) {
    co_await add(found);
  }
}

ImageToolPageHost::ImageToolPageHost(const QString& objectName, QWidget* parent) : QWidget(parent) {
  setObjectName(objectName);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
}

// Ends the lifetime while the members still exist, so a coroutine resumed later finds its token
// false and leaves the page alone.
ImageToolPageHost::~ImageToolPageHost() { lifetime_.end(); }

// Has to be called from the concrete page's constructor, not the host's: buildFrame is pure
// virtual, and during the host's constructor the page's override cannot be reached yet.
void ImageToolPageHost::startPage() {
  // Set before followTexts, because rebuildNow does nothing until it is true.
  started_ = true;
  core::i18n::followTexts(this, [this](const auto&) { rebuildNow(); });
  // Builds here only if followTexts has not already called back and made a frame, so starting a
  // page never builds twice.
  if (!frame_) {
    rebuildNow();
  }
}

void ImageToolPageHost::rebuildNow() {
  // Cleared first, so a direct call also satisfies a queued rebuild: scheduleRebuild followed by
  // rebuildNow in one event gives one build, and the timer then finds nothing to do.
  rebuildQueued_ = false;
  if (!started_) {
    return;
  }
  // A frame built anew keeps what the user had: the settings panel's place and the focused control.
  // A frame whose place is still to be restored (two rebuilds in a row) hands that place on, not
  // the top it shows until its panel is laid out.
  std::optional<int> scrolled = pendingScroll_;
  // Starts from a focus place not yet restored. Unlike the scroll position, it gives way below to
  // a control that really has the focus in the old frame.
  QList<QPair<QString, int>> focusPlace = pendingFocus_;
  if (frame_) {
    ImageToolLayout* old = frame_;
    if (auto* scroll = imageToolSettingsScroll(old); scroll != nullptr && !pendingScroll_) {
      scrolled = scroll->verticalScrollBar()->value();
    }
    // Must be read before the old frame is hidden, since hiding a widget takes the focus away from
    // it and its children.
    if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && old->isAncestorOf(focused)) {
      focusPlace = imageToolPlaceOf(old, focused);
    }
    column_->removeWidget(old);
    old->hide();
    // Deleted later rather than at once, because the rebuild may have been started by a signal
    // from a control inside this very frame, whose code is still running.
    old->deleteLater();
  }
  frame_ = buildFrame();
  // The route's marks of the page (which page, which argument) travel with every frame.
  for (const char* mark : {"imageToolPage", "imageToolArgument"}) {
    if (const QVariant value = property(mark); value.isValid()) {
      frame_->setProperty(mark, value);
    }
  }
  column_->addWidget(frame_);
  // The frame is in the column by now and frame_ points to it, so the page can reach its new rows
  // from this hook.
  afterBuild();
  if (scrolled || !focusPlace.isEmpty()) {
    // The scroll range and the focus need the new frame laid out and shown.
    column_->activate();
    // Tells this frame apart from a later one. The callbacks below can run after another rebuild,
    // when frame_ already points elsewhere.
    QPointer<ImageToolLayout> built(frame_);
    if (auto* scroll = imageToolSettingsScroll(frame_); scroll != nullptr && scrolled) {
      // The panel's range grows as its rows are laid out, in turns of the loop that a loaded machine
      // spreads out: the place is set again whenever the range grows, until the bar has reached it
      // or the user moves it.
      QScrollBar* bar = scroll->verticalScrollBar();
      const int target = *scrolled;
      // Held on the heap because each callback must cut both connections, yet the lambdas are
      // written before either connection exists. The shared handles are filled in by the connects
      // below.
      auto follow = std::make_shared<QMetaObject::Connection>();
      auto moved = std::make_shared<QMetaObject::Connection>();
      // Until then a rebuild hands the place on rather than reading the bar.
      const auto reached = [this, built, follow, moved] {
        QObject::disconnect(*follow);
        QObject::disconnect(*moved);
        // Only the frame now in use may clear the waiting position. A bar of a replaced frame that
        // gets there late must not wipe the place its successor still needs.
        if (built && built == frame_) pendingScroll_.reset();
      };
      *follow = connect(bar, &QScrollBar::rangeChanged, bar, [bar, target, reached](int, int maximum) {
        // With a target of 400 and a range that grows to 250, the bar goes to 250 and keeps
        // listening; when the range reaches 600 it goes to 400 and listening stops.
        bar->setValue(std::min(target, maximum));
        if (maximum >= target) reached();
      });
      *moved = connect(bar, &QScrollBar::actionTriggered, bar, [reached](int) { reached(); });
    }
    // Captures by value, since it runs once now and once from the timer, after this function has
    // returned.
    const auto restore = [built, scrolled, focusPlace] {
      if (!built) {
        return;
      }
      if (auto* scroll = imageToolSettingsScroll(built); scroll != nullptr && scrolled) {
        scroll->verticalScrollBar()->setValue(*scrolled);
      }
      if (QWidget* focus = focusPlace.isEmpty() ? nullptr : imageToolWidgetAt(built, focusPlace)) {
        focus->setFocus(Qt::OtherFocusReason);
      }
    };
    // The first try avoids showing the top of the panel where the layout is already far enough
    // along; the timer repeats it after the current event.
    restore();
    // Recorded after the first try and kept until the bar arrives, so another rebuild before then
    // passes on the wanted position and not the one shown.
    pendingScroll_ = scrolled;
    pendingFocus_ = focusPlace;
    // Tied to the frame, so the timer's step does not run once that frame has been destroyed.
    QTimer::singleShot(0, frame_, [this, built, restore, scrolled] {
      restore();
      if (built == frame_) {
        auto* scroll = imageToolSettingsScroll(built);
        // Comparing with the bar's real value matters because setValue clamps. If 400 was wanted
        // and the range ends at 250, the position stays pending and the rangeChanged callback
        // finishes the job.
        if (!scrolled || (scroll != nullptr && scroll->verticalScrollBar()->value() == *scrolled)) {
          pendingScroll_.reset();
        }
        // Focus gets no further tries: after this turn, a control that could not be found is given
        // up.
        pendingFocus_.clear();
      }
    });
  }
}

// Folds any number of requests made during one event into a single build. The zero timer lets the
// current handler return first, so its widgets are not replaced under it.
void ImageToolPageHost::scheduleRebuild() {
  if (rebuildQueued_) {
    return;
  }
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    // False when a direct rebuildNow has run in the meantime and already shows the current state.
    if (rebuildQueued_) {
      rebuildNow();
    }
  });
}

bool ImageToolPageHost::event(QEvent* event) {
  // Passes on page marks set after the build. Writing them to the frame raises the change event
  // there, not here, so it does not loop.
  if (event->type() == QEvent::DynamicPropertyChange && frame_) {
    const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
    if (name == "imageToolPage" || name == "imageToolArgument") {
      frame_->setProperty(name.constData(), property(name.constData()));
    }
  }
  return QWidget::event(event);
}

QString ImageToolPageHost::text(const QString& key, const QString& fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(static_cast<const QWidget*>(this), key, fallback, args);
}

core::feedback::AppFeedbackNotifier* ImageToolPageHost::feedback() const {
  auto* scope = core::state::findScope(this);
  return scope != nullptr ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

QString ImageToolPageHost::skipReasonText(ImageToolSkipReason reason, QSize claimedSize,
                                          const core::file::PictureMemoryNeed& memory) const {
  // There is no default label, so a compiler can point out a newly added reason. notImage leaves
  // the switch and shares the closing return, which also answers for a value outside the enum.
  switch (reason) {
    case ImageToolSkipReason::missing:
      return text(QStringLiteral("image_tools.common.skip_reason.missing"), QString::fromUtf8("文件不存在"));
    case ImageToolSkipReason::empty:
      return text(QStringLiteral("image_tools.common.skip_reason.empty"), QString::fromUtf8("文件为空"));
    case ImageToolSkipReason::unreadable:
      return text(QStringLiteral("image_tools.common.skip_reason.unreadable"), QString::fromUtf8("无法读取"));
    case ImageToolSkipReason::incomplete:
      return text(QStringLiteral("image_tools.common.skip_reason.incomplete"),
                  QString::fromUtf8("图片数据不完整（文件被截断或没有完整保存）"));
    case ImageToolSkipReason::tooLarge:
      return text(QStringLiteral("image_tools.common.skip_reason.too_large"),
                  QString::fromUtf8("图片过大（{width}×{height}），最多支持 {limit} 百万像素"),
                  {{QStringLiteral("width"), claimedSize.width()},
                   {QStringLiteral("height"), claimedSize.height()},
                   {QStringLiteral("limit"), kMaxImagePixels / 1000000}});
    case ImageToolSkipReason::needsMemory:
      // The need is rounded up to whole MB and the limit down, so a need above the limit never
      // reads as equal to it: 512 MB plus one byte shows as 513 against 512.
      return text(QStringLiteral("image_tools.common.skip_reason.needs_memory"),
                  QString::fromUtf8("图片过大（{width}×{height}）：解码需要约 {needed} MB 内存，超过 {limit} MB 的上限"),
                  {{QStringLiteral("width"), claimedSize.width()},
                   {QStringLiteral("height"), claimedSize.height()},
                   {QStringLiteral("needed"), (memory.needed + (qint64(1) << 20) - 1) >> 20},
                   {QStringLiteral("limit"), memory.bound >> 20}});
    case ImageToolSkipReason::notImage:
      break;
  }
  return text(QStringLiteral("image_tools.common.skip_reason.not_image"), QString::fromUtf8("不是可识别的图片"));
}

QString ImageToolPageHost::refusedEntry(const QString& path, core::file::LocalFailureCause cause) const {
  // The error is built but never thrown. It only carries the cause and file name into
  // imageToolErrorMessage, so a refusal met while adding files is worded like any other file
  // error.
  const auto error = std::make_exception_ptr(
      core::file::LocalFileError(cause, core::i18n::isolatedName(imageToolFileName(path)), QStringLiteral("refused ") + path));
  return imageToolErrorMessage(this, error);
}

void ImageToolPageHost::warnNotAdded(const QStringList& skipped) const {
  // The scope is searched only when there is something to report; an empty list and a missing
  // notifier both end quietly.
  auto* notifier = skipped.isEmpty() ? nullptr : feedback();
  if (notifier == nullptr) {
    return;
  }
  notifier->warning(skippedFilesText(skipped));
}

QString ImageToolPageHost::skippedFilesText(const QStringList& skipped) const {
  // Five skipped files give the first three entries, then "...", with a count of 5. mid() returns
  // the whole list when it holds three or fewer.
  QString items = skipped.mid(0, 3).join(QStringLiteral(", "));
  if (skipped.size() > 3) {
    items += QStringLiteral("...");
  }
  return text(QStringLiteral("image_tools.common.skipped_files"), QString::fromUtf8("{count} 个文件未添加: {items}"),
              {{QStringLiteral("count"), static_cast<int>(skipped.size())}, {QStringLiteral("items"), items}});
}

// ---- CheckerboardBackdrop ----

CheckerboardBackdrop::CheckerboardBackdrop(QWidget* parent) : QWidget(parent) {
  // The corners outside the rounded clip are left unpainted, so Qt must go on drawing what lies
  // behind the widget.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  core::theme::onThemeChange(this, [this] {
    // Once setColors has been called, theme changes no longer touch the colours.
    if (themed_) {
      const auto& semantic = ThemeContextX::semantic(this);
      const QColor first = toQColor(semantic.border);
      const QColor second = toQColor(semantic.surfaceMuted);
      if (first != first_ || second != second_) {  // repaint only for a changed colour
        first_ = first;
        second_ = second;
        update();
      }
    }
  });
}

void CheckerboardBackdrop::setColors(const QColor& first, const QColor& second) {
  // Nothing sets this back to true, so colours given by hand stay for the widget's life.
  themed_ = false;
  if (first != first_ || second != second_) {
    first_ = first;
    second_ = second;
    update();
  }
}

void CheckerboardBackdrop::setCornerRadius(int radius) {
  radius_ = radius;
  update();
}

void CheckerboardBackdrop::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), radius_, radius_);
  painter.setClipPath(clip);
  constexpr int kSquare = 20;
  // Squares start while their left or top edge is inside the widget. A width of 50 gives columns
  // at 0, 20 and 40, the last one cut off by the edge.
  for (int j = 0; j * kSquare < height(); ++j) {
    for (int i = 0; i * kSquare < width(); ++i) {
      painter.fillRect(QRect(i * kSquare, j * kSquare, kSquare, kSquare), squareColor(i, j, first_, second_));
    }
  }
}

// ---- ImageToolPicture ----

ImageToolPicture::ImageToolPicture(QWidget* parent) : QWidget(parent) {
  setMinimumSize(80, 80);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  ring_ = new core::widgets::ProgressRing(32, false, this);
  ring_->hide();
}

void ImageToolPicture::setFile(const QString& path, int maxSide) {
  // Numbers this request. A load that returns with an older number has been overtaken and is
  // dropped without a signal.
  const int run = ++run_;
  setLoading();
  QPointer<ImageToolPicture> self(this);
  // The lambda is a coroutine and captures nothing on purpose: parameters are copied into the
  // coroutine's frame, whereas captures would vanish with the temporary lambda at its first
  // suspension.
  [](QPointer<ImageToolPicture> self, core::async::LifetimeToken alive, QString path, int maxSide,
     int run) -> QCoro::Task<> {
    QImage image;
    try {
      // The worker gets copies of path and size and never touches the widget. A thrown error
      // leaves the image null, which ends as a broken picture just like a file that decodes to
      // nothing.
      image = co_await core::async::runOnWorker([path, maxSide] { return loadCheckedThumbnail(path, maxSide); });
    } catch (...) {
    }
    // run_ is read last, as it belongs to a widget the first two tests may find gone.
    if (!alive || !self || run != self->run_) {
      co_return;  // gone, or showing another file now
    }
    if (image.isNull()) {
      self->setBroken();
      emit self->loaded(false);
    } else {
      // The state changes before the signal goes out, so a listener that asks shows() or image()
      // already gets the new answer.
      self->setImage(image);
      emit self->loaded(true);
    }
  }(self, lifetime_.token(), path, maxSide, run);
}

void ImageToolPicture::setImage(const QImage& image) {
  image_ = image;
  // A null image counts as broken, so the picture state always has pixels to draw.
  shows_ = image.isNull() ? Shows::broken : Shows::picture;
  ring_->hide();
  update();
}

void ImageToolPicture::setLoading() {
  shows_ = Shows::loading;
  // Drops the previous picture at once, so pictureRect is empty while the new file loads.
  image_ = {};
  ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
  ring_->show();
  update();
}

void ImageToolPicture::setBroken() {
  // Takes the current number away from any load in flight, whose late answer then cannot replace
  // the broken icon.
  ++run_;
  shows_ = Shows::broken;
  image_ = {};
  ring_->hide();
  update();
}

void ImageToolPicture::setMargin(int margin) {
  margin_ = margin;
  update();
}

void ImageToolPicture::setCornerRadius(int radius) {
  radius_ = radius;
  update();
}

void ImageToolPicture::setPictureTransform(const QTransform& transform) {
  transform_ = transform;
  update();
}

// Fits the bounds of the transformed picture, not of the original. A 400×200 image turned by 90°
// measures 200×400; in a 100×100 box the scale is min(0.5, 0.25) = 0.25, so it lands as 50×100 in
// the centre. Small pictures are enlarged by the same rule.
QRectF ImageToolPicture::pictureRect() const {
  if (image_.isNull()) {
    return {};
  }
  const QRectF source(QPointF(0, 0), QSizeF(image_.size()));
  const QRectF turned = transform_.mapRect(source.translated(-source.center()));
  const QRectF box = QRectF(rect()).adjusted(margin_, margin_, -margin_, -margin_);
  // A margin wider than the widget or a transform that flattens the picture leaves nothing to fit,
  // and would otherwise give a negative scale or a division by zero.
  if (turned.width() <= 0 || turned.height() <= 0 || box.width() <= 0 || box.height() <= 0) {
    return {};
  }
  const double scale = std::min(box.width() / turned.width(), box.height() / turned.height());
  const QSizeF shown = turned.size() * scale;
  return QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
}

void ImageToolPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (shows_ == Shows::loading) {
    // Centred again on each paint because the widget may have been resized since setLoading placed
    // the ring.
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
    return;
  }
  if (shows_ == Shows::broken) {
    const QColor muted = toQColor(ThemeContextX::semantic(this).textMuted);
    const QRectF icon(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48);
    core::theme::MaterialIcons::paint(painter, icon, QStringLiteral("broken_image"), muted);
    return;
  }
  if (shows_ != Shows::picture) {
    return;
  }
  const QRectF target = pictureRect();
  if (target.isEmpty()) {
    return;
  }
  const QRectF source(QPointF(0, 0), QSizeF(image_.size()));
  const QRectF turned = transform_.mapRect(source.translated(-source.center()));
  // Recovers the scale pictureRect used. One axis is enough because both share it, and the width
  // is not zero since the target is not empty.
  const double scale = target.width() / turned.width();
  QPainterPath clip;
  clip.addRoundedRect(target, radius_, radius_);
  // Set before the painter is moved, so the rounded corners belong to the upright bounds in the
  // widget and do not turn with the picture.
  painter.setClipPath(clip);
  painter.translate(target.center());
  painter.scale(scale, scale);
  // Combined with the earlier steps, not replacing them. Painter steps act on points in reverse
  // order: the image is drawn around the origin, transformed there, then scaled, then moved to the
  // target's centre.
  painter.setTransform(transform_, true);
  painter.drawImage(QPointF(-image_.width() / 2.0, -image_.height() / 2.0), image_);
}

// ---- ImageToolDropTarget ----

ImageToolDropTarget::ImageToolDropTarget(std::function<void(const QStringList&)> onDrop, QWidget* parent)
    : QWidget(parent),
      onDrop_(std::move(onDrop)),
      drag_(core::widgets::DragCarries::urls, [this](bool) { update(); }) {
  // Qt sends no drag or drop events to a widget without this.
  setAcceptDrops(true);
}

void ImageToolDropTarget::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void ImageToolDropTarget::dragLeaveEvent(QDragLeaveEvent*) { drag_.leave(); }

void ImageToolDropTarget::dropEvent(QDropEvent* event) {
  const QStringList paths = drag_.drop(event);
  // A drop that yields no paths is not reported, so the callback can count on a list that is not
  // empty.
  if (!paths.isEmpty() && onDrop_) {
    onDrop_(paths);
  }
}

void ImageToolDropTarget::paintEvent(QPaintEvent*) {
  // Painted on the region itself, hence beneath its child widgets: the highlight shows where they
  // leave it uncovered.
  if (!drag_.dragging()) {
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = toQColor(ThemeContextX::scheme(this).primary);
  fill.setAlpha(24);
  painter.setPen(QPen(toQColor(ThemeContextX::scheme(this).primary), 2, Qt::DashLine));
  painter.setBrush(fill);
  // The inset keeps the 2-pixel outline inside the widget; without it the outer half would be cut
  // off at the edges.
  painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
}

// ---- OutputFolderButton ----

OutputFolderButton::OutputFolderButton(const QString& folder, const QString& emptyHint, std::function<void()> onPick,
                                       QWidget* parent)
    : QPushButton(parent), folder_(folder), hint_(emptyHint) {
  // The style sheet in applyLook selects by this name, so both must change together.
  setObjectName(QStringLiteral("image_tool_output_folder"));
  setCursor(Qt::PointingHandCursor);
  // Keeps Enter in a dialog from pressing this button and opening the folder picker.
  setAutoDefault(false);
  // A long folder is cut in the middle to the box's width, never widening the panel.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setMinimumWidth(80);
  // Goes through the setter so that text, accessible name, tooltip and colours start out by the
  // same rules as later changes.
  setFolder(folder);
  core::theme::onThemeChange(this, [this] { applyLook(); });
  if (onPick) {
    connect(this, &QPushButton::clicked, this, [onPick = std::move(onPick)] { onPick(); });
  }
}

void OutputFolderButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // The cut text depends on the width, so it is worked out again from the full path, never from
  // the text already shortened.
  showText();
}

void OutputFolderButton::showText() {
  const QString full = folder_.isEmpty() ? hint_ : QDir::toNativeSeparators(folder_);
  // The icon, its gap and the padding of the style sheet.
  const int room = std::max(20, width() - 18 - 8 - 24 - 4);
  // A width of 200 leaves 146 pixels for the text. The floor of 20 keeps the room positive in a
  // very narrow box.
  setText(fontMetrics().elidedText(full, Qt::ElideMiddle, room));
}

void OutputFolderButton::setFolder(const QString& folder) {
  folder_ = folder;
  showText();
  // The visible text may be shortened, so assistive tools get the hint and the full folder here,
  // and the tooltip shows the full folder as well.
  setAccessibleName(hint_ + (folder.isEmpty() ? QString() : QStringLiteral(": ") + QDir::toNativeSeparators(folder)));
  core::widgets::setPlainToolTip(this, folder.isEmpty() ? hint_ : QDir::toNativeSeparators(folder));
  // The text colour depends on whether a folder is set, so the look is refreshed along with it.
  applyLook();
}

void OutputFolderButton::applyLook() {
  const auto& scheme = ThemeContextX::scheme(this);
  {
    const QColor textColor = toQColor(folder_.isEmpty() ? ThemeContextX::semantic(this).textMuted : scheme.onSurface);
    setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), toQColor(scheme.primary), 18));
    setStyleSheet(QStringLiteral("QPushButton#image_tool_output_folder { text-align: left; padding: 10px 12px; "
                                 "border: 1px solid %1; border-radius: 8px; background: transparent; color: %2; }"
                                 "QPushButton#image_tool_output_folder:hover { border-color: %3; }")
                      .arg(toQColor(scheme.outlineVariant).name(), textColor.name(), toQColor(scheme.primary).name()));
  }
}

// Builds rows for one given mode. They have no parent, so the caller must put them into a layout
// or delete them, and must ask for new rows when the mode changes.
QList<QWidget*> outputLocationRows(const QWidget* context, const OutputLocationRows& rows) {
  const auto t = [context](const char* key, const char* fallback) {
    return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  QList<QWidget*> out;
  auto* choice = new SelectSettingTile<QString>(
      t("image_tools.common.output_location", "输出位置"), std::nullopt, rows.mode,
      {{t("image_tools.common.same_directory", "原目录"), QStringLiteral("same"), QStringLiteral("folder")},
       {t("image_tools.common.custom", "自定义"), QStringLiteral("custom"), QStringLiteral("drive_folder_upload")}},
      rows.onModeChanged);
  choice->setObjectName(QStringLiteral("image_tool_output_location"));
  out << choice;
  if (rows.mode == QLatin1String("custom")) {
    const QString hint = rows.emptyHint.isEmpty() ? t("image_tools.common.select_output_dir_empty", "选择输出目录")
                                                  : rows.emptyHint;
    out << new OutputFolderButton(rows.folder, hint, rows.onPickFolder);
  }
  return out;
}

OutputLocationSetting::OutputLocationSetting(const QWidget* context, const OutputLocationRows& rows, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("image_tool_output_location_setting"));
  const auto t = [context](const char* key, const char* fallback) {
    return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* choice = new SelectSettingTile<QString>(
      t("image_tools.common.output_location", "输出位置"), std::nullopt, rows.mode,
      {{t("image_tools.common.same_directory", "原目录"), QStringLiteral("same"), QStringLiteral("folder")},
       {t("image_tools.common.custom", "自定义"), QStringLiteral("custom"), QStringLiteral("drive_folder_upload")}},
      rows.onModeChanged, false, this);
  choice->setObjectName(QStringLiteral("image_tool_output_location"));
  choice_ = choice;
  column->addWidget(choice);
  const QString hint =
      rows.emptyHint.isEmpty() ? t("image_tools.common.select_output_dir_empty", "选择输出目录") : rows.emptyHint;
  // Built in either mode, so that a later switch only has to show or hide it.
  folder_ = new OutputFolderButton(rows.folder, hint, rows.onPickFolder, this);
  column->addWidget(folder_);
  // Last, because it uses both the choice and the folder box.
  setMode(rows.mode);
}

void OutputLocationSetting::setMode(const QString& mode) {
  // The tile is held by its base type, which does not know the value's type, so the mode travels
  // as a QVariant holding a QString.
  choice_->setValue(QVariant::fromValue(mode));
  // Any mode other than "custom" hides the box, which keeps its folder and shows it again when the
  // mode returns.
  folder_->setVisible(mode == QLatin1String("custom"));
}

void OutputLocationSetting::setFolder(const QString& folder) { folder_->setFolder(folder); }

QLabel* imageToolNote(const QString& text, QWidget* parent) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setWordWrap(true);
  core::theme::onThemeChange(label, [label] {
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::scheme(label).onSurfaceVariant).name()));
  });
  return label;
}

QLabel* imageToolIcon(const QString& icon, int size, std::function<QColor(const QWidget*)> color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  // The colour function is copied into the callback and used again at later theme changes, so it
  // must not refer to anything that dies before the label.
  core::theme::onThemeChange(label, [label, icon, size, color] {
    label->setPixmap(core::theme::MaterialIcons::pixmap(icon, size, color(label), label->devicePixelRatioF()));
  });
  return label;
}

QWidget* imageToolInfoCard(const QString& title, const QList<QPair<QString, QString>>& rows, QList<QLabel*>* values,
                           QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("image_tool_info_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  column->setSpacing(Spacing::md);
  auto* heading = core::widgets::plainLabel(title, card);
  heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
  column->addWidget(heading);
  for (const auto& [label, value] : rows) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::lg);
    auto* name = imageToolNote(label, card);
    // imageToolNote turns wrapping on; a row here is a single line.
    name->setWordWrap(false);
    row->addWidget(name);
    auto* shown = core::widgets::plainLabel(value, card);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setMinimumWidth(0);
    // The value's own width is ignored in the layout, so a long file name cannot widen the card.
    // It gets whatever the label leaves over.
    shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(shown, 1);
    column->addLayout(row);
    if (values != nullptr) {
      // Appended without clearing, so a list that already has entries keeps them in front. The
      // labels belong to the card and must not be used after it is gone.
      values->append(shown);
    }
  }
  core::theme::onThemeChange(card, [card] {
    // Selecting by object name keeps the background and radius off the labels inside the card,
    // some of which are frames too.
    card->setStyleSheet(QStringLiteral("QFrame#image_tool_info_card { background: %1; border-radius: 12px; }")
                            .arg(toQColor(ThemeContextX::scheme(card).surfaceContainerHigh).name()));
  });
  return card;
}

QToolButton* addImageToolAppBarAction(ImageToolLayout* frame, const QString& icon, const QString& tooltip,
                                      std::function<void()> onPressed) {
  auto* button = addAppBarAction(frame, QString(), icon, tooltip);
  QObject::connect(button, &QToolButton::clicked, button, [onPressed = std::move(onPressed)] {
    // An empty step leaves a button that does nothing when clicked.
    if (onPressed) {
      onPressed();
    }
  });
  return button;
}

QWidget* imageToolLabeledField(const QString& label, QWidget* field, const QString& unit, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* caption = core::widgets::plainLabel(label, box);
  core::theme::onThemeChange(caption, [caption] {
    caption->setStyleSheet(
        QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::scheme(caption).onSurfaceVariant).name()));
  });
  column->addWidget(caption);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  // The box becomes the field's parent and deletes it along with itself, so the caller must not
  // delete the field separately.
  field->setParent(box);
  row->addWidget(field, 1);
  if (!unit.isEmpty()) {
    row->addWidget(core::widgets::plainLabel(unit, box));
  }
  column->addLayout(row);
  // Screen readers do not connect the caption with the field by themselves, so the caption becomes
  // its name unless the caller already gave one.
  if (field->accessibleName().isEmpty()) {
    field->setAccessibleName(label);
  }
  return box;
}

namespace {

// An event filter owned by the widget it watches, so it goes when that widget does and nobody
// needs to hold it.
class ImageToolResizeWatcher final : public QObject {
 public:
  ImageToolResizeWatcher(QWidget* watched, std::function<void(QSize)> onResize)
      : QObject(watched), onResize_(std::move(onResize)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      // Filters run before the widget's own handling, so the step sees the new size before the
      // widget has reacted to it. The function must not be empty, as it is called unchecked.
      onResize_(static_cast<QResizeEvent*>(event)->size());
    }
    // The base class answers false, which lets the resize carry on to the widget.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(QSize)> onResize_;
};

}  // namespace

void onImageToolResize(QWidget* watched, std::function<void(QSize)> onResize) {
  // No pointer is kept: the constructor makes the watched widget its parent. Each call adds
  // another watcher beside the earlier ones.
  new ImageToolResizeWatcher(watched, std::move(onResize));
}

void acceptDigitsOnly(QLineEdit* field) {
  // The validator matches the whole text: "007" and an empty field pass, "-5" and "1.5" do not.
  // Range and emptiness are left for the page to check.
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
  // Only advises on-screen keyboards; the validator does the refusing.
  field->setInputMethodHints(Qt::ImhDigitsOnly);
}

std::optional<QString> pickOneImageFile(const QString& title, const QStringList& extensions) {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFiles) {
    return std::nullopt;
  }
  const auto picked = pickers.pickFiles(title, extensions);
  // A cancelled dialog, an empty list and an empty first path all count as no choice, so a
  // returned path is never empty.
  if (!picked || picked->isEmpty() || picked->first().isEmpty()) {
    return std::nullopt;
  }
  return picked->first();
}

// "/a/b.png" gives "/a", "/b.png" gives "/" and "b.png" gives ".".
QString imageToolFolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    return QStringLiteral(".");
  }
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString imageToolBaseName(const QString& path) {
  const QString name = imageToolFileName(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // "a.tar.gz" gives "a.tar". A dot in first place does not start an extension, so ".hidden" stays
  // whole.
  return dot <= 0 ? name : name.left(dot);
}

QString imageToolDottedExtension(const QString& path) {
  const QString name = imageToolFileName(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Uses the same rule as imageToolBaseName, so the two results joined always give the file name
  // back: "a.tar" and ".gz", or ".hidden" and an empty extension.
  return dot <= 0 ? QString() : name.mid(dot);
}

}  // namespace features::image_tools
