#include "core/feedback/local_failure_text.h"

#include "core/i18n/i18n_providers.h"

#include <QDir>

namespace core::feedback {

using core::file::LocalFailureCause;

QString localFailureText(const std::optional<core::i18n::I18nService>& table, LocalFailureCause cause,
                         const QString& path) {
  const auto text = [&](const char* key, const char* fallback) {
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback),
                          {{QStringLiteral("path"), QDir::toNativeSeparators(path)}});
  };
  switch (cause) {
    case LocalFailureCause::folderNotWritable:
      return text("common.local_failure.folder_not_writable", "无法写入文件夹：{path}");
    case LocalFailureCause::diskFull:
      return text("common.local_failure.disk_full", "磁盘空间已满，无法写入：{path}");
    case LocalFailureCause::nameTooLong:
      return text("common.local_failure.name_too_long", "文件名过长：{path}");
    case LocalFailureCause::fileNotReadable:
      return text("common.local_failure.file_not_readable", "无法读取文件：{path}");
    case LocalFailureCause::fileNotFound:
      return text("common.local_failure.file_not_found", "文件不存在：{path}");
    case LocalFailureCause::tooLarge:
      return text("common.local_failure.too_large", "文件过大：{path}");
    case LocalFailureCause::notAnExpectedFile:
      return text("common.local_failure.not_expected_file", "文件格式不正确：{path}");
    case LocalFailureCause::readFailed:
      return text("common.local_failure.read_failed", "读取文件失败：{path}");
    case LocalFailureCause::writeFailed:
      break;
  }
  return text("common.local_failure.write_failed", "写入文件失败：{path}");
}

QString localFailureText(const std::optional<core::i18n::I18nService>& table, const core::file::LocalFileError& error) {
  return localFailureText(table, error.cause(), error.path());
}

std::optional<QString> localFailureText(const std::optional<core::i18n::I18nService>& table,
                                        const std::exception_ptr& error) {
  const auto failure = core::file::localFailureOf(error);
  if (!failure) {
    return std::nullopt;
  }
  return localFailureText(table, *failure);
}

}  // namespace core::feedback
