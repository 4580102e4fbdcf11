/*
 * Builds the failures the image tools throw and turns a caught exception into what the user is
 * told: a text, an origin and a next step. An error carries a translation key, a fallback and
 * arguments, so its text can be chosen when it is shown and not when it is thrown. Callers pass a
 * std::exception_ptr, which is rethrown here and sorted by catch clauses. The error type therefore
 * decides both wording and advice, and a derived type must be caught before its base.
 */
#include "features/tools/image/services/image_tool_errors.h"

#include "core/feedback/local_failure_text.h"
#include "core/file/local_failure.h"
#include "core/file/safe_output_file.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/state/container.h"

#include <QFileInfo>

namespace features::image_tools {

namespace {

// Gives messages the short name. A path ending in a slash has no file name, and then the whole
// path is used so that the placeholder is not left blank.
QString errorFileNameOf(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  return name.isEmpty() ? path : name;
}

}  // namespace

// Without a key the message is final: text() returns it whatever table is given.
ImageToolError::ImageToolError(ImageToolErrorKind kind, const QString& message, QString path)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message), path_(std::move(path)) {}

// Fills the fallback at once, so what() and message_ are readable without a table. Both fillings
// need args intact; members are initialized in the order the class declares them, so message_ has
// to come before args_, which takes args over.
ImageToolError::ImageToolError(ImageToolErrorKind kind, QString key, const QString& fallback, core::i18n::I18nArgs args,
                               QString path)
    : std::runtime_error(core::i18n::fillPlaceholders(fallback, args).toStdString()),
      kind_(kind),
      message_(core::i18n::fillPlaceholders(fallback, args)),
      path_(std::move(path)),
      key_(std::move(key)),
      fallback_(fallback),
      args_(std::move(args)) {}

// Looks up the key in the table. With a cause set, the cause's text is made anew from the same
// table, so both parts of the sentence come out in one language.
QString ImageToolError::text(const std::optional<core::i18n::I18nService>& table) const {
  if (key_.isEmpty()) {
    return message_;
  }
  if (!cause_) {
    return core::i18n::tr(table, key_, fallback_, args_);
  }
  // Works on a copy, as the method is const and may be called again with another table.
  core::i18n::I18nArgs args = args_;
  // Goes back through the common function, which calls text() again if the cause is itself a tool
  // error; nested causes are thus resolved from the inside out.
  const QString cause = imageToolErrorMessage(table, cause_);
  bool placed = false;
  for (auto& [name, value] : args) {
    if (name == QLatin1String("cause")) {
      value = cause;
      placed = true;
    }
  }
  if (!placed) args.emplace_back(QStringLiteral("cause"), cause);
  return core::i18n::tr(table, key_, fallback_, args);
}

void ImageToolError::setCause(std::exception_ptr cause) { cause_ = std::move(cause); }

namespace {

QString causeFallbackOf(const std::exception_ptr& cause) { return imageToolErrorMessage(std::nullopt, cause); }

}  // namespace

// The cause is first written into the arguments as fallback text, which serves what(); text()
// later replaces it. The pointer is moved in the body, after its other uses, because moving it
// earlier would leave them a null cause.
ImagePartUnreadableError::ImagePartUnreadableError(const QString& path, QString key, const QString& fallback, int index,
                                                   std::exception_ptr cause)
    : ImageUnreadableError(path, std::move(key), fallback,
                           {{QStringLiteral("index"), index}, {QStringLiteral("cause"), causeFallbackOf(cause)}}),
      index_(index),
      partCause_(cause) {
  setCause(std::move(cause));
}

ImageToolArgumentError::ImageToolArgumentError(QString argument, QString value, const QString& message)
    : ImageToolError(ImageToolErrorKind::invalidArgument, message), argument_(std::move(argument)),
      value_(std::move(value)) {}

ImageUnreadableError::ImageUnreadableError(const QString& path)
    : ImageUnreadableError(path, QStringLiteral("image_tools.common.image_unreadable"),
                           QString::fromUtf8("无法读取图片：文件已损坏或不是图片（{file}）")) {}

ImageUnreadableError::ImageUnreadableError(const QString& path, QString key, const QString& fallback)
    : ImageToolError(ImageToolErrorKind::format, std::move(key), fallback, {{QStringLiteral("file"), errorFileNameOf(path)}},
                     path) {}

// Takes the arguments as given and adds no file name; a fallback containing {file} needs that
// argument from the caller.
ImageUnreadableError::ImageUnreadableError(const QString& path, QString key, const QString& fallback,
                                           core::i18n::I18nArgs args)
    : ImageToolError(ImageToolErrorKind::format, std::move(key), fallback, std::move(args), path) {}

// The format is shown in capitals: "webp" becomes "WEBP".
ImageFormatNotTakenError::ImageFormatNotTakenError(const QString& path, const QByteArray& format)
    : ImageUnreadableError(path, QStringLiteral("image_tools.common.unsupported_format"), QString::fromUtf8("不支持的格式：{formats}"),
                           {{QStringLiteral("formats"), QString::fromLatin1(format).toUpper()}}) {}

ImageIncompleteError::ImageIncompleteError(const QString& path)
    : ImageUnreadableError(path, QStringLiteral("image_tools.common.image_incomplete"),
                           QString::fromUtf8("图片数据不完整：文件被截断或没有完整保存（{file}）")) {}

// Built directly on ImageToolError, not on ImageUnreadableError, so imageToolFailure does not
// advise choosing another file for it.
ImageReadInterruptedError::ImageReadInterruptedError(const QString& path)
    : ImageToolError(ImageToolErrorKind::state, QStringLiteral("image_tools.common.image_read_interrupted"),
                     QString::fromUtf8("无法读取图片：读取中断（{file}）"), {{QStringLiteral("file"), errorFileNameOf(path)}},
                     path) {}

// Refusal by pixel count. The limit is shown in whole millions, rounded down: 50,000,000 gives 50.
// memory_ keeps its default, by which naming() tells the two kinds of refusal apart.
ImageTooLargeError::ImageTooLargeError(const QString& path, QSize size, qint64 limit)
    : ImageToolError(ImageToolErrorKind::unsupported, QStringLiteral("image_tools.common.image_too_large"),
                     QString::fromUtf8("图片过大（{width}×{height}），最多支持 {limit} 百万像素（{file}）"),
                     {{QStringLiteral("width"), size.width()},
                      {QStringLiteral("height"), size.height()},
                      {QStringLiteral("limit"), limit / 1000000},
                      {QStringLiteral("file"), errorFileNameOf(path)}},
                     path),
      size_(size),
      limit_(limit) {}

namespace {

// Rounds up to whole units of 1,048,576 bytes: 1 byte gives 1, and 1,048,577 bytes give 2.
qint64 megabytesOf(qint64 bytes) { return (bytes + (qint64(1) << 20) - 1) >> 20; }

}  // namespace

// Refusal by decoding memory. The need is rounded up and the bound down, so a need one byte above
// 512 MB reads as 513 against 512 and not as two equal numbers.
ImageTooLargeError::ImageTooLargeError(const QString& path, QSize size, const core::file::PictureMemoryNeed& memory)
    : ImageToolError(ImageToolErrorKind::unsupported, QStringLiteral("image_tools.common.image_needs_memory"),
                     QString::fromUtf8("图片过大（{width}×{height}）：解码需要约 {needed} MB 内存，超过 {limit} MB 的上限（{file}）"),
                     {{QStringLiteral("width"), size.width()},
                      {QStringLiteral("height"), size.height()},
                      {QStringLiteral("needed"), megabytesOf(memory.needed)},
                      {QStringLiteral("limit"), memory.bound >> 20},
                      {QStringLiteral("file"), errorFileNameOf(path)}},
                     path),
      size_(size),
      memory_(memory) {}

// Makes the same refusal for another path, with the message filled again. A cause set on this
// error is not carried over.
ImageTooLargeError ImageTooLargeError::naming(const QString& path) const {
  return memory_.refused() ? ImageTooLargeError(path, size_, memory_) : ImageTooLargeError(path, size_, limit_);
}

ImageToolError inputMissingError(const QString& path) {
  return ImageToolError(ImageToolErrorKind::fileSystem, QStringLiteral("image_tools.common.input_missing"),
                        QString::fromUtf8("输入文件不存在: {path}"), {{QStringLiteral("path"), path}}, path);
}

ImageToolError imageFileMissingError(const QString& path) {
  return ImageToolError(ImageToolErrorKind::fileSystem, QStringLiteral("image_tools.common.image_missing"),
                        QString::fromUtf8("图片文件不存在: {path}"), {{QStringLiteral("path"), path}}, path);
}

// Tries the table for known errors. Unknown ones, and a null pointer, end at the public message
// below.
QString imageToolErrorMessage(const std::optional<core::i18n::I18nService>& table, const std::exception_ptr& error) {
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const core::file::LocalFileError& e) {
      return core::feedback::localFailureText(table, e);
    } catch (const ImageToolError& e) {
      return e.text(table);
    } catch (const core::file::OutputPathArgumentError& e) {
      // The exception's own UTF-8 text serves as the fallback for the key.
      return core::i18n::tr(table, QStringLiteral("image_tools.common.output_path_empty"), QString::fromUtf8(e.what()));
    } catch (const core::file::OutputPathExhaustedError& e) {
      return core::i18n::tr(table, QStringLiteral("image_tools.common.output_names_exhausted"),
                            QString::fromUtf8(e.what()));
    } catch (...) {
    }
  }
  return core::services::publicErrorMessage(error);
}

QString imageToolErrorMessage(const std::exception_ptr& error) { return imageToolErrorMessage(std::nullopt, error); }

// Tool errors count as local; others are judged by the feedback module. A null pointer is answered
// first, since rethrowing it is undefined.
core::feedback::AppFeedbackFailureOrigin imageToolFailureOrigin(const std::exception_ptr& error) {
  if (!error) {
    return core::feedback::AppFeedbackFailureOrigin::service;
  }
  try {
    std::rethrow_exception(error);
  } catch (const ImageToolError&) {
    return core::feedback::AppFeedbackFailureOrigin::local;
  } catch (...) {
    return core::feedback::failureOrigin(error);
  }
}

// Pairs the text with advice. Failures that are not local leave at once; for the rest a local file
// failure is asked for first, then the error type, and retry stays when neither decides.
core::feedback::CaughtFailure imageToolFailure(const std::exception_ptr& error, QString text) {
  using core::feedback::LocalNextStep;
  if (imageToolFailureOrigin(error) != core::feedback::AppFeedbackFailureOrigin::local) {
    return core::feedback::publicFailureTold(error, std::move(text));
  }
  LocalNextStep step = LocalNextStep::retry;
  if (const auto local = core::file::localFailureOf(error)) {
    step = local->cause() == core::file::LocalFailureCause::tooLarge ? LocalNextStep::smallerPicture
                                                                     : core::feedback::localNextStepFor(local->cause());
  } else {
    try {
      std::rethrow_exception(error);
    } catch (const ImageTooLargeError&) {
      step = LocalNextStep::smallerPicture;
    } catch (const ImageUnreadableError&) {
      step = LocalNextStep::chooseAnotherFile;
    } catch (...) {
      // A refusal of the tool's own (an argument, a format it does not write): its text says what to change.
    }
  }
  return core::feedback::localRefusal(std::move(text), step);
}

// Finds the translations through the widget's scope. A null widget, no scope or a throwing read
// all leave the table empty, so reporting one failure does not raise another from the lookup.
QString imageToolErrorMessage(const QWidget* context, const std::exception_ptr& error) {
  std::optional<core::i18n::I18nService> table;
  try {
    if (auto* scope = context != nullptr ? core::state::findScope(context) : nullptr) {
      table = scope->read(core::i18n::effectiveI18nProvider);
    }
  } catch (...) {
    table.reset();  // the fallbacks then
  }
  return imageToolErrorMessage(table, error);
}

}  // namespace features::image_tools
