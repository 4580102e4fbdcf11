// Saves the note the way a QSaveFile would, but never opens one: comments do not count.
#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <fstream>

void save(const QString& path, const QString& text) {
  QSaveFile file(path);  // expect: QSaveFile
  if (!file.open(QIODevice::WriteOnly)) {  // expect: openForWriting
    return;
  }
}

void log(const QString& path) {
  std::ofstream out(path.toStdString());  // expect: ofstream
  QFile appended(path);
  appended.open(QIODevice::WriteOnly |  // expect: openForWriting
                QIODevice::Append);
  QFile read(path);
  read.open(QIODevice::ReadOnly);
  const char* hint = "QSaveFile file(path); file.open(QIODevice::WriteOnly)";
}

QByteArray encode(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  auto* other = new QBuffer;
  other->open(QIODevice::ReadWrite);
  return bytes;
}
