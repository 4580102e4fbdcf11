#pragma once

// Reads a text file whole as UTF-8, off the Qt thread; a file that cannot be read or is not valid
// UTF-8 raises with a message that says which.

#include <QCoro/QCoroTask>
#include <QString>

#include <stdexcept>

namespace features::document_tools {

class TextFileNotUtf8Error final : public std::runtime_error {
 public:
  explicit TextFileNotUtf8Error(const QString& path);
};

// Raises core::file::FileError (unreadable) or TextFileNotUtf8Error.
QCoro::Task<QString> readUtf8TextFile(QString path);
// The same, blocking.
[[nodiscard]] QString readUtf8TextFileNow(const QString& path);

}  // namespace features::document_tools
