#pragma once

// Asks which parts of the conversation go into a diagnostic report; the caller writes it.

#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/services/diagnostic_export.h"

#include <QCoro/QCoroTask>

#include <optional>

class QCheckBox;
class QPushButton;

namespace features::agent {

class DiagnosticExportDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  explicit DiagnosticExportDialog(QWidget* parent);

  // Modal; a click outside does not close it. None when cancelled.
  static QCoro::Task<std::optional<DiagnosticExportOptions>> show(QWidget* context);

  [[nodiscard]] DiagnosticExportOptions options() const;
  [[nodiscard]] QCheckBox* visibleMessages() const { return visible_; }
  [[nodiscard]] QCheckBox* executionState() const { return execution_; }
  [[nodiscard]] QCheckBox* internalTrace() const { return trace_; }
  [[nodiscard]] QPushButton* confirmButton() const { return confirm_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }

 private:
  struct Parts;
  DiagnosticExportDialog(QWidget* parent, Parts parts);
  void refresh();

  QCheckBox* visible_;
  QCheckBox* execution_;
  QCheckBox* trace_;
  QPushButton* confirm_;
  QPushButton* cancel_;
};

}  // namespace features::agent
