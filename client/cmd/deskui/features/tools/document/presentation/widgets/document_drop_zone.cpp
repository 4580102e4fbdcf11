/*
 * Draws a drop and click area and a wrapping row of extension chips inside it. Width drives the
 * layout: a resize recomputes the inset and, when the size class changes, switches fonts, chip and
 * icon sizes, which ends in a full repaint of the colours. Drag state lives in the tracker, whose
 * callback restyles the zone and starts the growth; pointer entry and exit start growth only. A
 * click, a key press and an accessible press all end in the same tapped signal, while a drop is
 * filtered by extension before it is announced.
 */
#include "features/tools/document/presentation/widgets/document_drop_zone.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/page_parts.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>


using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Pixels between neighbouring chips and also between rows.
constexpr int kChipGap = 8;

}  // namespace

// ---- DocumentExtensionChips ----

DocumentExtensionChips::DocumentExtensionChips(const QStringList& extensions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("document_drop_zone_chips"));
  // Wrapping makes the height depend on the width, so a layout has to ask heightForWidth rather
  // than rely on one fixed hint.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  for (const QString& extension : extensions) {
    auto* chip = core::widgets::plainLabel(extension.toUpper(), this);
    chip->setObjectName(QStringLiteral("document_drop_zone_chip"));
    chip->setAlignment(Qt::AlignCenter);
    chips_ << chip;
  }
  setLarge(false);
}

void DocumentExtensionChips::setLarge(bool large) {
  for (QLabel* chip : chips_) {
    QFont font = chip->font();
    font.setPixelSize(large ? 13 : 11);
    font.setWeight(QFont::DemiBold);
    chip->setFont(font);
    // The margins count towards each label's size hint, which place() reads, so font and margins
    // must be set before the chips are placed.
    chip->setContentsMargins(large ? 10 : 8, large ? 4 : 3, large ? 10 : 8, large ? 4 : 3);
  }
  updateGeometry();
  // Placed at once because the new chip sizes may leave this widget's own size unchanged, and then
  // no resize event would move them.
  place(width(), true);
}

// Measures and, with apply set, also moves the chips; sharing one walk keeps the reported height
// and the real rows in agreement. Returns the height used. With a width of 100 and three chips 40
// wide, two fit (40 + 8 + 40 = 88) and start at x 6 and 54; the third would need 136 and goes to a
// second row at x 30.
int DocumentExtensionChips::place(int width, bool apply) const {
  // Rows of chips as wide as fit, each row centred.
  int y = 0;
  int rowHeight = 0;
  QList<QLabel*> row;
  int rowWidth = 0;
  const auto flush = [&] {
    int x = (width - rowWidth) / 2;
    for (QLabel* chip : row) {
      if (apply) {
        // A chip wider than the whole row would give a negative x; it starts at 0 instead, so its
        // beginning stays visible.
        chip->setGeometry(QRect(QPoint(std::max(0, x), y), chip->sizeHint()));
      }
      x += chip->sizeHint().width() + kChipGap;
    }
    y += rowHeight + kChipGap;
    row.clear();
    rowWidth = 0;
    rowHeight = 0;
  };
  for (QLabel* chip : chips_) {
    const QSize hint = chip->sizeHint();
    const int grown = row.isEmpty() ? hint.width() : rowWidth + kChipGap + hint.width();
    // An empty row takes its chip whatever the width, so a chip that is too wide gets a row of its
    // own and no empty row is flushed.
    if (!row.isEmpty() && grown > width) {
      flush();
    }
    // Worked out again instead of reusing grown, since flush() may just have emptied the row.
    rowWidth = row.isEmpty() ? hint.width() : rowWidth + kChipGap + hint.width();
    rowHeight = std::max(rowHeight, hint.height());
    row << chip;
  }
  if (!row.isEmpty()) {
    flush();
  }
  // Each flush adds a gap below its row, so the last one is taken off: two rows 20 high give 56 -
  // 8 = 48.
  return chips_.isEmpty() ? 0 : y - kChipGap;
}

int DocumentExtensionChips::heightForWidth(int width) const { return place(width, false); }

// Prefers all chips in a single row. The sum holds one gap too many, which is removed from the
// reported width; without chips both sides are 0.
QSize DocumentExtensionChips::sizeHint() const {
  int width = 0;
  for (QLabel* chip : chips_) {
    width += chip->sizeHint().width() + kChipGap;
  }
  return {std::max(0, width - kChipGap), place(std::max(1, width), false)};
}

void DocumentExtensionChips::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place(width(), true);
}

// ---- DocumentDropZone ----

DocumentDropZone::DocumentDropZone(const QString& objectName, const QString& icon, QStringList acceptedExtensions,
                                   QWidget* parent)
    : QFrame(parent),
      accepted_(std::move(acceptedExtensions)),
      drag_(core::widgets::DragCarries::localPaths, [this](bool dragging) {
        // Touches the surface, icon and chips that the constructor body creates, so it must not
        // run before they exist.
        applyLook();
        growTo(dragging ? 1.02 : 1.0);
      }),
      iconName_(icon) {
  setObjectName(objectName);
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(280);
  core::widgets::setAccessiblePress(this, [this] { emit tapped(); });
  auto* outer = new QVBoxLayout(this);
  // The surface sits inset at rest and grows into the margin (scale 1.02) under a drag.
  surface_ = new QFrame(this);
  // applyLook() selects the surface by this name; a bare QFrame rule would also put the border on
  // the labels inside, as QLabel is a QFrame.
  surface_->setObjectName(objectName + QStringLiteral("_surface"));
  // Covers the children too, so clicks reach the zone's own mouse handlers.
  surface_->setAttribute(Qt::WA_TransparentForMouseEvents);
  outer->addWidget(surface_);
  auto* column = new QVBoxLayout(surface_);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::mdPlus);
  column->addStretch(1);
  icon_ = new QLabel(surface_);
  icon_->setAlignment(Qt::AlignCenter);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = core::widgets::pageLabel(QString(), core::theme::TextRole::titleMedium, surface_);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  subtitle_ = core::widgets::pageLabel(QString(), core::theme::TextRole::bodyMedium, surface_, "secondary");
  subtitle_->setAlignment(Qt::AlignCenter);
  subtitle_->setWordWrap(true);
  chips_ = new DocumentExtensionChips(accepted_, surface_);
  chips_->setVisible(!accepted_.isEmpty());
  column->addWidget(title_);
  column->addWidget(subtitle_);
  column->addSpacing(4);
  column->addWidget(chips_);
  column->addStretch(1);
  // Colours are written into style sheets and the icon as fixed values, so a theme change has to
  // rebuild them.
  core::theme::onThemeChange(this, [this] { applyLook(); });
  applyScale();
  applySizes();
  applyLook();
}

void DocumentDropZone::setTexts(const QString& title, const QString& subtitle) {
  core::widgets::setPlainText(title_, title);
  core::widgets::setPlainText(subtitle_, subtitle);
  setAccessibleName(title);
  // The chips it shows are heard with the hint.
  QStringList upper;
  for (const auto& e : accepted_) {
    upper.append(e.toUpper());
  }
  // With the hint "Drop files" and the extensions pdf and docx this reads "Drop files PDF, DOCX".
  setAccessibleDescription(upper.isEmpty() ? subtitle : subtitle + QStringLiteral(" ") + upper.join(QStringLiteral(", ")));
}

void DocumentDropZone::setAccent(Accent accent) {
  accent_ = accent;
  applyLook();
}

void DocumentDropZone::setAccentColor(const QColor& color) {
  if (color == accentColor_) return;
  accentColor_ = color;
  applyLook();
}

QStringList DocumentDropZone::acceptedOf(const QStringList& paths) const {
  return core::widgets::sortDrop(paths, {.extensions = accepted_}).accepted;
}

// Rebuilds every colour from the current theme, accent, drag state and size class; whatever
// changes one of these must call it again.
void DocumentDropZone::applyLook() {
  const auto& s = core::theme::ThemeContextX::scheme(this);
  const core::theme::Argb accent = accent_ == Accent::secondary ? s.secondary : accent_ == Accent::tertiary ? s.tertiary : s.primary;
  // An invalid colour means none was set, so passing one to setAccentColor() returns to the theme
  // accent.
  const QColor tone = accentColor_.isValid() ? accentColor_ : core::theme::toQColor(accent);
  QColor light = tone;
  light.setAlphaF(0.14);
  QColor lighter = tone;
  lighter.setAlphaF(0.04);
  QColor border = tone;
  border.setAlphaF(drag_.dragging() ? 1.0 : 0.45);
  // Idle: the low surface and a thin outline; dragging: a light diagonal gradient of the accent.
  const QString fill = drag_.dragging() ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2)")
                                       .arg(light.name(QColor::HexArgb), lighter.name(QColor::HexArgb))
                                 : core::theme::toQColor(s.surfaceContainerLow).name(QColor::HexArgb);
  surface_->setStyleSheet(QStringLiteral("QFrame#%1 { border: %2px dashed %3; border-radius: 16px; background: %4; }")
                              .arg(surface_->objectName())
                              .arg(drag_.dragging() ? 2 : 1)
                              .arg(border.name(QColor::HexArgb), fill));
  QColor chipFill = tone;
  chipFill.setAlphaF(0.12);
  chips_->setStyleSheet(QStringLiteral("QLabel#document_drop_zone_chip { background: %1; color: %2; border-radius: 8px; }")
                            .arg(chipFill.name(QColor::HexArgb), tone.name()));
  // The circle's radius is half its side, and the icon fills five eighths of it: 45 of 72, or 35
  // of 56.
  const int side = large_ ? 72 : 56;
  core::theme::MaterialIcons::setOn(icon_, iconName_, side * 5 / 8, tone);
  QColor circle = tone;
  circle.setAlphaF(0.12);
  icon_->setFixedSize(side, side);
  icon_->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(circle.name(QColor::HexArgb)).arg(side / 2));
}

void DocumentDropZone::applySizes() {
  const bool large = core::layout::AppBoxConstraintsX::isMediumOrWider(width());
  // large_ starts out false, so sized_ is what lets the first call through on a narrow zone. Later
  // calls do work only when the size class changes.
  if (large == large_ && sized_) {
    return;
  }
  sized_ = true;
  large_ = large;
  chips_->setLarge(large);
  // Style sheets, as the text roles set the fonts themselves.
  const int titlePx = large ? 20 : 17;
  const int subtitlePx = large ? 15 : 13;
  title_->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: 600;").arg(titlePx));
  subtitle_->setStyleSheet(QStringLiteral("font-size: %1px;").arg(subtitlePx));
  // At most two lines of title and three of hint.
  title_->setMaximumHeight(titlePx * 3 + 4);
  // Integer arithmetic: 15 * 9 / 2 + 4 gives 71 and 13 * 9 / 2 + 4 gives 62.
  subtitle_->setMaximumHeight(subtitlePx * 9 / 2 + 4);
  applyLook();
}

// Only the layout margins change, so the growth never moves the zone or its neighbours. The
// margins derive from the current size and must be set again after each resize.
void DocumentDropZone::applyScale() {
  // At rest the surface is 1 / 1.02 of the zone, centred; fully grown it fills the zone.
  layout()->setContentsMargins(core::widgets::growthInset(size(), scale_, 1.02));
}

void DocumentDropZone::growTo(double target) {
  if (core::theme::reducedMotion()) {
    // A tween still running would overwrite the scale set here on its next step.
    scaleTween_.stop();
    scale_ = target;
    applyScale();
    return;
  }
  // Starts from the present scale, so turning round halfway does not jump. From 1.0 to 1.02, t =
  // 0.5 eases to 0.875 and gives 1.0175.
  const double from = scale_;
  scaleTween_.start(std::chrono::milliseconds(150), [this, from, target](double t) {
    const double eased = 1 - (1 - t) * (1 - t) * (1 - t);  // ease out
    scale_ = from + (target - from) * eased;
    applyScale();
  });
}

void DocumentDropZone::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  applyScale();
  applySizes();
}

void DocumentDropZone::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void DocumentDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  drag_.leave();
  QFrame::dragLeaveEvent(event);
}

void DocumentDropZone::dropEvent(QDropEvent* event) {
  // The tracker handles the drop before the filter runs, so it also learns of drops from which
  // nothing is kept.
  const QStringList kept = acceptedOf(drag_.drop(event));
  if (!kept.isEmpty()) {
    emit filesDropped(kept);
  }
}

void DocumentDropZone::enterEvent(QEnterEvent* event) {
  QFrame::enterEvent(event);
  growTo(1.02);  // the pointer only grows it; the highlight is the drag's
}

void DocumentDropZone::leaveEvent(QEvent* event) {
  QFrame::leaveEvent(event);
  // During a drag the size belongs to the drag; the tracker's callback shrinks the zone when
  // dragging ends.
  if (!drag_.dragging()) {
    growTo(1.0);
  }
}

void DocumentDropZone::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on release, so a press can be called off by moving out of the zone before letting go.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

void DocumentDropZone::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    // Handled keys stop here; the others go to the base class, which lets them travel on to the
    // parent.
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::document_tools
