/*
 * Runs a modal, frameless dialog that covers its parent's whole window, paints the scrim itself
 * and places a surface with the title, content and actions on it. The constructor builds the
 * layout once; fitToWindow then sizes it on show and whenever the covered window resizes or moves,
 * which the event filter reports. Without translucency the dialog paints a picture of the covered
 * window under the scrim and renews it as that window repaints. Ways of closing ask heldOpen()
 * first, and beginSave and endSave hold the dialog open between them.
 */
#include "core/widgets/responsive_dialog.h"

#include "core/theme/spacing.h"
#include "core/widgets/dialog_body_scroll.h"
#include "core/widgets/dialog_session.h"
#include "core/widgets/leaving.h"
#include "core/widgets/plain_text.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/window_compositing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>

#include <algorithm>
#include <utility>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {
constexpr int kEdgeH = 20;  // distance to the window edges
constexpr int kEdgeV = 24;
constexpr int kPadding = 24;
}  // namespace

// With min 200 and preferred 480, a window of 700 gives 480, one of 500 gives 320, and one of 300
// gives 200. preferred must not be below min, as std::clamp requires.
int responsiveDialogMaxHeightForWindow(int windowHeight, int min, int preferred) {
  const int h = windowHeight - 180;
  if (h <= min) {
    return min;
  }
  return std::clamp(h, min, preferred);
}

int responsiveDialogMaxHeight(const QWidget* context, int min, int preferred) {
  return responsiveDialogMaxHeightForWindow(static_cast<int>(core::layout::BreakpointContextX::windowHeight(context)),
                                            min, preferred);
}

ResponsiveDialog::ResponsiveDialog(QWidget* parent, Options options)
    : QDialog(parent ? parent->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog), options_(std::move(options)) {
  setModal(true);
  // Decided before the window exists: its visual is chosen when it is created.
  translucent_ = core::theme::translucentWindowsAvailable();
  setAttribute(Qt::WA_TranslucentBackground, translucent_);
  if (!options_.semanticLabel.isEmpty()) {
    setAccessibleName(options_.semanticLabel);
  }
  window_ = parent ? parent->window() : nullptr;
  if (window_) {
    // The filter lets the dialog follow the covered window's size, position and repaints.
    window_->installEventFilter(this);
  }
  // Single shot, so the repaints of one interval share one new picture.
  backdropRefresh_.setSingleShot(true);
  backdropRefresh_.setInterval(kBackdropRefreshMs);
  connect(&backdropRefresh_, &QTimer::timeout, this, [this] {
    // The timer may still fire after the dialog was hidden.
    if (!isVisible()) return;
    takeBackdrop();
    update();
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kEdgeH, kEdgeV, kEdgeH, options_.fromBottom ? 0 : kEdgeV);
  // Stretches above and below centre the surface; with fromBottom the lower one is left out and
  // the surface rests on the window's bottom edge.
  outer->addStretch(1);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  surface_ = new QFrame(this);
  surface_->setObjectName(QStringLiteral("responsive_dialog_surface"));
  surface_->setProperty("surface", QStringLiteral("dialog"));
  row->addWidget(surface_);
  row->addStretch(1);
  outer->addLayout(row);
  if (!options_.fromBottom) {
    outer->addStretch(1);
  }

  auto* inner = new QVBoxLayout(surface_);
  inner->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  inner->setSpacing(Spacing::xl);

  QVBoxLayout* body = inner;
  // When scrollable, icon, title and content share one scrolling body. The actions go into inner
  // instead, so they stay in view.
  if (options_.scrollable) {
    auto* scrollBody = new QWidget();
    body = new QVBoxLayout(scrollBody);
    body->setContentsMargins(Insets::none);
    body->setSpacing(Spacing::xl);
    bodyScroll_ = new DialogBodyScroll(scrollBody, surface_);
    inner->addWidget(bodyScroll_, 1);
  }
  if (!options_.icon.isEmpty()) {
    auto* icon = new QLabel(surface_);
    icon->setObjectName(QStringLiteral("responsive_dialog_icon"));
    core::theme::onThemeChange(icon, [icon, name = options_.icon] {
      core::theme::MaterialIcons::setOn(icon, name, 24, core::theme::toQColor(core::theme::ThemeContextX::scheme(icon).secondary));
    });
    body->addWidget(icon, 0, Qt::AlignHCenter);
  }
  if (options_.title) {
    body->addWidget(options_.title);
    // Unless it names itself, a dialog is called what its title reads.
    if (auto* title = QAccessible::queryAccessibleInterface(options_.title); title != nullptr) {
      setWindowTitle(title->text(QAccessible::Name));
    }
  }
  if (options_.content) {
    // A content that scrolls by itself already yields to the window.
    if (options_.scrollable || qobject_cast<QAbstractScrollArea*>(options_.content) != nullptr) {
      body->addWidget(options_.content, 1);
    } else {
      // Other content is wrapped on its own, so the title stays put while the content scrolls.
      bodyScroll_ = new DialogBodyScroll(options_.content, surface_);
      body->addWidget(bodyScroll_, 1);
    }
  }
  if (!options_.actions.isEmpty()) {
    actionsRow_ = new QWidget(surface_);
    actionsRow_->setObjectName(QStringLiteral("responsive_dialog_actions"));
    inner->addSpacing(8);
    inner->addWidget(actionsRow_);
    layoutActions();
  }
  core::theme::onThemeChange(this, [this] { applyTheme(); });

  QList<QAbstractButton*> buttons;
  for (QWidget* a : options_.actions) {
    if (auto* b = qobject_cast<QAbstractButton*>(a); b != nullptr) {
      buttons.append(b);
    } else if (a != nullptr) {
      // An action may be a container; the key guard is then given the buttons inside it.
      buttons.append(a->findChildren<QAbstractButton*>());
    }
  }
  keyGuard_ = new DialogKeyGuard(this, {.unasked = options_.unasked, .actions = std::move(buttons)});
  // A save in flight is not the dialog's own work to offer stopping: the request goes nowhere.
  connect(keyGuard_, &DialogKeyGuard::dismissRequested, this, [this] {
    if (!saving_) emit dismissRequested();
  });
  if (!options_.outlivesSession) {
    endWithSession(*this, parent, [this] { endedWithSession_ = true; });
  }
}

void ResponsiveDialog::setUnasked(bool unasked) {
  // Kept in the options as well, so both copies agree.
  options_.unasked = unasked;
  keyGuard_->setUnasked(unasked);
}

void ResponsiveDialog::holdOpen(bool held) {
  keyGuard_->holdOpen(held);
}

bool ResponsiveDialog::heldOpen() const {
  return keyGuard_->heldOpen();
}

// Null when the widget is null or its window is not a ResponsiveDialog.
ResponsiveDialog* ResponsiveDialog::of(const QWidget* widget) {
  return widget != nullptr ? qobject_cast<ResponsiveDialog*>(widget->window()) : nullptr;
}

// Holds the dialog open and disables its action buttons until endSave. Returns false when a save
// already runs, so a second click cannot start another or overwrite the remembered states.
bool ResponsiveDialog::beginSave() {
  if (saving_) {
    return false;
  }
  saving_ = true;
  heldSave_.emplace();
  // Read before holdOpen(true), so that endSave can return to a hold that was there earlier.
  heldBeforeSave_ = heldOpen();
  holdOpen(true);
  enabledBeforeSave_.clear();
  for (QWidget* a : options_.actions) {
    QList<QAbstractButton*> buttons;
    if (auto* b = qobject_cast<QAbstractButton*>(a); b != nullptr) {
      buttons.append(b);
    } else if (a != nullptr) {
      buttons = a->findChildren<QAbstractButton*>();
    }
    for (QAbstractButton* b : buttons) {
      // A button may be destroyed while the save runs, hence the QPointer; its own state is kept
      // so that one disabled beforehand stays disabled afterwards.
      enabledBeforeSave_.append({QPointer<QAbstractButton>(b), b->isEnabled()});
      b->setEnabled(false);
    }
  }
  emit savingChanged(true);
  return true;
}

void ResponsiveDialog::endSave(bool failed) {
  if (!saving_) {
    return;
  }
  saving_ = false;
  if (failed && heldSave_) {
    // Must come before the reset, which destroys the held save.
    heldSave_->fail();
  }
  heldSave_.reset();
  holdOpen(heldBeforeSave_);
  // The list is moved out first, so the member is already empty while the buttons change.
  for (const auto& [button, enabled] : std::exchange(enabledBeforeSave_, {})) {
    if (button) {
      button->setEnabled(enabled);
    }
  }
  // Sent last: listeners find the hold and the buttons restored.
  emit savingChanged(false);
}

// The note label is made at the first text that is not empty, then reused; an empty text hides it.
void ResponsiveDialog::showNote(const QString& text) {
  if (note_ == nullptr) {
    if (text.isEmpty()) {
      return;
    }
    note_ = plainLabel(QString(), surface_);
    note_->setObjectName(QStringLiteral("responsive_dialog_note"));
    note_->setWordWrap(true);
    auto* inner = static_cast<QVBoxLayout*>(surface_->layout());
    // The note goes right above the actions, or last without them. It sits in the surface's own
    // layout and so does not scroll with the body.
    const int at = actionsRow_ != nullptr ? inner->indexOf(actionsRow_) : inner->count();
    inner->insertWidget(at, note_);
  }
  setPlainText(note_, text);
  note_->setAccessibleName(text);
  note_->setVisible(!text.isEmpty());
}

// isHidden asks about the label alone, so a note set before the dialog is shown is returned too.
QString ResponsiveDialog::note() const { return note_ != nullptr && !note_->isHidden() ? note_->text() : QString(); }

void ResponsiveDialog::done(int result) {
  // Announced before QDialog::done hides the dialog.
  announceLeaving(this);
  QDialog::done(result);
}

// Escape ends up here. A held dialog stays open and only emits the request, and during a save not
// even that.
void ResponsiveDialog::reject() {
  if (heldOpen()) {
    if (!saving_) emit dismissRequested();
    return;
  }
  QDialog::reject();
}

void ResponsiveDialog::applyTheme() {
  const auto& theme = core::theme::ThemeContextX::theme(this);
  const double radius = options_.cornerRadius.value_or(theme.controls.dialog.radius);
  // A dialog resting on the bottom edge rounds its upper corners only.
  surface_->setStyleSheet(
      options_.fromBottom
          ? QStringLiteral("QFrame#responsive_dialog_surface { border-top-left-radius: %1px; border-top-right-radius: %1px; "
                           "border-bottom-left-radius: 0px; border-bottom-right-radius: 0px; }")
                .arg(radius)
          : QStringLiteral("QFrame#responsive_dialog_surface { border-radius: %1px; }").arg(radius));
  update();
}

void ResponsiveDialog::layoutActions() {
  if (actionsRow_ == nullptr) {
    return;
  }
  // A widget takes no second layout, so the old one goes first; deleting it leaves the buttons
  // alive.
  delete actionsRow_->layout();
  int needed = 0;
  for (QWidget* a : options_.actions) {
    needed += a->sizeHint().width() + 8;
  }
  // Each action was counted with a gap of 8, so the last gap is taken off. Three actions of 100
  // need 316: they wrap at a content width of 300 and stay in a row at 320. Before the first fit
  // the width is 0 and the row is used.
  const bool overflow = contentWidth_ > 0 && needed - 8 > contentWidth_;
  if (overflow) {
    auto* column = new QVBoxLayout(actionsRow_);
    column->setContentsMargins(Insets::none);
    column->setSpacing(options_.actionsOverflowButtonSpacing.value_or(8));
    const Qt::Alignment align = options_.actionsOverflowAlignment.value_or(Qt::AlignRight);
    for (QWidget* a : options_.actions) {
      // Each wrapped button is at most as wide as the content.
      a->setMaximumWidth(contentWidth_);
      column->addWidget(a, 0, align);
    }
  } else {
    for (QWidget* a : options_.actions) {
      // Lifts the limit that an earlier column may have left.
      a->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    auto* rowLayout = new QHBoxLayout(actionsRow_);
    rowLayout->setContentsMargins(Insets::none);
    rowLayout->setSpacing(Spacing::md);
    rowLayout->addStretch(1);
    for (QWidget* a : options_.actions) {
      rowLayout->addWidget(a);
    }
  }
}

// Sizes the surface for a window and stretches the dialog over all of it. The content width has to
// be settled before layoutActions, which decides by it between row and column.
void ResponsiveDialog::fitToWindow(const QSize& windowSize) {
  contentWidth_ = options_.contentWidthForWindow
                      ? options_.contentWidthForWindow(windowSize)
                      : static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForWindow(windowSize.width()));
  // On a narrow window the surface's own padding and the edge distance must fit as well.
  contentWidth_ = std::min(contentWidth_, std::max(0, windowSize.width() - 2 * kEdgeH - 2 * kPadding));
  surface_->setFixedWidth(std::max(0, contentWidth_) + 2 * kPadding);
  // A dialog at the bottom keeps a distance only at the top, so one edge is taken off instead of
  // two.
  surface_->setMaximumHeight(std::max(0, windowSize.height() - (options_.fromBottom ? 1 : 2) * kEdgeV));
  if (bodyScroll_ != nullptr) {
    bodyScroll_->setBodyWidth(std::max(0, contentWidth_));
  }
  layoutActions();
  resize(windowSize);
}

void ResponsiveDialog::takeBackdrop() {
  // grab() first delivers a window's pending resize, whose filter call lands here again.
  if (takingBackdrop_) {
    return;
  }
  const QScopedValueRollback guard(takingBackdrop_, true);
  // With translucency the real window shows through and no picture is kept.
  backdrop_ = !translucent_ && window_ ? window_->grab() : QPixmap();
}

void ResponsiveDialog::showEvent(QShowEvent* event) {
  // Taken before the dialog appears, so its first paint already has the picture.
  takeBackdrop();
  if (window_) {
    fitToWindow(window_->size());
    move(window_->mapToGlobal(QPoint(0, 0)));
  } else if (contentWidth_ == 0) {
    // Without a window to cover, a fixed size stands in, applied only while no width has been
    // worked out.
    fitToWindow(QSize(900, 640));
  }
  QDialog::showEvent(event);
}

bool ResponsiveDialog::eventFilter(QObject* watched, QEvent* event) {
  // The covered window goes on changing behind a modal dialog (a running timer, a list that
  // updates): its picture follows, a little behind, so the scrim never shows a stale state.
  if (watched == window_ && event->type() == QEvent::UpdateRequest && isVisible() && !translucent_ &&
      !takingBackdrop_ && !backdropRefresh_.isActive()) {
    // A running timer is not restarted, so a window that repaints without pause still gets its
    // picture renewed.
    backdropRefresh_.start();
  }
  if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible()) {
    if (event->type() == QEvent::Resize) {
      // A move leaves the picture valid; only a new size needs another.
      takeBackdrop();
    }
    fitToWindow(window_->size());
    move(window_->mapToGlobal(QPoint(0, 0)));
  }
  return QDialog::eventFilter(watched, event);
}

void ResponsiveDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  // The barrier: the scheme's scrim, lightened to the usual modal opacity when opaque.
  const core::theme::Argb scrim = (scheme.scrim >> 24) == 0xFF ? core::theme::withOpacity(scheme.scrim, 0.32) : scheme.scrim;
  if (!translucent_) {
    // Opaque: the scrim blends over the covered window's picture (or its surface colour).
    if (backdrop_.isNull()) {
      // The OR sets the alpha byte, because an opaque window needs a solid ground under the scrim.
      painter.fillRect(rect(), core::theme::toQColor(scheme.surface | 0xFF000000u));
    } else {
      // Drawn to the full rect, so a picture of another size is stretched to cover it.
      painter.drawPixmap(rect(), backdrop_);
    }
  }
  painter.fillRect(rect(), core::theme::toQColor(scrim));
}

void ResponsiveDialog::mousePressEvent(QMouseEvent* event) {
  // The surface is a direct child, so its geometry and the press share the dialog's coordinates.
  if (options_.barrierDismissible && !surface_->geometry().contains(event->position().toPoint())) {
    if (heldOpen()) {
      if (!saving_) emit dismissRequested();
    } else {
      // Closes with -1, which differs from both QDialog::Rejected (0) and QDialog::Accepted (1).
      done(-1);
    }
    return;
  }
  QDialog::mousePressEvent(event);
}

}  // namespace core::widgets
