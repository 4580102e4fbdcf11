/*
 * Turns mouse clicks, key presses and file drops into two signals, tapped and filesDropped, and
 * opens no dialog or file itself. A drag passes through enter, then leave or drop; these handlers
 * switch dragging_ and call applyLook(), which derives the colours from that flag, the accent and
 * the theme. The extension filter runs only at the drop, so a drag of unaccepted files is
 * highlighted as well but reports nothing.
 */
#include "features/document_tools/presentation/widgets/document_drop_zone.h"
#include "core/widgets/plain_text.h"

#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "features/document_tools/presentation/widgets/document_tool_parts.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace features::document_tools {

namespace {

// Looks at the file name only, so a dot in a folder name does not count. "a.tar.GZ" gives "gz";
// "README" and a name ending in a dot give an empty string.
QString lastExtension(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// Skips URLs that are not local files and keeps the order of the rest; null data gives an empty
// list.
QStringList localPathsOf(const QMimeData* mime) {
  QStringList out;
  if (mime == nullptr) {
    return out;
  }
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) {
      out.append(url.toLocalFile());
    }
  }
  return out;
}

}  // namespace

// acceptedExtensions must be lower case and without the dot, since they are compared with the
// result of lastExtension().
DocumentDropZone::DocumentDropZone(const QString& objectName, const QString& icon, QStringList acceptedExtensions,
                                   QWidget* parent)
    : QFrame(parent), accepted_(std::move(acceptedExtensions)), iconName_(icon) {
  setObjectName(objectName);
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  // Focus makes the zone reachable by keyboard, where keyPressEvent() offers the same action as a
  // click.
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(280);
  core::widgets::setAccessibleRole(this, QAccessible::Button);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addStretch(1);
  icon_ = new QLabel(this);
  icon_->setAlignment(Qt::AlignCenter);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = dtLabel(this, core::theme::TextRole::titleMedium);
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  subtitle_ = dtLabel(this, core::theme::TextRole::bodyMedium, "secondary");
  subtitle_->setAlignment(Qt::AlignCenter);
  subtitle_->setWordWrap(true);
  extensions_ = dtLabel(this, core::theme::TextRole::labelMedium, "muted");
  extensions_->setAlignment(Qt::AlignCenter);
  QStringList upper;
  for (const auto& e : accepted_) {
    upper.append(e.toUpper());
  }
  core::widgets::setPlainText(extensions_, upper.join(QStringLiteral(" · ")));
  // Without a filter there is nothing to list, so the label takes no room.
  extensions_->setVisible(!upper.isEmpty());
  column->addWidget(title_);
  column->addWidget(subtitle_);
  column->addWidget(extensions_);
  column->addStretch(1);
  // The colours are written into a style sheet and an icon, so both must be made again when the
  // theme changes.
  core::theme::onThemeChange(this, [this] { applyLook(); });
  applyLook();
}

void DocumentDropZone::setTexts(const QString& title, const QString& subtitle) {
  core::widgets::setPlainText(title_, title);
  core::widgets::setPlainText(subtitle_, subtitle);
  // The visible texts also serve as the zone's accessible name and description.
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
}

void DocumentDropZone::setAccent(Accent accent) {
  accent_ = accent;
  applyLook();
}

QStringList DocumentDropZone::acceptedOf(const QStringList& paths) const {
  if (accepted_.isEmpty()) {
    return paths;
  }
  QStringList out;
  for (const auto& p : paths) {
    if (accepted_.contains(lastExtension(p))) {
      out.append(p);
    }
  }
  return out;
}

void DocumentDropZone::applyLook() {
  const auto& s = core::theme::ThemeContextX::scheme(this);
  const core::theme::Argb accent = accent_ == Accent::secondary ? s.secondary : accent_ == Accent::tertiary ? s.tertiary : s.primary;
  QColor tint = core::theme::toQColor(accent);
  tint.setAlphaF(dragging_ ? 0.12 : 0.04);
  QColor border = core::theme::toQColor(accent);
  border.setAlphaF(dragging_ ? 1.0 : 0.45);
  // The selector names this object because QLabel is a QFrame too; a plain QFrame rule would draw
  // the dashed border around the labels as well. HexArgb keeps the alpha values in the colour
  // strings.
  setStyleSheet(QStringLiteral("QFrame#%1 { border: 2px dashed %2; border-radius: 16px; background: %3; }")
                    .arg(objectName(), border.name(QColor::HexArgb), tint.name(QColor::HexArgb)));
  core::theme::MaterialIcons::setOn(icon_, iconName_, 56, core::theme::toQColor(accent));
  icon_->setFixedSize(56, 56);
}

void DocumentDropZone::dragEnterEvent(QDragEnterEvent* event) {
  // One local file is enough to accept the drag; without any, the event is left unaccepted.
  if (!localPathsOf(event->mimeData()).isEmpty()) {
    dragging_ = true;
    applyLook();
    event->acceptProposedAction();
  }
}

void DocumentDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  dragging_ = false;
  applyLook();
  QFrame::dragLeaveEvent(event);
}

void DocumentDropZone::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the highlight is removed here.
  dragging_ = false;
  applyLook();
  const QStringList kept = acceptedOf(localPathsOf(event->mimeData()));
  event->acceptProposedAction();
  if (!kept.isEmpty()) {
    emit filesDropped(kept);
  }
}

void DocumentDropZone::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the zone is no click, so a press can be called off by moving away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit tapped();
  }
  QFrame::mouseReleaseEvent(event);
}

void DocumentDropZone::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    emit tapped();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::document_tools
