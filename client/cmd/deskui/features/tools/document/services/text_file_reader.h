#pragma once

// Reads a text file whole as UTF-8, off the Qt thread; a file that cannot be read, is too large
// or is not valid UTF-8 raises with what says which.

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace features::document_tools {

class TextFileNotUtf8Error final : public std::runtime_error {
 public:
  explicit TextFileNotUtf8Error(const QString& path);
  [[nodiscard]] const QString& path() const { return path_; }

 private:
  QString path_;
};

// Larger texts are refused before they are read (the pages hold a text whole in memory).
inline constexpr qint64 kMaxTextFileBytes = 64LL * 1024 * 1024;

// Raises core::file::LocalFileError (missing, unreadable, too large) or TextFileNotUtf8Error.
QCoro::Task<QString> readUtf8TextFile(QString path);
// The same, blocking.
[[nodiscard]] QString readUtf8TextFileNow(const QString& path);

}  // namespace features::document_tools
