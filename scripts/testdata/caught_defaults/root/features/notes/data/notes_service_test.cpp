// Tests are not read.
bool probe() {
  try {
    return check();
  } catch (...) {
    return false;
  }
}
