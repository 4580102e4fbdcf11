// Registers one test with an empty body on the PeerListTest fixture.
TEST_F(PeerListTest, AWatchThatEndsAtOnceEndsAfterItsRow) {}
