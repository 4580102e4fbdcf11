// The shared helpers may take a layout apart.
void emptyIt(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) delete item;
}
