// A fake for other tests: not read.
bool FakeNotesGateway::exists() {
  try {
    return check();
  } catch (...) {
    return false;
  }
}
