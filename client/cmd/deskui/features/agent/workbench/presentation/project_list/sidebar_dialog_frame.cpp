/*
 * Builds the frame of a dialog from a spec and returns it with pointers to the parts the caller
 * still has to fill. The content and the buttons are made without a parent and handed over in the
 * options. Only cancel is connected here; connecting confirm and opening the dialog are left to
 * the caller. The pointers must not be used once the dialog has closed, because it then deletes
 * itself.
 */
#include "features/agent/workbench/presentation/project_list/sidebar_dialog_frame.h"

#include "core/theme/spacing.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"

#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

SidebarDialog makeSidebarDialog(QWidget* context, const SidebarDialogSpec& spec) {
  SidebarDialog built;
  auto* content = new QWidget;
  built.column = new QVBoxLayout(content);
  built.column->setContentsMargins(Insets::none);
  built.column->setSpacing(Spacing::lg);
  QList<QWidget*> actions;
  if (!spec.cancelLabel.isEmpty()) {
    built.cancel = new QPushButton(core::widgets::escapeMnemonics(spec.cancelLabel));
    built.cancel->setObjectName(spec.name + QStringLiteral("_cancel"));
    built.cancel->setProperty("variant", QStringLiteral("text"));
    // QDialog would otherwise let Return in a text field press this button.
    built.cancel->setAutoDefault(false);
    actions.append(built.cancel);
  }
  if (!spec.confirmLabel.isEmpty()) {
    // Escaped, so an ampersand in a label is shown and not taken for a shortcut mark.
    built.confirm = new QPushButton(core::widgets::escapeMnemonics(spec.confirmLabel));
    built.confirm->setObjectName(spec.name + QStringLiteral("_confirm"));
    built.confirm->setProperty("variant", spec.danger ? QStringLiteral("danger") : QStringLiteral("filled"));
    built.confirm->setAutoDefault(false);
    actions.append(built.confirm);
  }
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(spec.icon, spec.title, spec.danger);
  options.content = content;
  options.actions = actions;
  options.barrierDismissible = spec.barrierDismissible;
  options.semanticLabel = spec.title;
  built.dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  built.dialog->setObjectName(spec.name);
  built.dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(built.dialog, context);
  if (built.cancel) {
    QObject::connect(built.cancel, &QPushButton::clicked, built.dialog, [d = built.dialog] { d->reject(); });
  }
  return built;
}

}  // namespace features::agent
