// The list the page shows: one read of the first page.
QCoro::Task<void> NotesList::load() {
  rows_ = co_await client_->firstPage();
}
