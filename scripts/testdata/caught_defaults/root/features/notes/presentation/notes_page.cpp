// A page is not a provider or a gateway: its catches are not read.
void NotesPage::open() {
  try {
    show();
  } catch (...) {
    return;
  }
}
