/*
 * Builds the common frame of a document tool page and turns failures into a text, an origin and a
 * next step. Each update refreshes the text table first and then calls the subclass's render.
 * Failures come in as an exception_ptr or as a PdfProblem, and each kind has its own text and
 * next-step functions. The results go either into a page's own banner, through the functions that
 * append the next step, or to app feedback, through postFailure and postFileFailure. Posting does
 * nothing when the page stands in no scope.
 */
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/picture_cap.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "features/tools/document/services/text_file_reader.h"

#include <QDir>
#include <QFileInfo>

namespace features::document_tools {

DocumentToolPage::DocumentToolPage(const QString& objectPrefix, QWidget* parent) : ConsumerWidget(parent) {
  // A prefix of "merge" names the page "merge_page", while the frame below gets the bare "merge".
  setObjectName(objectPrefix + QStringLiteral("_page"));
  auto* frame = new core::widgets::ToolPageFrame({.name = objectPrefix}, this);
  appBar_ = frame->appBar();
  // The lambda resolves the virtual requestBack when the button is pressed, so a subclass can hold
  // the page open instead of letting backRequested go out at once.
  connect(appBar_, &core::widgets::ToolPageAppBar::backRequested, this, [this] { requestBack(); });
  body_ = frame->body();
}

// Ended at the start of destruction, so a continuation holding a token from alive() can tell that
// the page is going before its members and child widgets are torn down.
DocumentToolPage::~DocumentToolPage() { lifetime_.end(); }

QString DocumentToolPage::t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(table_, QString::fromUtf8(key), fallback, args);
}

QString DocumentToolPage::failureText(const std::exception_ptr& error) const {
  // The general local failures are tried first, then the one exception type handled here by name,
  // and the public message is the last resort.
  if (auto local = core::feedback::localFailureText(table_, error)) {
    return *local;
  }
  try {
    // Rethrowing is how the type behind an exception_ptr is learned. Doing so with a null pointer
    // is undefined behaviour, so error must hold an exception by this point.
    std::rethrow_exception(error);
  } catch (const TextFileNotUtf8Error& e) {
    return t("document_tools.not_utf8_text", QStringLiteral("不是 UTF-8 文本文件：{path}"),
             {{QStringLiteral("path"), QDir::toNativeSeparators(e.path())}});
  } catch (...) {
    return core::services::publicErrorMessage(error);
  }
}

core::feedback::AppFeedbackFailureOrigin DocumentToolPage::failureOrigin(const std::exception_ptr& error) {
  // A null error counts as a service failure. This keeps it away from the rethrow below and leads
  // postFailure to its last branch, the one without a cause.
  if (!error) return core::feedback::AppFeedbackFailureOrigin::service;
  try {
    std::rethrow_exception(error);
  } catch (const TextFileNotUtf8Error&) {
    return core::feedback::AppFeedbackFailureOrigin::local;
  } catch (...) {
    return core::feedback::failureOrigin(error);
  }
}

core::feedback::LocalNextStep DocumentToolPage::localNextStep(const std::exception_ptr& error) {
  // A recognised local failure carries a cause that picks the step. What is left is told apart by
  // type, and a null error skips the rethrow and ends at retry.
  if (const auto local = core::file::localFailureOf(error)) return core::feedback::localNextStepFor(local->cause());
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TextFileNotUtf8Error&) {
    return core::feedback::LocalNextStep::chooseAnotherFile;
  } catch (...) {
    // The writer's own refusals have no step of their own.
  }
  return core::feedback::LocalNextStep::retry;
}

void DocumentToolPage::postFailure(const QString& message, const std::exception_ptr& cause,
                                   core::feedback::AppFeedbackDataState otherwise) const {
  auto* fb = feedback();
  if (fb == nullptr) return;
  // The branch decides what is said about the data: a local cause reports it unchanged and adds a
  // next step, and an exception from elsewhere passes only the message. `otherwise` is used only
  // when there is no cause at all.
  if (failureOrigin(cause) == core::feedback::AppFeedbackFailureOrigin::local) {
    fb->localError(message, std::nullopt, std::nullopt, core::feedback::AppFeedbackDataState::unchanged, localNextStep(cause));
  } else if (cause) {
    fb->error(core::feedback::AppFeedbackMessageForm::explainsItself, message);
  } else {
    fb->error(message, std::nullopt, std::nullopt, std::nullopt, otherwise);
  }
}

namespace {

// The PDF reader's own words for why it gave up on the file.
QString pdfReaderRefusalText(const std::optional<core::i18n::I18nService>& table, const PdfProblem& problem) {
  // Each case returns its own words; unavailable, or a value without a case, drops to the text
  // after the switch. The outer sentence then takes that cause: timedOut for /x/a.pdf reads "a.pdf
  // 无法读取：读取超时" in the fallback texts.
  const auto cause = [&]() -> QString {
    switch (problem.readerRefusal) {
      case PdfReaderRefusal::tooBig:
        return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.reader_memory"), QStringLiteral("超出读取进程的内存上限"));
      case PdfReaderRefusal::timedOut:
        return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.reader_timeout"), QStringLiteral("读取超时"));
      case PdfReaderRefusal::busy:
        return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.reader_busy"),
                              QStringLiteral("读取进程一直繁忙，请稍后重试"));
      case PdfReaderRefusal::broke:
        return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.reader_broke"), QStringLiteral("读取进程的回答无效"));
      case PdfReaderRefusal::unavailable:
        break;
    }
    return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.reader_unavailable"), QStringLiteral("无法启动读取进程"));
  };
  return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.reader_refused"), QStringLiteral("{file} 无法读取：{cause}"),
                        {{QStringLiteral("file"), QFileInfo(problem.path).fileName()}, {QStringLiteral("cause"), cause()}});
}

}  // namespace

QString pdfProblemText(const std::optional<core::i18n::I18nService>& table, const PdfProblem& problem) {
  const core::i18n::I18nArgs file{{QStringLiteral("file"), QFileInfo(problem.path).fileName()}};
  switch (problem.kind) {
    case PdfProblem::Kind::local:
      // A too-large problem has two wordings. With a valid pictureSize the text gives the
      // dimensions and the limit in megapixels; without one it is the general text for the cause.
      if (problem.cause == core::file::LocalFailureCause::tooLarge && problem.pictureSize.isValid()) {
        return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.picture_too_large"),
                              QStringLiteral("图片过大（{width}×{height}），最多支持 {limit} 百万像素：{file}"),
                              {{QStringLiteral("width"), QString::number(problem.pictureSize.width())},
                               {QStringLiteral("height"), QString::number(problem.pictureSize.height())},
                               {QStringLiteral("limit"), QString::number(core::file::kMaxPicturePixels / 1'000'000)},
                               {QStringLiteral("file"), QFileInfo(problem.path).fileName()}});
      }
      return core::feedback::localFailureText(table, problem.cause, problem.path);
    case PdfProblem::Kind::encrypted:
      return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.encrypted"),
                            QStringLiteral("{file} 已加密，请先解密后再处理"), file);
    case PdfProblem::Kind::noPages:
      return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.no_pages"), QStringLiteral("{file} 没有页面"), file);
    case PdfProblem::Kind::readerRefused:
      return pdfReaderRefusalText(table, problem);
    // Shares the text after the switch with any kind value that has no case, so the function
    // always has an answer.
    case PdfProblem::Kind::damaged:
      break;
  }
  return core::i18n::tr(table, QStringLiteral("document_tools.pdf_problem.damaged"),
                        QStringLiteral("{file} 已损坏或不是有效的 PDF 文件"), file);
}

QString DocumentToolPage::problemText(const PdfProblem& problem) const { return pdfProblemText(table_, problem); }

QString DocumentToolPage::unreadablePagesNotice(const QString& fileName, const QList<qint64>& pages) const {
  // The first few numbers, as the reader's language lists them.
  constexpr qsizetype kNamed = 10;
  QStringList numbers;
  // At most ten numbers are listed: for pages 1 to 12 the text shows 1 to 10 and an ellipsis, and
  // for exactly ten pages no ellipsis. The count argument below still carries the full 12.
  for (qsizetype i = 0; i < std::min(pages.size(), kNamed); ++i) numbers.append(QString::number(pages.at(i)));
  QString list = numbers.join(t("document_tools.page_list_separator", QStringLiteral("、")));
  if (pages.size() > kNamed) list += QStringLiteral("…");
  return t("document_tools.pdf_file_lost_pages", QStringLiteral("{file}：第 {pages} 页无法读取"),
           {{QStringLiteral("file"), fileName}, {QStringLiteral("pages"), list}, {QStringLiteral("count"), pages.size()}});
}

QString DocumentToolPage::pdfFailureText(const PdfResult& result) const {
  // A structured problem wins over the plain error string, and a result with neither gives an
  // empty text.
  return result.problem ? problemText(*result.problem) : result.error.value_or(QString());
}

core::feedback::LocalNextStep DocumentToolPage::localNextStep(const PdfProblem& problem) {
  using core::feedback::LocalNextStep;
  switch (problem.kind) {
    case PdfProblem::Kind::local:
      // The same test as in pdfProblemText. The two must stay alike, so that the message giving a
      // picture's dimensions is paired with the advice to use a smaller picture.
      if (problem.cause == core::file::LocalFailureCause::tooLarge && problem.pictureSize.isValid()) {
        return LocalNextStep::smallerPicture;
      }
      return core::feedback::localNextStepFor(problem.cause);
    case PdfProblem::Kind::encrypted:
    case PdfProblem::Kind::damaged:
    case PdfProblem::Kind::noPages:
      return LocalNextStep::chooseAnotherFile;
    case PdfProblem::Kind::readerRefused:
      return LocalNextStep::retry;
  }
  return LocalNextStep::retry;
}

QString DocumentToolPage::withNextStep(const QString& failure, core::feedback::LocalNextStep step) const {
  // Another try is what any failure allows: only a step of the cause's own is worth its line.
  if (step == core::feedback::LocalNextStep::retry) return failure;
  const QString line = core::feedback::localNextStepLine(step, table_);
  // A step without a line of its own leaves the failure as it was, with no trailing line break.
  return line.isEmpty() ? failure : failure + QLatin1Char('\n') + line;
}

QString DocumentToolPage::pdfFailureWithNextStep(const PdfResult& result) const {
  // Without a structured problem there is no cause to derive a step from, so the text stands
  // alone.
  return result.problem ? withNextStep(problemText(*result.problem), localNextStep(*result.problem)) : pdfFailureText(result);
}

QString DocumentToolPage::failureWithNextStep(const std::exception_ptr& error) const {
  const QString text = failureText(error);
  // The step is looked up only for a local origin; a service's public message is returned as it
  // is.
  return failureOrigin(error) == core::feedback::AppFeedbackFailureOrigin::local ? withNextStep(text, localNextStep(error)) : text;
}

QString DocumentToolPage::unusableFilesText(const QStringList& problems) const {
  // The separator is a translated text too. With the fallbacks, problems A and B read "2
  // 个文件无法处理，请先移除：A；B".
  return t("document_tools.unusable_files", QStringLiteral("{count} 个文件无法处理，请先移除：{files}"),
           {{QStringLiteral("count"), QString::number(problems.size())},
            {QStringLiteral("files"), problems.join(t("document_tools.unusable_files_separator", QStringLiteral("；")))}});
}

void DocumentToolPage::postFileFailure(const QString& message, const PdfProblem& problem) const {
  if (auto* fb = feedback()) {
    // The caller words the message; the problem serves only to choose the next step.
    fb->localError(message, std::nullopt, std::nullopt, core::feedback::AppFeedbackDataState::unchanged,
                   localNextStep(problem));
  }
}

core::feedback::AppFeedbackNotifier* DocumentToolPage::feedback() const {
  auto* container = scope();
  // Looked up on each call and not kept, so the answer follows the scope the page stands in at
  // that moment. The caller does not own the pointer.
  return container == nullptr ? nullptr : &container->read(core::feedback::appFeedbackProvider.notifier());
}

std::shared_ptr<DocumentFileDialogs> DocumentToolPage::dialogs() const { return documentFileDialogsFor(this); }

void DocumentToolPage::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  // Parts built before the page had its place may have read the theme of no place: read it again
  // once, now that the page stands where it is shown.
  if (!shownOnce_) {
    // Set before the notification, so a show event raised while it runs does not start another
    // one.
    shownOnce_ = true;
    core::theme::notifyThemeChanged(this);
  }
}

void DocumentToolPage::updateView() {
  // Must come before render, since t() and the failure texts read table_. In the other order the
  // page would draw its texts one update behind.
  table_ = watch(core::i18n::effectiveI18nProvider);
  render();
}

}  // namespace features::document_tools
