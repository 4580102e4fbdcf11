/*
 * Shows the batch's files as a grid of cards, or a drop zone while the list is empty, with a bar
 * above for the size check. The panel owns no file data: setState receives the whole list, matches
 * cards to files by id and pushes status, mismatch and run state into each card. User actions
 * travel the other way, through callbacks for picking, dropping and removing, and become visible
 * with the next setState. Colours are set in separate restyle methods, so a theme change can
 * repeat them without new data.
 */
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_file_list.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Width comes first: an 800 by 600 picture reads "800 x 600".
QString watermarkCardSizeText(const QSize& size) {
  return QString::number(size.width()) + QStringLiteral(" x ") + QString::number(size.height());
}

}  // namespace

// ---- WatermarkFileCard ----

WatermarkFileCard::WatermarkFileCard(const BatchWatermarkFile& file, std::function<void()> onRemove, QWidget* parent)
    : QFrame(parent) {
  // The style sheet in restyle selects the card by this name, so the border stays off the child
  // widgets; a rename must be made in both places.
  setObjectName(QStringLiteral("image_watermark_file_card"));
  core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  setFixedSize(200, 200);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::md));
  column->setSpacing(Spacing::xs);
  auto* picture = new ImageToolPicture(this);
  picture->setMinimumSize(60, 60);
  picture->setFile(file.path, 400);
  column->addWidget(picture, 1);
  auto* name = core::widgets::plainLabel(file.name, this);
  core::widgets::markAccessibleContent(name);
  column->addWidget(name);
  size_ = core::widgets::plainLabel(watermarkCardSizeText(file.size()), this);
  column->addWidget(size_);
  badge_ = new QLabel(this);
  badge_->setFixedSize(24, 24);
  // On the 200 pixel wide card, 168 plus the badge's 24 leaves 8 pixels on the right, equal to the
  // 8 above. The badge, veil and remove button are placed by hand outside the column, so the fixed
  // card size must change together with these numbers.
  badge_->move(168, 8);
  badge_->hide();
  veil_ = new QFrame(this);
  veil_->setGeometry(0, 0, 200, 200);
  veil_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 110); border-radius: 12px;"));
  // The veil covers the whole card, so mouse events have to pass through it to the widgets below.
  veil_->setAttribute(Qt::WA_TransparentForMouseEvents);
  veil_->hide();
  remove_ = new QToolButton(this);
  remove_->setObjectName(QStringLiteral("image_watermark_file_remove"));
  remove_->setAutoRaise(true);
  const QString removeText =
      core::i18n::tr(static_cast<const QWidget*>(parent), QStringLiteral("image_tools.common.remove"), QStringLiteral("删除"));
  core::widgets::setPlainToolTip(remove_, removeText);
  remove_->setAccessibleName(removeText);
  remove_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), Qt::white, 16));
  remove_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0,0,0,120); border-radius: 11px; }"));
  remove_->setFixedSize(22, 22);
  remove_->move(6, 6);
  // The callback already carries the file's id, so the card does not need to store it.
  connect(remove_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
    if (onRemove) onRemove();
  });
  core::theme::onThemeChange(this, [this] { restyle(); });
}

void WatermarkFileCard::setState(const BatchWatermarkFile& file, bool mismatched, bool isProcessing) {
  // Compared before the fields are overwritten; afterwards the old and new values would be equal
  // and restyle would not run.
  const bool changed = file.status != status_ || mismatched != mismatched_;
  status_ = file.status;
  mismatched_ = mismatched;
  setAccessibleName(file.name);
  // The veil follows this file's own status, while the remove button below is hidden on every card
  // as long as the batch runs.
  veil_->setVisible(status_ == QLatin1String("processing"));
  veil_->raise();
  remove_->setVisible(!isProcessing);
  // Raised after the veil so that the button ends up on top of it; swapping the two raise calls
  // would put the dimming over the button.
  remove_->raise();
  if (file.errorMessage) {
    core::widgets::setPlainToolTip(this, *file.errorMessage);
  } else {
    // Clears the message of an earlier failure once the file no longer carries one.
    setToolTip(QString());
  }
  if (changed) restyle();
}

void WatermarkFileCard::restyle() {
  const auto& s = ThemeContextX::statusVisual(this);
  // A size mismatch outranks the status: a mismatched file that succeeded gets the warning border,
  // though its badge still shows the check mark. Pending and processing files without a mismatch
  // fall through to the divider colour.
  const QColor border = toQColor(mismatched_                           ? s.warning
                                 : status_ == QLatin1String("success") ? s.success
                                 : status_ == QLatin1String("failed")  ? s.error
                                                                       : ThemeContextX::semantic(this).divider);
  // The thin border is for a pending file of matching size. A processing file has the same divider
  // colour but 2 pixels, and a mismatched pending file has 2 pixels in the warning colour.
  const int width = !mismatched_ && status_ == QLatin1String("pending") ? 1 : 2;
  setStyleSheet(QStringLiteral("QFrame#image_watermark_file_card { border: %1px solid %2; border-radius: 12px; }")
                    .arg(width)
                    .arg(border.name(QColor::HexArgb)));
  // An empty style sheet removes the warning colour again when the mismatch is gone.
  size_->setStyleSheet(mismatched_ ? QStringLiteral("color: %1;").arg(toQColor(s.warning).name()) : QString());
  const bool ok = status_ == QLatin1String("success");
  if (ok || status_ == QLatin1String("failed")) {
    badge_->setPixmap(core::theme::MaterialIcons::pixmap(ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"), 24,
                                                         toQColor(ok ? s.success : s.error), devicePixelRatioF()));
    badge_->show();
    badge_->raise();
  } else {
    badge_->hide();
  }
}

// ---- BatchWatermarkDropZone ----

BatchWatermarkDropZone::BatchWatermarkDropZone(std::function<void()> onSelectFiles, std::function<void()> onSelectFolder,
                                               QWidget* parent)
    : QFrame(parent), onSelectFiles_(std::move(onSelectFiles)) {
  setObjectName(QStringLiteral("image_batch_watermark_drop_zone"));
  setCursor(Qt::PointingHandCursor);
  // A plain frame takes no keyboard focus by default; without this policy keyPressEvent would not
  // be reached by tabbing to the zone.
  setFocusPolicy(Qt::StrongFocus);
  // Assistive tools, the mouse, the keyboard and the first button share the stored file callback.
  // The folder callback has one user, the second button, and is moved into its handler.
  core::widgets::setAccessiblePress(this, [this] {
    if (onSelectFiles_) onSelectFiles_();
  });
  setMinimumHeight(260);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::lg);
  column->addStretch(1);
  icon_ = new QLabel(this);
  icon_->setFixedSize(56, 56);
  icon_->setAlignment(Qt::AlignCenter);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  main_ = core::widgets::plainLabel(QString(), this);
  main_->setObjectName(QStringLiteral("image_batch_watermark_drop_text"));
  main_->setAlignment(Qt::AlignCenter);
  main_->setWordWrap(true);
  column->addWidget(main_);
  formats_ = imageToolNote(QString(), this);
  formats_->setAlignment(Qt::AlignCenter);
  formats_->setWordWrap(true);
  column->addWidget(formats_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::lg);
  buttons->addStretch(1);
  selectImage_ = new QPushButton(this);
  selectImage_->setObjectName(QStringLiteral("image_batch_watermark_select_images"));
  selectImage_->setAutoDefault(false);
  core::theme::setVariant(selectImage_, "variant", "filled");
  connect(selectImage_, &QPushButton::clicked, this, [this] {
    if (onSelectFiles_) onSelectFiles_();
  });
  selectFolder_ = new QPushButton(this);
  selectFolder_->setObjectName(QStringLiteral("image_batch_watermark_select_folder"));
  selectFolder_->setAutoDefault(false);
  core::theme::setVariant(selectFolder_, "variant", "outlined");
  connect(selectFolder_, &QPushButton::clicked, this, [onSelectFolder = std::move(onSelectFolder)] {
    if (onSelectFolder) onSelectFolder();
  });
  buttons->addWidget(selectImage_);
  buttons->addWidget(selectFolder_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  column->addStretch(1);
  core::theme::onThemeChange(this, [this] { apply(); });
}

void BatchWatermarkDropZone::setTexts(const Texts& texts) {
  texts_ = texts;
  formats_->setText(texts.formats);
  // Qt reads an ampersand in a button text as a shortcut mark, so translated texts are escaped
  // before they are set.
  selectImage_->setText(core::widgets::escapeMnemonics(texts.selectImage));
  selectFolder_->setText(core::widgets::escapeMnemonics(texts.selectFolder));
  // The main line depends on the drag state too, so it is set in apply from the stored texts; a
  // language change during a drag then shows the right one.
  apply();
}

void BatchWatermarkDropZone::setDragging(bool dragging) {
  // Repeated reports of the same drag state stop here and do not rebuild the icon and style
  // sheets.
  if (dragging == dragging_) return;
  dragging_ = dragging;
  apply();
}

// Redraws everything that depends on the drag state, texts or theme from the stored fields, so it
// can be called at any time after construction. The accessible name follows the visible line, so
// it changes between hint and release text as well.
void BatchWatermarkDropZone::apply() {
  const QString text = dragging_ ? texts_.release : texts_.hint;
  core::widgets::setPlainText(main_, text);
  setAccessibleName(text);
  setAccessibleDescription(texts_.formats);
  const auto& scheme = ThemeContextX::scheme(this);
  icon_->setPixmap(core::theme::MaterialIcons::pixmap(dragging_ ? QStringLiteral("download") : QStringLiteral("add_photo_alternate"),
                                                      40, toQColor(scheme.primary), devicePixelRatioF()));
  main_->setStyleSheet(dragging_ ? QStringLiteral("font-size: 16px; font-weight: 700;")
                                 : QStringLiteral("font-size: 16px; font-weight: 500;"));
  // The placeholders are background, border width and border colour: 1 pixel at rest, 2 while
  // files hover. HexArgb keeps the alpha part of the theme colours.
  setStyleSheet(QStringLiteral("QFrame#image_batch_watermark_drop_zone { background: %1; border: %2px dashed %3; "
                               "border-radius: 16px; }")
                    .arg(toQColor(dragging_ ? scheme.primaryContainer : scheme.surfaceContainerLow).name(QColor::HexArgb))
                    .arg(dragging_ ? 2 : 1)
                    .arg(toQColor(dragging_ ? scheme.primary : scheme.outlineVariant).name(QColor::HexArgb)));
}

void BatchWatermarkDropZone::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release, and only if the pointer is still inside the zone, so dragging out before
  // letting go cancels the click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onSelectFiles_) {
    onSelectFiles_();
  }
  QFrame::mouseReleaseEvent(event);
}

void BatchWatermarkDropZone::keyPressEvent(QKeyEvent* event) {
  // Both Enter keys and Space act like a click, as on a button. Other keys, or a zone without a
  // callback, go on to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
      onSelectFiles_) {
    onSelectFiles_();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

// ---- BatchWatermarkListPanel ----

BatchWatermarkListPanel::BatchWatermarkListPanel(Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      callbacks_(std::move(callbacks)),
      drag_(core::widgets::DragCarries::urls, [this](bool dragging) { zone_->setDragging(dragging); }) {
  setObjectName(QStringLiteral("image_batch_watermark_list"));
  // The whole panel accepts drops, so files can also be added while the grid covers the drop zone.
  // The drag helper's callback uses zone_, which is created further down but before the event loop
  // can deliver a drag.
  setAcceptDrops(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xlPlus, Spacing::xl));
  column->setSpacing(Spacing::lg);

  sizeBar_ = new QFrame(this);
  sizeBar_->setObjectName(QStringLiteral("image_batch_watermark_size_bar"));
  auto* row = new QHBoxLayout(sizeBar_);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  sizeIcon_ = new QLabel(sizeBar_);
  sizeIcon_->setFixedSize(20, 20);
  row->addWidget(sizeIcon_);
  sizeText_ = core::widgets::plainLabel(QString(), sizeBar_);
  sizeText_->setObjectName(QStringLiteral("image_batch_watermark_size_text"));
  sizeText_->setWordWrap(true);
  row->addWidget(sizeText_, 1);
  removeUnmatched_ = new QPushButton(sizeBar_);
  removeUnmatched_->setObjectName(QStringLiteral("image_batch_watermark_remove_unmatched"));
  removeUnmatched_->setAutoDefault(false);
  connect(removeUnmatched_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onRemoveInvalid) callbacks_.onRemoveInvalid();
  });
  row->addWidget(removeUnmatched_);
  core::theme::onThemeChange(sizeBar_, [this] { restyleSizeBar(); });
  // Stays hidden until setState brings a size line.
  sizeBar_->hide();
  column->addWidget(sizeBar_);

  stack_ = new QStackedWidget(this);
  // The zone must be added first: setState selects page 0 for an empty list and page 1 for the
  // grid.
  zone_ = new BatchWatermarkDropZone(callbacks_.onSelectFiles, callbacks_.onSelectFolder, stack_);
  stack_->addWidget(zone_);
  auto* files = new QWidget(stack_);
  auto* filesColumn = new QVBoxLayout(files);
  filesColumn->setContentsMargins(Insets::none);
  filesColumn->setSpacing(Spacing::lg);
  auto* tools = new QHBoxLayout;
  addImage_ = new QPushButton(files);
  addImage_->setObjectName(QStringLiteral("image_batch_watermark_add_images"));
  addImage_->setAutoDefault(false);
  connect(addImage_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onSelectFiles) callbacks_.onSelectFiles();
  });
  addFolder_ = new QPushButton(files);
  addFolder_->setObjectName(QStringLiteral("image_batch_watermark_add_folder"));
  addFolder_->setAutoDefault(false);
  connect(addFolder_, &QPushButton::clicked, this, [this] {
    if (callbacks_.onSelectFolder) callbacks_.onSelectFolder();
  });
  total_ = imageToolNote(QString(), files);
  total_->setObjectName(QStringLiteral("image_batch_watermark_total"));
  tools->addWidget(addImage_);
  tools->addWidget(addFolder_);
  tools->addStretch(1);
  tools->addWidget(total_);
  filesColumn->addLayout(tools);
  auto* scroller = new QScrollArea(files);
  scroller->setObjectName(QStringLiteral("image_batch_watermark_grid_scroll"));
  // Lets the grid take the width of the viewport, so the cards wrap anew when the window is
  // resized.
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  grid_ = new QWidget;
  wrap_ = new core::widgets::WrapLayout(grid_, 12, 12);
  // The scroll area takes ownership of the grid, which was created without a parent. The layout
  // has to be on the grid before this call.
  scroller->setWidget(grid_);
  filesColumn->addWidget(scroller, 1);
  stack_->addWidget(files);
  column->addWidget(stack_, 1);
}

// Brings the panel in line with the list and can be called after each change. With cards for ids
// 1, 2 and 3 and a list of 2, 3 and 4, card 4 is created, card 1 removed, and 2 and 3 are kept
// with their loaded pictures. Kept cards do not move and new ones go to the end, so a reordered
// list would not reorder the grid.
void BatchWatermarkListPanel::setState(const BatchWatermarkFileList& list, bool isProcessing, const Texts& texts) {
  zone_->setTexts(texts.zone);
  addImage_->setText(core::widgets::escapeMnemonics(texts.addImage));
  addFolder_->setText(core::widgets::escapeMnemonics(texts.addFolder));
  core::widgets::setPlainText(total_, texts.total);
  removeUnmatched_->setText(core::widgets::escapeMnemonics(texts.removeUnmatched));

  const bool mismatch = list.hasSizeMismatch();
  // Taken before mismatch_ is overwritten, since restyleSizeBar reads the new value and is needed
  // only when it flips.
  const bool restyle = mismatch != mismatch_;
  mismatch_ = mismatch;
  // The bar depends on its text and the button on the mismatch, so matching sizes can show a line
  // without the button.
  sizeBar_->setVisible(!texts.sizeLine.isEmpty());
  core::widgets::setPlainText(sizeText_, texts.sizeLine);
  removeUnmatched_->setVisible(mismatch);
  if (restyle) restyleSizeBar();

  QSet<quint64> listed;
  for (const auto& file : list.files()) {
    listed.insert(file.id);
    WatermarkFileCard* card = cards_.value(file.id);
    if (card == nullptr) {
      // The handler captures a copy of the id, because the file reference points into a list that
      // may have changed by the time the button is clicked.
      const quint64 id = file.id;
      card = new WatermarkFileCard(file, [this, id] {
        if (callbacks_.onRemove) callbacks_.onRemove(id);
      }, grid_);
      wrap_->addWidget(card);
      // A child created under an already visible parent stays hidden until it is shown.
      card->show();
      cards_.insert(id, card);
    }
    card->setState(file, list.isMismatched(file), isProcessing);
  }
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (!listed.contains(it.key())) {
      WatermarkFileCard* gone = it.value();
      wrap_->removeWidget(gone);
      gone->hide();
      // The removal may have started in this card's own button, so the card must outlive that
      // click handler; it is hidden now and deleted by the event loop.
      gone->deleteLater();
      // erase returns the next entry, which is why the iterator advances by hand only in the other
      // branch.
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  stack_->setCurrentIndex(list.isEmpty() ? 0 : 1);
}

// One flag picks background, text and icon together: warning colours on a mismatch, success
// colours otherwise.
void BatchWatermarkListPanel::restyleSizeBar() {
  const auto& s = ThemeContextX::statusVisual(sizeBar_);
  sizeBar_->setStyleSheet(QStringLiteral("QFrame#image_batch_watermark_size_bar { background: %1; border-radius: 10px; }")
                              .arg(toQColor(mismatch_ ? s.warningBackground : s.successBackground).name(QColor::HexArgb)));
  sizeText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 500;")
                               .arg(toQColor(mismatch_ ? s.warningText : s.successText).name(QColor::HexArgb)));
  sizeIcon_->setPixmap(core::theme::MaterialIcons::pixmap(mismatch_ ? QStringLiteral("warning") : QStringLiteral("check_circle"),
                                                          20, toQColor(mismatch_ ? s.warning : s.success),
                                                          sizeIcon_->devicePixelRatioF()));
}

void BatchWatermarkListPanel::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void BatchWatermarkListPanel::dragLeaveEvent(QDragLeaveEvent*) { drag_.leave(); }

void BatchWatermarkListPanel::dropEvent(QDropEvent* event) {
  const QStringList paths = drag_.drop(event);
  // A drop that yields no paths is not reported.
  if (!paths.isEmpty() && callbacks_.onDrop) callbacks_.onDrop(paths);
}

}  // namespace features::image_tools
