#pragma once

// The four ready-made dialogs. Each opens at once (window-modal) and reports its result
// once through done: true for confirm, false for cancel, none when the dialog was closed
// any other way (Escape, a click outside where allowed, the window going away). Callers
// treat anything but true as not confirmed.

#include "core/widgets/responsive_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QDialog;
class QLineEdit;

namespace core::widgets {

// An empty label is the common one, looked up in the context's language ("取消", "删除", "确定").
struct AppDialogConfirmOptions {
  QString cancelLabel;
  QString cancelKey;
  QString confirmKey;
};
struct AppDialogDangerOptions {
  QString cancelLabel;
  QString confirmLabel;
  QString confirmKey;
};
struct AppDialogNamedDangerOptions {
  QString cancelLabel;
  QString confirmLabel;
  QString cancelKey;
  QString confirmKey;
};

struct AppDialog final {
  using Done = std::function<void(std::optional<bool>)>;

  using ConfirmOptions = AppDialogConfirmOptions;
  using DangerOptions = AppDialogDangerOptions;
  using NamedDangerOptions = AppDialogNamedDangerOptions;

  static ResponsiveDialog* info(QWidget* context, const QString& title, const QString& message,
                                const QString& closeLabel = {}, std::function<void()> done = {});
  static ResponsiveDialog* confirm(QWidget* context, const QString& title, const QString& message,
                                   const QString& confirmLabel, const ConfirmOptions& options = {}, Done done = {});
  static ResponsiveDialog* confirmDanger(QWidget* context, const QString& title, const QString& message,
                                         const DangerOptions& options = {}, Done done = {});
  // The confirm button is enabled only while the field holds exactly name (and name is
  // not empty): case-sensitive, untrimmed, unnormalised.
  static ResponsiveDialog* confirmNamedDanger(QWidget* context, const QString& title, const QString& message,
                                              const QString& name, const QString& fieldLabel, const QString& fieldKey,
                                              const NamedDangerOptions& options = {}, Done done = {});

  // Awaits the result of a dialog opened by the functions above.
  static QCoro::Task<std::optional<bool>> result(ResponsiveDialog* dialog);
  // The result a finished dialog's code stands for.
  [[nodiscard]] static std::optional<bool> resultOf(int code);

  static constexpr int kConfirmed = 10;
  static constexpr int kCancelled = 11;
};

// The code a dialog finished with; -1 when it went away without finishing (a dialog deleted on
// close right after cannot strand the waiter). Resumes in a later turn of the event loop, never
// inside the dialog's signal, so a dialog destroyed while open is gone (its QPointer null) by then.
QCoro::Task<int> dialogFinished(QDialog* dialog);

}  // namespace core::widgets
