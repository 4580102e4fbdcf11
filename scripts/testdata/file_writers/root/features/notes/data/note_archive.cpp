// Moves, copies, picture saves and opens of the notes: the marked lines write a file by name.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

void archive(const QString& from, const QString& to, Renamer& renamer) {
  QFile::rename(from, to);  // expect: renameOrCopy
  QFile::copy(from, to + ".bak");  // expect: renameOrCopy
  QFile note(from);
  note.rename(to);  // expect: renameOrCopy
  std::rename(from.toUtf8(), to.toUtf8());  // expect: renameOrCopy
  ::rename("a", "b");  // expect: renameOrCopy
  std::filesystem::rename("a", "b");  // expect: renameOrCopy
  fs::rename("a", "b");  // expect: renameOrCopy
  renamer.rename(to);
  speakers->rename(from);
}

void picture(const QImage& image, const QString& path, QWidget* widget) {
  image.save(path, "PNG");  // expect: pictureSave
  QPixmap shot = widget->grab();
  shot.save(path);  // expect: pictureSave
  widget->grab().save(path);  // expect: pictureSave
  QByteArray bytes;
  QBuffer buffer(&bytes);
  image.save(&buffer, "PNG");
  image.save(buffer);
  painter.save();
  settings.save(path);
}

void open(const QString& path, QIODevice::OpenMode mode, Endpoint* endpoint) {
  QFile file(path);
  file.open(mode);  // expect: openModeUnknown
  QFile(path).open(QIODevice::WriteOnly);  // expect: openForWriting
  QFile(path).open(QIODevice::ReadOnly);
  QFile(path).open(mode);  // expect: openModeUnknown
  endpoint->open(std::move(callbacks));
  store.open(path);
  dialog.open();
}
