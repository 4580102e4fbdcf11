#pragma once

// Failures of the local image services that carry a fixed text of their own (an unsupported
// padding format, a broken file layout, a missing input). Editing services turn every caught
// failure into a result; the analysis services raise these.

#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/file/picture_memory.h"
#include "core/i18n/i18n_service.h"

#include <QSize>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

class QWidget;

namespace features::image_tools {

enum class ImageToolErrorKind { invalidArgument, unsupported, format, state, fileSystem };

class ImageToolError : public std::runtime_error {
 public:
  ImageToolError(ImageToolErrorKind kind, const QString& message, QString path = {});
  // A text with a key of the translation table: the pages show the key's text, `fallback` without one.
  ImageToolError(ImageToolErrorKind kind, QString key, const QString& fallback, core::i18n::I18nArgs args,
                 QString path = {});

  [[nodiscard]] ImageToolErrorKind kind() const { return kind_; }
  // The fixed text (for file-system errors it names the path after ": " already when given).
  [[nodiscard]] const QString& message() const { return message_; }
  [[nodiscard]] const QString& path() const { return path_; }
  // The text in the table's language (the message without a key or a table).
  [[nodiscard]] QString text(const std::optional<core::i18n::I18nService>& table) const;

 protected:
  // The failure this one tells of, whose text fills its "{cause}" in the same language.
  void setCause(std::exception_ptr cause);

 private:
  ImageToolErrorKind kind_;
  QString message_;
  QString path_;
  QString key_;
  QString fallback_;
  core::i18n::I18nArgs args_;
  std::exception_ptr cause_;
};

// An argument outside what the operation knows: its name and the value given.
class ImageToolArgumentError final : public ImageToolError {
 public:
  ImageToolArgumentError(QString argument, QString value, const QString& message);

  [[nodiscard]] const QString& argument() const { return argument_; }
  [[nodiscard]] const QString& value() const { return value_; }

 private:
  QString argument_;
  QString value_;
};

// The file holds no picture the tools read, or its picture data is damaged or cut short.
class ImageUnreadableError : public ImageToolError {
 public:
  explicit ImageUnreadableError(const QString& path);

 protected:
  ImageUnreadableError(const QString& path, QString key, const QString& fallback);
  ImageUnreadableError(const QString& path, QString key, const QString& fallback, core::i18n::I18nArgs args);
};

// The file ends before its picture does (a copy or download cut short): what a decoder would
// show of it is partly made up.
class ImageIncompleteError final : public ImageUnreadableError {
 public:
  explicit ImageIncompleteError(const QString& path);
};

// A whole picture of a format the tool does not take (a TIFF where JPEG, PNG, GIF, BMP and WebP are
// read): "不支持的格式：TIFF", not damage.
class ImageFormatNotTakenError final : public ImageUnreadableError {
 public:
  ImageFormatNotTakenError(const QString& path, const QByteArray& format);
};

// One of a run's several pictures (a frame of an animation, a layer of an overlay) did not decode
// whole: the run stops, naming which and why ("第 3 帧无法读取：…"), rather than leave it out and
// call the rest a success.
class ImagePartUnreadableError final : public ImageUnreadableError {
 public:
  // key's text takes {index} and {cause}.
  ImagePartUnreadableError(const QString& path, QString key, const QString& fallback, int index, std::exception_ptr cause);
  [[nodiscard]] int index() const { return index_; }
  [[nodiscard]] const std::exception_ptr& cause() const { return partCause_; }

 private:
  int index_;
  std::exception_ptr partCause_;
};

// The reader process ended before it finished the picture (it died, or was ended past its budget):
// nothing is known against the file, which is neither damaged nor too large.
class ImageReadInterruptedError final : public ImageToolError {
 public:
  explicit ImageReadInterruptedError(const QString& path);
};

// The picture's header claims more pixels than the tools decode, or its decode would hold more
// memory than the bound every tool keeps to (its format's library needs it whole: a progressive
// JPEG's coefficients, a lossless WebP's buffer); nothing was decoded.
class ImageTooLargeError final : public ImageToolError {
 public:
  ImageTooLargeError(const QString& path, QSize size, qint64 limit);
  ImageTooLargeError(const QString& path, QSize size, const core::file::PictureMemoryNeed& memory);
  [[nodiscard]] QSize size() const { return size_; }
  // Refused for the memory its decode would hold (none refused: over the pixel cap).
  [[nodiscard]] const core::file::PictureMemoryNeed& memory() const { return memory_; }
  // The same refusal naming the file (a decode that refused it knew no path).
  [[nodiscard]] ImageTooLargeError naming(const QString& path) const;

 private:
  QSize size_;
  qint64 limit_ = 0;
  core::file::PictureMemoryNeed memory_;
};

// "输入文件不存在: " + path, with its key.
[[nodiscard]] ImageToolError inputMissingError(const QString& path);
// "图片文件不存在: " + path, what the analysis services raise, with its key.
[[nodiscard]] ImageToolError imageFileMissingError(const QString& path);

// The text to show for a caught failure, in the table's language: a local file failure's plain
// cause, the text of an image tool failure or of the output writer ("输出文件不能为空",
// "无法生成不覆盖已有文件的输出路径"), otherwise the public message with its diagnostic id. Never a
// library's own text, which may hold a path.
[[nodiscard]] QString imageToolErrorMessage(const std::optional<core::i18n::I18nService>& table,
                                            const std::exception_ptr& error);
// Without a table: the fallbacks.
[[nodiscard]] QString imageToolErrorMessage(const std::exception_ptr& error);
// With the table of the widget's scope.
[[nodiscard]] QString imageToolErrorMessage(const QWidget* context, const std::exception_ptr& error);

// Local for what the image tools refuse or cannot read or write on this machine (a missing input,
// a picture too large, a folder that cannot be written); a service for anything else.
[[nodiscard]] core::feedback::AppFeedbackFailureOrigin imageToolFailureOrigin(const std::exception_ptr& error);
// What a page's text of a service's failure names: imageToolErrorMessage reads every failure the
// origin above calls a service's as its public text, which names its id and guidance.
inline constexpr auto kImageToolServiceForm = core::feedback::AppFeedbackMessageForm::explainsItself;
// A failed result's: its caught failure's origin, else local (the tool's own refusal).
template <class Result>
[[nodiscard]] core::feedback::AppFeedbackFailureOrigin imageToolResultOrigin(const Result& result) {
  return result.error ? imageToolFailureOrigin(result.error) : core::feedback::AppFeedbackFailureOrigin::local;
}

// What a page shows for a failed result: the failure's text in the page's language when the
// result kept it, else its message, else the fallback.
template <class Result>
[[nodiscard]] QString imageToolResultError(const QWidget* context, const Result& result, const QString& fallback = {}) {
  if (result.error) {
    return imageToolErrorMessage(context, result.error);
  }
  return result.errorMessage.value_or(fallback);
}

// A failure as a page posts it, told in the page's text: a service's explains itself; one on this
// machine carries the next step its cause calls for (free space for a full disk, another folder for
// one that cannot be written, a smaller picture for one too large), not a general "try again".
[[nodiscard]] core::feedback::CaughtFailure imageToolFailure(const std::exception_ptr& error, QString text);
// A failed result's (the tool's own refusal when it kept no failure).
template <class Result>
[[nodiscard]] core::feedback::CaughtFailure imageToolResultFailure(const Result& result, QString text) {
  return result.error ? imageToolFailure(result.error, std::move(text))
                      : core::feedback::localRefusal(std::move(text), core::feedback::LocalNextStep::retry);
}

// A failed result of the service's record type, from a caught failure.
template <class Result>
[[nodiscard]] Result imageToolFailedResult(const std::exception_ptr& error) {
  Result result;
  result.errorMessage = imageToolErrorMessage(error);
  result.error = error;
  return result;
}
template <class Result, class Error>
[[nodiscard]] Result imageToolFailedResult(const Error& error) {
  return imageToolFailedResult<Result>(std::make_exception_ptr(error));
}

}  // namespace features::image_tools
