// Registers three tests with empty bodies, one on the NotesWatchTest fixture.
TEST(NotesClient, ARepeatedTokenFailsTheListing) {}

TEST_F(NotesWatchTest, AStreamThatEndsAtOnceEndsAfterItsRow) {}

TEST(NotesUpload, AnErrorEndsTheUploadPlainly) {}
