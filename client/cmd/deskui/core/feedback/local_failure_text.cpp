/*
 * Maps a failure cause to a translated sentence, a suggested next step and a local or service
 * origin. The overload taking an exception pointer narrows it to a local failure, the next takes
 * cause and path from that, and the last looks up the table row and fills in the path. Nothing is
 * kept between calls, so the functions can be called in any order.
 */
#include "core/feedback/local_failure_text.h"

#include "core/file/safe_output_file.h"
#include "core/i18n/i18n_providers.h"

#include <QDir>

#include <iterator>

namespace core::feedback {

using core::file::LocalFailureCause;

namespace {

// One row of the text table: the translation key, and the text used when no translation is
// available. Both texts must hold the {path} placeholder, or the user isn't told which file is
// meant.
struct CauseText final {
  LocalFailureCause cause;
  const char* key;
  const char* fallback;
};

// The last row doubles as the answer for a cause without a row, so writeFailed must stay at the
// end and new rows go above it.
constexpr CauseText kCauseTexts[] = {
    {LocalFailureCause::folderNotWritable, "common.local_failure.folder_not_writable", "无法写入文件夹：{path}"},
    {LocalFailureCause::folderNotReadable, "common.local_failure.folder_not_readable", "无法读取文件夹：{path}"},
    {LocalFailureCause::diskFull, "common.local_failure.disk_full", "磁盘空间已满，无法写入：{path}"},
    {LocalFailureCause::nameTooLong, "common.local_failure.name_too_long", "文件名过长：{path}"},
    {LocalFailureCause::fileNotReadable, "common.local_failure.file_not_readable", "无法读取文件：{path}"},
    {LocalFailureCause::fileNotFound, "common.local_failure.file_not_found", "文件不存在：{path}"},
    {LocalFailureCause::tooLarge, "common.local_failure.too_large", "文件过大：{path}"},
    {LocalFailureCause::notAnExpectedFile, "common.local_failure.not_expected_file", "文件格式不正确：{path}"},
    {LocalFailureCause::notARegularFile, "common.local_failure.not_regular_file",
     "不是普通文件（文件夹、管道、设备或套接字），无法读取：{path}"},
    {LocalFailureCause::pictureIncomplete, "common.local_failure.picture_incomplete",
     "图片数据不完整，文件被截断或没有完整保存：{path}"},
    {LocalFailureCause::brokenLink, "common.local_failure.broken_link", "链接无法打开，它指向自身或已不存在的位置：{path}"},
    {LocalFailureCause::changedDuringRead, "common.local_failure.changed_during_read", "文件在读取时被改动：{path}"},
    {LocalFailureCause::readFailed, "common.local_failure.read_failed", "读取文件失败：{path}"},
    {LocalFailureCause::readInterrupted, "common.local_failure.read_interrupted", "读取中断，文件没有读完：{path}"},
    {LocalFailureCause::readersBusy, "common.local_failure.readers_busy", "读取进程一直繁忙，文件没有读取，请稍后重试：{path}"},
    {LocalFailureCause::writeFailed, "common.local_failure.write_failed", "写入文件失败：{path}"},
};

const CauseText& causeText(LocalFailureCause cause) {
  for (const auto& entry : kCauseTexts) {
    if (entry.cause == cause) return entry;
  }
  // Reached when no row matches. The text is then the general write failure, so a new cause needs
  // its own row to be described correctly.
  return kCauseTexts[std::size(kCauseTexts) - 1];
}

}  // namespace

QString localFailureText(const std::optional<core::i18n::I18nService>& table, LocalFailureCause cause,
                         const QString& path) {
  const auto& entry = causeText(cause);
  // The key is plain ASCII, while the fallback holds Chinese text and has to be decoded as UTF-8.
  // With diskFull, "/d" and no table the result is "磁盘空间已满，无法写入：/d".
  return core::i18n::tr(table, QString::fromLatin1(entry.key), QString::fromUtf8(entry.fallback),
                        {{QStringLiteral("path"), QDir::toNativeSeparators(path)}});
}

QString localFailureText(const std::optional<core::i18n::I18nService>& table, const core::file::LocalFileError& error) {
  return localFailureText(table, error.cause(), error.path());
}

std::optional<QString> localFailureText(const std::optional<core::i18n::I18nService>& table,
                                        const std::exception_ptr& error) {
  const auto failure = core::file::localFailureOf(error);
  // An empty result tells the caller that the exception is of another kind and needs a text from
  // elsewhere.
  if (!failure) {
    return std::nullopt;
  }
  return localFailureText(table, *failure);
}

// Has no default label, so a compiler that checks enum switches can point out a new cause that was
// not given a step here.
LocalNextStep localNextStepFor(LocalFailureCause cause) {
  switch (cause) {
    case LocalFailureCause::folderNotWritable:
    case LocalFailureCause::writeFailed:
      return LocalNextStep::chooseWritableFolder;
    case LocalFailureCause::folderNotReadable:
      return LocalNextStep::chooseReadableFolder;
    case LocalFailureCause::diskFull:
      return LocalNextStep::freeSpace;
    case LocalFailureCause::nameTooLong:
      return LocalNextStep::shortenName;
    case LocalFailureCause::fileNotReadable:
    case LocalFailureCause::fileNotFound:
    case LocalFailureCause::tooLarge:
    case LocalFailureCause::notAnExpectedFile:
    case LocalFailureCause::notARegularFile:
    case LocalFailureCause::pictureIncomplete:
    case LocalFailureCause::brokenLink:
    // A plain read failure leads to another file, unlike an interrupted read below, which is worth
    // repeating on the same file.
    case LocalFailureCause::readFailed:
      return LocalNextStep::chooseAnotherFile;
    case LocalFailureCause::readInterrupted:
    case LocalFailureCause::readersBusy:
    case LocalFailureCause::changedDuringRead:
      // Read again: once whatever writes it is done, or by a fresh reader.
      return LocalNextStep::retry;
  }
  // Covers a value that matches no label, so the function returns a step for it too.
  return LocalNextStep::retry;
}

AppFeedbackFailureOrigin failureOrigin(const std::exception_ptr& error) {
  // Rethrowing a null exception pointer is undefined behaviour, so it has to be answered before
  // the try block.
  if (!error) {
    return AppFeedbackFailureOrigin::service;
  }
  try {
    // An exception_ptr does not expose its type. Throwing it again lets the catch clauses sort it,
    // and nothing escapes because the last clause takes whatever is left.
    std::rethrow_exception(error);
  } catch (const core::file::LocalFileError&) {
    return AppFeedbackFailureOrigin::local;
  } catch (const core::file::OutputPathArgumentError&) {
    return AppFeedbackFailureOrigin::local;
  } catch (const core::file::OutputPathExhaustedError&) {
    return AppFeedbackFailureOrigin::local;
  } catch (...) {
    return AppFeedbackFailureOrigin::service;
  }
}

}  // namespace core::feedback
