/*
 * Reads a whole file and decodes it strictly as UTF-8, either blocking or on a worker, and throws
 * instead of returning partial or repaired text.
 */
#include "features/document_tools/services/text_file_reader.h"

#include "core/async/worker.h"
#include "core/file/file_error.h"

#include <QFile>
#include <QStringDecoder>

namespace features::document_tools {

TextFileNotUtf8Error::TextFileNotUtf8Error(const QString& path)
    : std::runtime_error((QStringLiteral("文件不是有效的 UTF-8 文本: ") + path).toStdString()) {}

QString readUtf8TextFileNow(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw core::file::FileError(QStringLiteral("无法读取文件 %1: %2").arg(path, file.errorString()));
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got before a failure, so only error() reveals a cut-off read.
  if (file.error() != QFileDevice::NoError) {
    throw core::file::FileError(QStringLiteral("无法读取文件 %1: %2").arg(path, file.errorString()));
  }
  // Stateless makes a character cut off at the end of the file an error instead of keeping it for
  // a next chunk.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(bytes);
  // Valid only after the conversion to QString above, which does the decoding.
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
