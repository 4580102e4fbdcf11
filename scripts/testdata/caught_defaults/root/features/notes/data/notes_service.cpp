// A gateway: the catches of the functions named silent… are the ones the checker finds.
QCoro::Task<bool> NotesService::silentExists(QString id) {
  try {
    co_return co_await client_.exists(id);
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<std::optional<Note>> NotesService::silentFind(QString id) {
  try {
    co_return co_await client_.find(id);
  } catch (const std::exception& e) {
  }
  co_return std::nullopt;
}

void NotesService::silentClose() {
  try {
    stream_.cancel();
  } catch (...) {
  }
}

QCoro::Task<QList<Note>> NotesService::silentList() {
  try {
    co_return co_await client_.list();
  } catch (...) {
    co_return QList<Note>{};
  }
}

QCoro::Task<QList<Note>> NotesService::cached() {
  try {
    co_return co_await cache_.read();
  } catch (...) {
    // A cache is a hint only: the list is read again on the next turn.
    co_return {};
  }
}

QCoro::Task<bool> NotesService::save(Note note) {
  try {
    co_await client_.save(note);
  } catch (...) {
    co_return false;  // not stored: every caller reports a false save
  }
  co_return true;
}

QCoro::Task<Note> NotesService::load(QString id) {
  try {
    co_return co_await client_.find(id);
  } catch (...) {
    log.e("load failed");
    throw;
  }
}

bool NotesService::isGone(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NotFound&) {
    return true;
  } catch (...) {
    return false;
  }
}

QCoro::Task<void> NotesService::refresh() {
  bool ok = true;
  try {
    co_await client_.refresh();
  } catch (...) {
    ok = false;
  }
  if (!ok) showFailure();
  const char* text = "catch (...) { return false; }";
}
