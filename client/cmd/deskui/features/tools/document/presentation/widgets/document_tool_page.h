#pragma once

// The frame of every document tool page: the tool page frame (the app bar with its back button,
// the body below it), the text table in force, app feedback, the file dialogs and a lifetime for
// continuations.

#include "core/async/lifetime.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/tool_page_frame.h"
#include "features/tools/document/presentation/widgets/document_file_dialogs.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"
#include "features/tools/document/services/pdf_types.h"

#include <exception>
#include <optional>

class QVBoxLayout;

namespace features::document_tools {

// A PDF problem in the table's language (the fallbacks without one): the file and its plain cause.
[[nodiscard]] QString pdfProblemText(const std::optional<core::i18n::I18nService>& table, const PdfProblem& problem);

class DocumentToolPage : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  DocumentToolPage(const QString& objectPrefix, QWidget* parent);
  ~DocumentToolPage() override;

  [[nodiscard]] core::widgets::ToolPageAppBar* appBar() const { return appBar_; }

 signals:
  // The page asks to be closed (its back button).
  void backRequested();

 protected:
  // The body under the app bar.
  [[nodiscard]] QVBoxLayout* body() const { return body_; }
  // A text of the table in force (the fallback outside a scope).
  [[nodiscard]] QString t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args = {}) const;
  // Null outside a scope.
  [[nodiscard]] core::feedback::AppFeedbackNotifier* feedback() const;
  [[nodiscard]] std::shared_ptr<DocumentFileDialogs> dialogs() const;
  [[nodiscard]] core::async::LifetimeToken alive() const { return lifetime_.token(); }

  // A caught failure in the user's language: a local file failure (or a text that is not UTF-8)
  // names its plain cause and file, anything else is its public message.
  [[nodiscard]] QString failureText(const std::exception_ptr& error) const;
  // Local for a cause on this machine: a file, a text that is not UTF-8, the writer's refusals.
  [[nodiscard]] static core::feedback::AppFeedbackFailureOrigin failureOrigin(const std::exception_ptr& error);
  // What the person can do about a local cause: its own step (another folder, free space, another
  // file), or another try.
  [[nodiscard]] static core::feedback::LocalNextStep localNextStep(const std::exception_ptr& error);
  // Posts a failure whose message tells failureText(cause): without a diagnostic id when its cause
  // is on this machine; a service's public text names its id and guidance; without a cause, the
  // id and `otherwise` for what it left.
  void postFailure(const QString& message, const std::exception_ptr& cause,
                   core::feedback::AppFeedbackDataState otherwise = core::feedback::AppFeedbackDataState::completionUnknown) const;
  // What a PDF engine result says went wrong: the file and its plain cause when it names one.
  [[nodiscard]] QString pdfFailureText(const PdfResult& result) const;
  [[nodiscard]] QString problemText(const PdfProblem& problem) const;
  // A PDF just read whose pages are not all readable, those named with it: "a.pdf：第 3 页无法读取".
  [[nodiscard]] QString unreadablePagesNotice(const QString& fileName, const QList<qint64>& pages) const;
  // What the person can do about what a file or the engine's writer met (free space, another
  // folder, another file), or another try.
  [[nodiscard]] static core::feedback::LocalNextStep localNextStep(const PdfProblem& problem);
  // A failure said once, in a page's own result banner rather than a bar: its text and, under it,
  // the next step its cause calls for (none for a cause without a step of its own).
  [[nodiscard]] QString withNextStep(const QString& failure, core::feedback::LocalNextStep step) const;
  [[nodiscard]] QString pdfFailureWithNextStep(const PdfResult& result) const;
  [[nodiscard]] QString failureWithNextStep(const std::exception_ptr& error) const;
  // A run that listed files it cannot take does not start: "{count} 个文件无法处理，请先移除：" and
  // each file's problem.
  [[nodiscard]] QString unusableFilesText(const QStringList& problems) const;
  // A run that failed on a user's file or folder (a locked, damaged or cut file, a folder that takes
  // no file, a full disk): nothing was written and no service was asked, so it carries no
  // diagnostic id, says the data is unchanged and names the next step of the problem's cause.
  void postFileFailure(const QString& message, const PdfProblem& problem) const;

  // The back button: closes unless the page holds something to ask about first.
  virtual void requestBack() { emit backRequested(); }

  // Shows the state: texts, visibility and values. Runs once per turn after a change.
  virtual void render() = 0;
  void updateView() final;
  void showEvent(QShowEvent* event) override;

 private:
  core::widgets::ToolPageAppBar* appBar_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  std::optional<core::i18n::I18nService> table_;
  core::async::Lifetime lifetime_;
  bool shownOnce_ = false;
};

}  // namespace features::document_tools
