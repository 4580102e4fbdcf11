// The pager itself walks the tokens.
template <class Fetch, class Take>
QCoro::Task<void> walkPages(PageCursor cursor, Fetch fetch, Take take) {
  for (;;) {
    auto page = co_await fetch(QString(cursor.token()));
    if (!cursor.advance(take(page).nextPageToken)) co_return;
  }
}
