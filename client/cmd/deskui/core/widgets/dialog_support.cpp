/*
 * Hands a view's provider scope on to a dialog and builds the icon and title row for a dialog's
 * head. The two functions are independent and keep no state between calls.
 */
#include "core/widgets/dialog_support.h"

#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

bool shareScope(QWidget* dialog, const QWidget* context) {
  auto* scope = core::state::findScope(context);
  if (dialog == nullptr || scope == nullptr) {
    return false;
  }
  core::state::attachScope(*dialog, *scope);
  return true;
}

QWidget* dialogTitleRow(const QString& icon, const QString& title, bool danger) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::mdPlus);
  auto* mark = new QLabel(row);
  auto* text = plainLabel(title, row);
  text->setWordWrap(true);
  core::theme::setTextRole(text, core::theme::TextRole::titleLarge);
  // The icon and the danger colour are set only in this callback, which hangs on the row that owns
  // both labels. An ordinary title gets an empty style sheet, so no colour is forced on it here.
  core::theme::onThemeChange(row, [mark, text, icon, danger] {
    const auto& scheme = core::theme::ThemeContextX::scheme(mark);
    const QColor colour = danger ? core::theme::toQColor(core::theme::ThemeContextX::statusVisual(mark).error)
                                 : core::theme::toQColor(scheme.primary);
    core::theme::MaterialIcons::setOn(mark, icon, 24, colour);
    text->setStyleSheet(danger ? QStringLiteral("color: %1;").arg(colour.name()) : QString());
  });
  // Aligned to the top, the icon stays beside the first line when a long title wraps; the text
  // takes the remaining width.
  layout->addWidget(mark, 0, Qt::AlignTop);
  layout->addWidget(text, 1);
  return row;
}

}  // namespace core::widgets
