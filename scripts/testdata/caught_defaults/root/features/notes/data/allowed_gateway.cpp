// On the fixture's allowed list.
bool AllowedGateway::exists() {
  try {
    return check();
  } catch (...) {
    return false;
  }
}
