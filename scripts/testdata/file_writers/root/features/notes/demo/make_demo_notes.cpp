// Creates demo.md; NewOnly makes a second run return 1.
int main() {
  QFile file("demo.md");
  return file.open(QIODevice::NewOnly) ? 0 : 1;
}
