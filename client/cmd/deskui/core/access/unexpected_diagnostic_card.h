#pragma once

#include <QFrame>

namespace core::access {

// Shown by the diagnostics page when its health check could not run at all: a title, the
// internal-error diagnostic id and a sentence, all from the text table without fallbacks.
class UnexpectedDiagnosticCard final : public QFrame {
  Q_OBJECT

 public:
  explicit UnexpectedDiagnosticCard(QWidget* parent = nullptr);
};

// A labelled value row of the diagnostics card; `key` names the value for automation.
[[nodiscard]] QWidget* diagnosticRow(const QString& label, const QString& value, const QString& key,
                                     QWidget* parent = nullptr);

}  // namespace core::access
