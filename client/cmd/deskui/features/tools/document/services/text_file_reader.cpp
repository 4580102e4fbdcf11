#include "features/tools/document/services/text_file_reader.h"

#include "core/async/worker.h"
#include "core/file/local_failure.h"
#include "core/file/outside_file.h"

#include <QStringDecoder>

namespace features::document_tools {

TextFileNotUtf8Error::TextFileNotUtf8Error(const QString& path)
    : std::runtime_error((QStringLiteral("文件不是有效的 UTF-8 文本: ") + path).toStdString()), path_(path) {}

QString readUtf8TextFileNow(const QString& path) {
  // Through the one opener: missing, a folder, a pipe or a device (whose read could wait for ever),
  // a file past the limit or one that changed while it was read is refused with its cause.
  const QByteArray bytes = core::file::readOutsideFile(path, kMaxTextFileBytes);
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
