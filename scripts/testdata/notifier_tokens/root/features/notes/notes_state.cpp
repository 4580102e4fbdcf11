#include "features/notes/notes_state.h"

QCoro::Task<QStringList> NotesNotifier::build() { co_return co_await gateway()->list(); }

QCoro::Task<void> NotesNotifier::reload() {
  auto alive = token();
  const auto list = co_await gateway()->list();
  if (alive.isAlive()) setState(AsyncValue<QStringList>::data(list));
}

QCoro::Task<void> NotesNotifier::add(QString note) {  // expect: before token
  co_await gateway()->add(note);
  co_await reload();
}

QCoro::Task<void> NotesNotifier::remove(QString note) {  // expect: before token
  // The Ref's token tells, but does not keep the notifier.
  auto told = ref().token();
  co_await gateway()->remove(note);
}

QCoro::Task<bool> NotesNotifier::clear() {
  // An await of a lambda inside suspends the lambda, not this method; it does not await itself.
  auto later = [](Gateway* g) -> QCoro::Task<void> { co_await g->clear(); };
  (void)later(gateway());
  co_return true;
}

// The root's notifier never goes: no token needed.
QCoro::Task<void> ArchiveNotifier::sweep() { co_await gateway()->sweep(); }

const core::state::AsyncNotifierProvider<NotesNotifier> notesProvider({.name = "notesProvider", .autoDispose = true});
const core::state::NotifierProvider<ArchiveNotifier> archiveProvider({.name = "archiveProvider"});
