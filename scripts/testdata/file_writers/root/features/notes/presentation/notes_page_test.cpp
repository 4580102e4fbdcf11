// Leaves an empty file at path, since WriteOnly alone truncates.
void fixture(const QString& path) {
  QFile file(path);
  file.open(QIODevice::WriteOnly);
}
