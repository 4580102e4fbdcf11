// A test's own loop over pages is not one of the client's lists.
TEST(NotesService, PagesInOrder) {
  QString token;
  while (true) {
    const auto page = co_await fake.list(token);
    if (page.nextPageToken.isEmpty()) break;
    token = page.nextPageToken;
  }
}
