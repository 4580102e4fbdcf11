/*
 * Replaces a file through QSaveFile: path changes only once commit succeeds.
 */
#include <QSaveFile>

bool replace(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() && file.commit();
}
