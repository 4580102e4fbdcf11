#pragma once

// A new meeting: its title (required) and an optional description. The created meeting is
// selected; a failure keeps the dialog open for another try.

#include "core/widgets/responsive_dialog.h"

#include <QCoro/QCoroTask>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace core::widgets {
class BusyButton;
}

namespace features::meeting {

class MeetingCreateDialog final : public core::widgets::ResponsiveDialog {
 public:
  explicit MeetingCreateDialog(QWidget* context);

  QCoro::Task<void> create();
  [[nodiscard]] QLineEdit* titleField() const { return title_; }
  [[nodiscard]] QPlainTextEdit* descriptionField() const { return description_; }

 private:
  QLineEdit* title_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* cancel_ = nullptr;
  core::widgets::BusyButton* submit_ = nullptr;
  bool creating_ = false;
};

}  // namespace features::meeting
