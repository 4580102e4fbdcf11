#pragma once

// The Submit tab of the support page: the form that files an application feedback case. What
// the user typed lives in the page's draft, so it survives switching tabs.

#include "features/support/domain/support_case.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace core::widgets {
class AppTextField;
class BusyButton;
}  // namespace core::widgets

namespace features::support {

class LimitedTextEdit;

struct FeedbackDraft final {
  AppFeedbackCategory category = AppFeedbackCategory::bug;
  QString subject;
  QString content;
  QString email;
  bool diagnosticsAuthorized = false;
  DiagnosticOperationKind operationKind = DiagnosticOperationKind::unspecified;
  QString operationId;
};

class SupportFeedbackForm final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSubjectMaxLength = 160;
  static constexpr int kContentMaxLength = 4000;
  static constexpr int kEmailMaxLength = 254;
  static constexpr int kOperationIdMaxLength = 64;

  // draft outlives the form; onSubmit runs for the submit button; texts are looked up in the
  // scope of texts (the form is built before it is placed).
  SupportFeedbackForm(FeedbackDraft* draft, bool submitting, std::function<void()> onSubmit,
                      const QWidget* texts = nullptr, QWidget* parent = nullptr);

  void setSubmitting(bool submitting);

  [[nodiscard]] QComboBox* categoryField() const { return category_; }
  [[nodiscard]] core::widgets::AppTextField* subjectField() const { return subject_; }
  [[nodiscard]] LimitedTextEdit* contentField() const { return content_; }
  [[nodiscard]] core::widgets::AppTextField* emailField() const { return email_; }
  [[nodiscard]] QCheckBox* diagnosticsField() const { return diagnostics_; }
  [[nodiscard]] QComboBox* operationKindField() const { return operationKind_; }
  [[nodiscard]] core::widgets::AppTextField* operationIdField() const { return operationId_; }
  [[nodiscard]] core::widgets::BusyButton* submitButton() const { return submit_; }

 private:
  void showDraft();

  FeedbackDraft* draft_;
  QComboBox* category_ = nullptr;
  core::widgets::AppTextField* subject_ = nullptr;
  LimitedTextEdit* content_ = nullptr;
  core::widgets::AppTextField* email_ = nullptr;
  QCheckBox* diagnostics_ = nullptr;
  QWidget* operation_ = nullptr;
  QComboBox* operationKind_ = nullptr;
  core::widgets::AppTextField* operationId_ = nullptr;
  core::widgets::BusyButton* submit_ = nullptr;
};

}  // namespace features::support
