#include "features/tools/document/services/text_file_reader.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace features::document_tools {

TextFileNotUtf8Error::TextFileNotUtf8Error(const QString& path)
    : std::runtime_error((QStringLiteral("文件不是有效的 UTF-8 文本: ") + path).toStdString()), path_(path) {}

QString readUtf8TextFileNow(const QString& path) {
  using core::file::FileAccess;
  using core::file::LocalFailureCause;
  using core::file::LocalFileError;
  // Missing, a folder, or a pipe or device, whose read could wait for ever: said, never opened.
  if (auto problem = core::file::localInputProblem(path)) {
    throw *problem;
  }
  const QFileInfo info(path);
  if (info.size() > kMaxTextFileBytes) {
    throw LocalFileError(LocalFailureCause::tooLarge, path, QStringLiteral("too large ") + path);
  }
  QFile file(path);
  errno = 0;
  if (!file.open(QIODevice::ReadOnly)) {
    throw LocalFileError(core::file::localFailureCause(errno, FileAccess::read), path,
                         QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
  }
  errno = 0;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw LocalFileError(core::file::localFailureCause(errno, FileAccess::read), path,
                         QStringLiteral("cannot read ") + path + QStringLiteral(": ") + file.errorString());
  }
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  if (decoder.hasError()) {
    throw TextFileNotUtf8Error(path);
  }
  return text;
}

QCoro::Task<QString> readUtf8TextFile(QString path) {
  auto read = [path] { return readUtf8TextFileNow(path); };
  co_return co_await core::async::runOnWorker(read);
}

}  // namespace features::document_tools
