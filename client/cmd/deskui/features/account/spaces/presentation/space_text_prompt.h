#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace features::space_management {

struct TextPrompt {
  QString title;
  QString label;
  QString initial;
  QString supporting;
  QString confirmLabel;
  // Whether an empty (trimmed) text may be confirmed; otherwise the prompt stays open.
  bool allowEmpty = false;
  // Whether Enter in the field confirms.
  bool enterConfirms = true;
};

// A modal one-field prompt (at most 100 characters); the trimmed text, or none when cancelled.
QCoro::Task<std::optional<QString>> promptText(QWidget* context, TextPrompt prompt);

}  // namespace features::space_management
