// Registers a single test whose body is empty.
TEST(NotesUnbuilt, IsNeverRun) {}
