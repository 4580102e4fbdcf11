/*
 * Shows a path in a read-only text edit that is as tall as its wrapped text. setPath() and theme
 * changes lead to fill(), which rewrites the document with the current font and colour. Each
 * change of the document's size, such as a new wrap after a width change, leads to fitHeight(),
 * which fixes the widget's height; both size hints then report that height.
 */
#include "features/tools/convert/presentation/widgets/wrapping_path_text.h"

#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace features::convert_tools {

WrappingPathText::WrappingPathText(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setAcceptRichText(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::ClickFocus);
  setTabChangesFocus(true);
  setFrameShape(QFrame::NoFrame);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  document()->setDocumentMargin(0);
  // The text fields' look of the app's sheet does not fit a value shown in a row.
  setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0px; margin: 0px; }"));
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
  core::theme::onThemeChange(this, [this] { fill(); });
}

void WrappingPathText::setPath(const QString& path) {
  // An empty document is filled even when the path is the same.
  if (path == path_ && !document()->isEmpty()) return;
  path_ = path;
  fill();
}

// The font and colour go on the text itself: the app's sheet sets the text fields' own.
void WrappingPathText::fill() {
  const auto& theme = core::theme::ThemeContextX::theme(this);
  QFont font = core::theme::fontFor(theme, core::theme::TextRole::bodyMedium, core::theme::ThemeContextX::textScale(this));
  font.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
  QTextCharFormat format;
  format.setFont(font);
  format.setForeground(toneColor(this, Tone::onSurface));
  document()->clear();
  QTextCursor cursor(document());
  cursor.insertText(path_, format);
  fitHeight();
}

void WrappingPathText::fitHeight() {
  // Rounded up so that a fractional last line is not cut: 33.2 becomes 34.
  const int height = static_cast<int>(std::ceil(document()->size().height())) + 2 * frameWidth();
  // Setting the height only when it differs keeps a resize from setting off another round of
  // layout. minimumHeight() is compared too, because a height that happens to match may not have
  // been fixed yet. An empty layout still gets 1 px.
  if (height != this->height() || minimumHeight() != height) setFixedHeight(std::max(height, 1));
}

QSize WrappingPathText::sizeHint() const { return {120, height()}; }

QSize WrappingPathText::minimumSizeHint() const { return {40, height()}; }

}  // namespace features::convert_tools
