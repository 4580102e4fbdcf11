/*
 * Gives a group of tool pages their base widget, their file pickers and link opener, a search
 * through dropped files, and themed small views. A page asks for its texts, feedback and platform
 * through its scope; updateView() stores the text table, rebuilds the views when that table
 * changes, then has the page show its state. Slow work (listing folders, decoding pictures) runs
 * on a worker, and the picture view checks a lifetime token and a run number before it uses the
 * answer. The views take their colours from the theme inside handlers given to onThemeChange, so
 * they can be restyled without being rebuilt.
 */
#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/file_pick.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/services/image_pixels.h"
#include "features/tools/image/services/image_service_support.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

// Production answers for the page platform, stateless, so one instance can serve many pages. The
// helpers report a cancelled dialog as an empty string; these methods turn that into the empty
// list or nullopt the callers test for.
class NativeImagePagePlatform final : public ImagePagePlatform {
 public:
  QStringList openFiles(QWidget* parent, const QString& title, const QStringList& extensions, bool multiple) override {
    if (multiple) {
      return core::widgets::pickExistingFiles(parent, title, {}, imageToolFileFilter(parent, extensions));
    }
    // The single pick is wrapped by hand: a list made from an empty string would hold one empty
    // path, and a caller would take it for a chosen file.
    const QString one = core::widgets::pickExistingFile(parent, title, {}, imageToolFileFilter(parent, extensions));
    return one.isEmpty() ? QStringList{} : QStringList{one};
  }
  std::optional<QString> pickFolder(QWidget* parent, const QString& title) override {
    const QString folder = core::widgets::pickExistingFolder(parent, title);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
  }
  // The address test comes first and short-circuits, so an address with another scheme or without
  // a host never reaches the desktop's handler. False therefore means either refused here or not
  // taken by the system.
  bool openUrl(const QUrl& url) override { return isWebAddress(url) && QDesktopServices::openUrl(url); }
};

}  // namespace

// Created on the first call and kept by the static pointer for the rest of the run; callers share
// that one object through their own copies.
std::shared_ptr<ImagePagePlatform> nativeImagePagePlatform() {
  static const auto platform = std::make_shared<NativeImagePagePlatform>();
  return platform;
}

// "C:/pics/Photo.JPG" gives "jpg" and "notes." gives an empty string. Since the whole path is
// searched, "set.v2/readme" gives "v2/readme", which matches no ordinary extension.
QString droppedPathExtension(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  return (dot < 0 ? path : path.mid(dot + 1)).toLower();
}

namespace {

// Lists one folder into `found`; false once firstOnly has its match.
bool collectFolderFiles(const QString& folder, const QStringList& extensions, bool recursive, bool firstOnly,
                        QSet<QString>& visited, QStringList& found) {
  // The canonical path resolves links, so two routes to one folder give the same key in `visited`.
  // It is empty when the folder does not exist, and such a folder is passed over while the search
  // goes on.
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  if (canonical.isEmpty() || visited.contains(canonical)) {
    return true;  // a link back to a folder already listed
  }
  // Marked before the entries are read, so a link inside this folder that leads back to it ends
  // the recursion at once.
  visited.insert(canonical);
  const QDir dir(folder);
  const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
  // Subfolders are held back until this folder's own files are through: with a/x.png and
  // a/sub/y.png, x.png comes first whatever order the system lists them in. It also lets firstOnly
  // stop before any subfolder is opened.
  QStringList subfolders;
  for (const QFileInfo& entry : entries) {
    if (entry.isFile()) {
      if (extensions.contains(droppedPathExtension(entry.filePath()))) {
        found.append(entry.filePath());
        if (firstOnly) return false;
      }
    } else if (entry.isDir() && recursive) {
      subfolders.append(entry.filePath());
    }
  }
  for (const QString& sub : subfolders) {
    // False has to travel up through each level of the recursion, otherwise a parent folder would
    // go on and add a second match.
    if (!collectFolderFiles(sub, extensions, recursive, firstOnly, visited, found)) return false;
  }
  return true;
}

}  // namespace

// The parameters are taken by value because a coroutine can outlive its caller's variables; the
// worker's lambda then holds copies of its own. An empty `extensions` matches nothing here, unlike
// in the file picker, where it means any file.
QCoro::Task<QStringList> findDroppedFiles(QStringList paths, QStringList extensions, bool recursive, bool firstOnly) {
  co_return co_await core::async::runOnWorker([paths, extensions, recursive, firstOnly] {
    QStringList found;
    // One set serves all dropped paths, so dropping a folder together with its own subfolder in a
    // recursive search lists the subfolder once. Files dropped directly are not checked against
    // it.
    QSet<QString> visited;
    for (const QString& path : paths) {
      const QFileInfo info(path);  // follows links
      if (info.isFile()) {
        // The path is tested as it was dropped, not the target of a link: a link named "a.png"
        // passes as png whatever its target is called.
        if (extensions.contains(droppedPathExtension(path))) {
          found.append(path);
          if (firstOnly) break;
        }
      } else if (info.isDir()) {
        if (!collectFolderFiles(path, extensions, recursive, firstOnly, visited, found)) break;
      }
    }
    return found;
  });
}

bool isWebAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) {
    return false;
  }
  const QString scheme = url.scheme();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// ---- ImageToolPageBase ----

ImageToolPageBase::ImageToolPageBase(const QString& objectName, QWidget* parent) : ConsumerWidget(parent) {
  // Only the empty column is made here. build() is virtual and cannot reach the derived page from
  // a base constructor, so the views wait for updateView().
  setObjectName(objectName);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
}

// Tokens handed out by alive() expire here, before the base's members and the child widgets are
// destroyed, so a coroutine that resumes later can see that the page is gone.
ImageToolPageBase::~ImageToolPageBase() { lifetime_.end(); }

// Reads the table stored by the last updateView() rather than watching the provider, so texts
// fetched in build() and refresh() all come from the same table.
QString ImageToolPageBase::t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(table_, QString::fromUtf8(key), fallback, args);
}

QString ImageToolPageBase::tk(const QString& key, const QString& fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(table_, key, fallback, args);
}

// The notifier belongs to the scope's container: the pointer is borrowed and must not be deleted.
// It is read, not watched, so a new feedback message does not update the page.
core::feedback::AppFeedbackNotifier* ImageToolPageBase::feedback() const {
  auto* container = scope();
  return container == nullptr ? nullptr : &container->read(core::feedback::appFeedbackProvider.notifier());
}

std::shared_ptr<ImagePagePlatform> ImageToolPageBase::platform() const {
  if (auto* container = scope()) {
    return container->read(imagePagePlatformProvider);
  }
  return nativeImagePagePlatform();
}

// Runs on the first update and after each change. watch() subscribes the page to the text table,
// so a language change leads back here, while a plain state change finds the same table and goes
// straight to refresh().
void ImageToolPageBase::updateView() {
  auto table = watch(core::i18n::effectiveI18nProvider);
  // content_ is a QPointer and turns null if the views are deleted elsewhere, which also leads to
  // a new build.
  if (!tableRead_ || table != table_ || content_.isNull()) {
    tableRead_ = true;
    // Must be stored before build(), which takes its texts through t() and tk() from this member.
    table_ = std::move(table);
    // Only a new text table makes the views again (each page takes its texts in build()); the
    // state stays in the page and data changes go through refresh(). The focus and the scroll
    // position come back on the new views.
    const core::widgets::KeptPlace keep(this);
    if (content_) {
      // The old views may be on the call stack, for instance when one of their signals led here,
      // so they are deleted later. Hiding them first means they take no room in the column beside
      // the new ones.
      content_->hide();
      content_->deleteLater();
    }
    content_ = build();
    column_->addWidget(content_);
  }
  // Follows a rebuild too: new views come out of build() and get the current state only here.
  refresh();
}

// ---- small views ----

QLabel* pageText(QWidget* parent, core::theme::TextRole role, const char* tone) {
  auto* label = core::widgets::plainLabel(QString(), parent);
  core::theme::setTextRole(label, role);
  if (tone != nullptr) {
    core::theme::setVariant(label, "tone", tone);
  }
  return label;
}

// Can be called repeatedly on one label. The icon name lives in a property and not in the
// handler's capture, so the single handler registered for the label draws the name set last.
void setPageIcon(QLabel* label, const QString& icon, int size,
                 std::function<QColor(const core::theme::ThemeData&)> color) {
  label->setProperty("pageIconName", icon);
  const auto apply = [label, size, color] {
    const QString name = label->property("pageIconName").toString();
    label->setPixmap(core::theme::MaterialIcons::pixmap(name, size, color(ThemeContextX::theme(label)),
                                                        label->devicePixelRatioF()));
  };
  // The flag limits the label to one theme handler; without it each call would add another, and a
  // panel that updates its icon per item would pile them up.
  if (!label->property("pageIconFollows").toBool()) {
    label->setProperty("pageIconFollows", true);
    core::theme::onThemeChange(label, apply);
  }
  apply();
}

QLabel* pageIcon(QWidget* parent, const QString& icon, int size,
                 std::function<QColor(const core::theme::ThemeData&)> color) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  setPageIcon(label, icon, size, std::move(color));
  return label;
}

// Works like setPageIcon(): the name is kept in a property and one handler is registered per
// button. The colour depends on the button's "variant" property, so that must be set before this
// call.
void setPageButtonIcon(QPushButton* button, const QString& icon) {
  button->setProperty("pageButtonIcon", icon);
  const auto apply = [button] {
    const QString name = button->property("pageButtonIcon").toString();
    if (name.isEmpty()) return;  // the page draws its own icon (swatches, logos)
    const auto& s = ThemeContextX::scheme(button);
    const bool filled = button->property("variant").toString() == QLatin1String("filled");
    const QColor color = toQColor(filled ? s.onPrimary : s.primary);
    button->setIcon(core::theme::MaterialIcons::icon(name, color, 18));
    button->setIconSize(QSize(18, 18));
  };
  if (!button->property("pageButtonFollows").toBool()) {
    button->setProperty("pageButtonFollows", true);
    core::theme::onThemeChange(button, apply);
  }
  apply();
}

QPushButton* pageButton(QWidget* parent, const QString& objectName, const char* variant, const QString& icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(objectName);
  // Keeps Enter in a dialog from pressing this button merely because it is an auto-default
  // candidate.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  // The variant goes first because setPageButtonIcon() reads it at once to choose between the
  // on-primary and the primary colour.
  core::theme::setVariant(button, "variant", variant);
  setPageButtonIcon(button, icon);
  return button;
}

QFrame* pageDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setObjectName(QStringLiteral("page_divider"));
  // The selector names the object so the rule stays on this line. HexArgb keeps the alpha part of
  // the theme colour, which the plain "#RRGGBB" form would lose.
  core::theme::onThemeChange(line, [line] {
    line->setStyleSheet(QStringLiteral("QFrame#page_divider { background: %1; border: none; }")
                            .arg(toQColor(ThemeContextX::scheme(line).outlineVariant).name(QColor::HexArgb)));
  });
  return line;
}

QLabel* pageChip(QWidget* parent, const QString& objectName) {
  auto* chip = pageText(parent, core::theme::TextRole::labelMedium);
  chip->setObjectName(objectName);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return chip;
}

// The frame needs its object name before this call, since the name is captured now for the
// selector; after a later rename the rule would no longer match. Naming the object also matters
// because QLabel is a QFrame: a bare "QFrame" rule would draw a border round each label in the
// card.
void stylePageCard(QFrame* frame, int radius) {
  const QString name = frame->objectName();
  core::theme::onThemeChange(frame, [frame, radius, name] {
    const auto& s = ThemeContextX::scheme(frame);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, toQColor(s.surfaceContainerLow).name(QColor::HexArgb),
                                  toQColor(s.outlineVariant).name(QColor::HexArgb), QString::number(radius)));
  });
}

// ---- AdaptivePair ----

AdaptivePair::AdaptivePair(QWidget* first, QWidget* second, Options options, QWidget* parent)
    : QWidget(parent), first_(first), second_(second), options_(options) {
  layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
  layout_->setContentsMargins(options.margin, options.margin, options.margin, options.margin);
  first_->setParent(this);
  second_->setParent(this);
  // Starts as a column; the first resize event picks the direction for the real width.
  arrange(false);
}

void AdaptivePair::arrange(bool row) {
  // Skips the work on resizes that do not cross the threshold. arranged_ lets the constructor's
  // call through, where inRow_ is already false but nothing has been added yet.
  if (arranged_ && row == inRow_) return;
  arranged_ = true;
  inRow_ = row;
  // Both views leave the layout and come back because the stretch factors are given in
  // addWidget(). In a row they are 1 and 1, or 0 and 1 when firstRowWidth sets the first width and
  // the second takes the rest; in a column they come from the options.
  layout_->removeWidget(first_);
  layout_->removeWidget(second_);
  layout_->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  layout_->setSpacing(row ? options_.rowGap : options_.columnGap);
  layout_->addWidget(first_, row ? (options_.firstRowWidth ? 0 : 1) : options_.firstStretch);
  layout_->addWidget(second_, row ? 1 : options_.secondStretch);
}

void AdaptivePair::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With the default rowWidth of 900, a width of 900 gives a row and 899 a column. The choice is
  // made before the width rule below, which depends on inRow_.
  arrange(width() >= options_.rowWidth);
  if (options_.firstRowWidth) {
    if (inRow_) {
      first_->setFixedWidth(options_.firstRowWidth(width()));
    } else {
      // setFixedWidth() set both the minimum and the maximum, so both are released; otherwise the
      // first view would keep its row width in the column.
      first_->setMinimumWidth(0);
      first_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
  }
}

// ---- FittedImageView ----

FittedImageView::FittedImageView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(120, 120);
  core::widgets::setAccessibleRole(this, QAccessible::Graphic);
  spinner_ = new core::widgets::ProgressRing(32, true, this);
  spinner_->hide();
}

// The same path is ignored, so a file rewritten under its old name is not read again. For a new
// path the old picture and the failure mark go at once, so neither is shown for the new file while
// it is decoded.
void FittedImageView::setPath(const QString& path) {
  if (path == path_) return;
  path_ = path;
  image_ = QImage();
  failed_ = false;
  applyAccessibleName();
  loadedSide_ = 0;
  load();
  update();
}

void FittedImageView::setCheckerboard(std::optional<Checkerboard> board) {
  board_ = board;
  update();
}

void FittedImageView::setBrokenText(const QString& text) {
  brokenText_ = text;
  applyAccessibleName();
  update();
}

// Called wherever failed_ or brokenText_ changes, so the spoken name stays in step with what is
// painted.
void FittedImageView::applyAccessibleName() {
  // The text drawn over a picture that cannot be shown is heard as well.
  setAccessibleName(failed_ ? brokenText_ : QString());
}

void FittedImageView::setBusy(bool busy, const QString& text) {
  busy_ = busy;
  busyText_ = text;
  spinner_->setVisible(busy);
  // The spinner's lower edge sits at half the height, and paintEvent() starts the text 8 pixels
  // below that, so the two do not overlap. resizeEvent() repeats this formula.
  spinner_->move((width() - spinner_->width()) / 2, height() / 2 - spinner_->height());
  update();
}

// Decodes for the longer side of the view, at least 256: a 400x300 view asks for 400. Growing to
// 640 decodes again, while shrinking keeps the larger picture. The current picture stays up until
// the sharper one arrives.
void FittedImageView::load() {
  if (path_.isEmpty()) return;
  const int side = std::max({width(), height(), 256});
  if (side <= loadedSide_ && (isLoaded() || failed_)) return;
  loadedSide_ = side;
  // Numbers this request: if run 1 finishes after run 2 has started, 1 no longer equals load_ and
  // its answer is dropped. The coroutine below takes everything as parameters instead of captures,
  // because the closure object is gone once this statement ends while the coroutine is still
  // waiting.
  const quint64 run = ++load_;
  (void)[](FittedImageView* self, QString path, int side, quint64 run, core::async::LifetimeToken alive) -> QCoro::Task<> {
    // Every page that shows one offers TIFF in its picker.
    const QImage image = co_await core::async::runOnWorker(
        [path, side] { return loadCheckedThumbnail(path, side, kImageToolFormatsWithTiff); });
    // The token is tested first: with the view destroyed, reading self->load_ would touch freed
    // memory.
    if (!alive || run != self->load_) co_return;
    self->image_ = image;
    self->failed_ = image.isNull();
    self->applyAccessibleName();
    self->update();
  }(this, path_, side, run, lifetime_.token());
}

void FittedImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  spinner_->move((width() - spinner_->width()) / 2, height() / 2 - spinner_->height());
  load();
}

// Paints from back to front: checkerboard, then the picture or the broken-file sign, then the busy
// overlay. While a file is still loading, neither picture nor sign is drawn. The spinner is a
// child widget, so it is painted above the overlay and not dimmed by it.
void FittedImageView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = rect();
  if (board_) {
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(area, 12, 12);
    painter.setClipPath(clip);
    // A square of 0 would keep r * sq at 0 and the loop would never end.
    const int sq = std::max(1, board_->square);
    for (int r = 0; r * sq < height(); ++r) {
      for (int c = 0; c * sq < width(); ++c) {
        painter.fillRect(QRect(c * sq, r * sq, sq, sq), (c + r) % 2 == 0 ? board_->even : board_->odd);
      }
    }
    // Takes the board's rounded clip off again so it does not cut the layers that follow.
    painter.restore();
  }
  if (!image_.isNull()) {
    // Small pictures are enlarged as well. A 400x200 picture in a 300x300 view becomes 300x150,
    // placed 75 pixels from the top.
    const QSizeF fitted = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF at(area.center().x() - fitted.width() / 2, area.center().y() - fitted.height() / 2, fitted.width(),
                    fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(at, 10, 10);
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(at, image_);
    painter.restore();
  } else if (failed_) {
    const auto& s = ThemeContextX::scheme(this);
    const QColor tone = toQColor(s.onSurfaceVariant);
    const QPixmap icon = core::theme::MaterialIcons::pixmap(QStringLiteral("broken_image"), 48, tone, devicePixelRatioF());
    // The icon is 48 pixels high, so 24 centres it; with a text it moves up by 12 more. In a view
    // 200 high the icon then runs from 64 to 112 and the text starts at 120.
    const QPointF at(area.center().x() - 24, area.center().y() - (brokenText_.isEmpty() ? 24 : 36));
    painter.drawPixmap(at, icon);
    if (!brokenText_.isEmpty()) {
      painter.setPen(tone);
      painter.drawText(QRectF(area.left(), at.y() + 56, area.width(), 24), Qt::AlignHCenter | Qt::AlignTop, brokenText_);
    }
  }
  if (busy_) {
    painter.fillRect(area, QColor(0, 0, 0, 115));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(area.left(), area.center().y() + 8, area.width(), 28), Qt::AlignHCenter | Qt::AlignTop,
                     busyText_);
  }
}

// ---- OutputFolderRow ----

OutputFolderRow::OutputFolderRow(const QString& objectName, QWidget* parent) : QFrame(parent) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Assistive tools press the row through this callback, which emits the same signal as mouse and
  // keyboard, so the owner handles one signal for all three.
  core::widgets::setAccessiblePress(this, [this] { emit tapped(); });
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  icon_ = pageIcon(this, QStringLiteral("folder_open"), 20,
                   [](const core::theme::ThemeData& t) { return toQColor(t.scheme.primary); });
  text_ = pageText(this, core::theme::TextRole::bodyMedium);
  text_->setMinimumWidth(40);
  // Ignored drops the label's size hint, so a long path cannot force the row wider; the label
  // takes the width left by the two icons.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  check_ = pageIcon(this, QStringLiteral("check_circle"), 18, [](const core::theme::ThemeData& t) {
    return toQColor(ThemeDataVisualX::statusVisual(t).success);
  });
  row->addWidget(icon_);
  row->addWidget(text_, 1);
  row->addWidget(check_);
  core::theme::onThemeChange(this, [this] {
    const auto& s = ThemeContextX::scheme(this);
    setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 10px; }")
                      .arg(this->objectName(), toQColor(s.outlineVariant).name(QColor::HexArgb)));
  });
}

// The cut is made in the middle, which keeps both the start of the path and its last folder
// readable. The accessible name carries the full path.
void OutputFolderRow::setFolder(const QString& folder, const QString& hint) {
  folder_ = folder;
  hint_ = hint;
  const QString shown = shownText();
  const QFontMetrics metrics(text_->font());
  core::widgets::setPlainText(text_, metrics.elidedText(shown, Qt::ElideMiddle, qMax(40, text_->width())));
  core::theme::setVariant(text_, "tone", folder.isEmpty() ? "muted" : "");
  check_->setVisible(!folder.isEmpty());
  setAccessibleName(folder.isEmpty() ? hint : hint + QStringLiteral(": ") + folder);
}

// The full text before the cut, so it can differ from what the label displays.
QString OutputFolderRow::shownText() const { return folder_.isEmpty() ? hint_ : folder_; }

void OutputFolderRow::mouseReleaseEvent(QMouseEvent* event) {
  // The release must fall inside the row, so a press can be called off by dragging away before
  // letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

void OutputFolderRow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit tapped();
    // Returning here keeps a handled key from going on to the parent, where Enter could set off
    // something else.
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- BatchProgressPanel ----

void showStackPage(QStackedWidget* stack, int index) {
  for (int i = 0; i < stack->count(); ++i) {
    QWidget* page = stack->widget(i);
    const auto policy = i == index ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    page->setSizePolicy(policy, policy);
  }
  stack->setCurrentIndex(index);
}

PageFailureNote::PageFailureNote(const QString& objectName, QWidget* parent) : QFrame(parent) {
  setObjectName(objectName);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(pageIcon(this, QStringLiteral("error_outline"), 20,
                          [](const core::theme::ThemeData& t) { return toQColor(ThemeDataVisualX::statusVisual(t).error); }),
                 0, Qt::AlignTop);
  text_ = pageText(this, core::theme::TextRole::bodyMedium);
  text_->setObjectName(objectName + QStringLiteral("_text"));
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(text_, 1);
  core::theme::onThemeChange(this, [this] { applyLook(); });
  // Starts hidden, since no failure has been reported yet.
  hide();
}

// Visibility follows whether there is a value, not its length: an empty string still shows the
// note, and only nullopt hides it.
void PageFailureNote::setFailure(const std::optional<QString>& text) {
  core::widgets::setPlainText(text_, text.value_or(QString()));
  setVisible(text.has_value());
}

QString PageFailureNote::text() const { return text_->text(); }

void PageFailureNote::applyLook() {
  const auto& status = ThemeContextX::statusVisual(this);
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                    .arg(objectName(), toQColor(status.errorBackground).name(QColor::HexArgb),
                         toQColor(status.errorBorder).name(QColor::HexArgb)));
  text_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.errorText).name(QColor::HexArgb)));
}

// Builds all parts once; later changes only go through setView(). The cancel button emits a signal
// and changes nothing here, so the panel keeps its running look until the owner passes a new view.
BatchProgressPanel::BatchProgressPanel(const QString& objectName, QWidget* parent) : QFrame(parent) {
  setObjectName(objectName);
  core::widgets::setAccessibleRole(this, QAccessible::StatusBar);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  column->setSpacing(Spacing::sm);
  auto* row = new QHBoxLayout();
  row->setSpacing(Spacing::mdPlus);
  spinner_ = new core::widgets::ProgressRing(18, false, this);
  icon_ = pageIcon(this, QStringLiteral("check_circle"), 20,
                   [](const core::theme::ThemeData& t) { return toQColor(ThemeDataVisualX::statusVisual(t).success); });
  line_ = pageText(this, core::theme::TextRole::bodyMedium);
  cancel_ = pageButton(this, objectName + QStringLiteral("_cancel"), "text", QStringLiteral("close"));
  connect(cancel_, &QPushButton::clicked, this, [this] { emit cancelRequested(); });
  row->addWidget(spinner_);
  row->addWidget(icon_);
  row->addWidget(line_, 1);
  row->addWidget(cancel_);
  column->addLayout(row);
  failed_ = pageText(this, core::theme::TextRole::bodySmall);
  failed_->setWordWrap(true);
  // Room for two lines of failed items: with a line spacing of 16 that is 34 pixels. A longer list
  // is clipped instead of pushing the page down.
  failed_->setMaximumHeight(failed_->fontMetrics().lineSpacing() * 2 + 2);
  column->addWidget(failed_);
  core::theme::onThemeChange(this, [this] { applyLook(); });
  // Applies the default view, so the panel starts as finished without failures. It comes last
  // because setView() touches all the child widgets.
  setView(view_);
}

// Replaces the whole state, so a caller fills in each field it wants shown; a field left at its
// default clears or hides its part.
void BatchProgressPanel::setView(const View& view) {
  view_ = view;
  spinner_->setVisible(view.running);
  icon_->setVisible(!view.running);
  setPageIcon(icon_, view.hasFailures ? QStringLiteral("warning_amber") : QStringLiteral("check_circle"), 20,
              [failures = view.hasFailures](const core::theme::ThemeData& t) {
                const auto& status = ThemeDataVisualX::statusVisual(t);
                return toQColor(failures ? status.warning : status.success);
              });
  core::widgets::setPlainText(line_, view.line);
  core::widgets::setPlainText(failed_, view.failedItems);
  failed_->setVisible(!view.failedItems.isEmpty());
  // Escaped because a push button takes "&" in its text as a shortcut mark and would not show it.
  cancel_->setText(core::widgets::escapeMnemonics(view.cancelLabel));
  cancel_->setVisible(view.running && !view.cancelLabel.isEmpty());
  setAccessibleName(view.line);
  applyLook();
}

void BatchProgressPanel::applyLook() {
  const auto& status = ThemeContextX::statusVisual(this);
  // Running wins over failures: a batch at 3 of 10 with one failure keeps the info colour and
  // turns to the warning colour only once it has ended.
  const auto fill = view_.running ? status.infoBackground : view_.hasFailures ? status.warningBackground
                                                                             : status.successBackground;
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                    .arg(objectName(), toQColor(fill).name(QColor::HexArgb)));
  failed_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.warningText).name(QColor::HexArgb)));
}

}  // namespace features::image_tools

namespace features::image_tools {

// Gives the same shared object that platform() falls back to outside a scope, so both routes lead
// to one instance unless the provider is overridden.
const core::state::Provider<std::shared_ptr<ImagePagePlatform>> imagePagePlatformProvider(
    [](core::state::Ref&) { return nativeImagePagePlatform(); }, {.name = "imagePagePlatformProvider"});

}  // namespace features::image_tools
