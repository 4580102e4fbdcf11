/*
 * Session-scoped providers expose the gateway's notes as a refreshable list, a count and a live
 * stream. The count calls listNotes itself instead of reading the notifier's list.
 */
#include "features/notes/domain/notes_list.h"

namespace features::notes {

namespace {

QCoro::Task<QStringList> readNotes(NotesGateway* gateway) { co_return co_await gateway->listNotes(); }

}  // namespace

QCoro::Task<QStringList> NotesListNotifier::build() { return readNotes(ref().read(notesGatewayProvider)); }

QCoro::Task<void> NotesListNotifier::refresh() {
  // Taken before the await because the notifier may be gone once the list arrives; the check below
  // then drops the result. If the read throws, setState is not reached and the earlier state
  // stays.
  auto alive = token();
  auto notes = co_await readNotes(ref().read(notesGatewayProvider));
  if (alive.isAlive()) setState(core::state::AsyncValue<QStringList>::data(notes));
}

const core::state::AsyncNotifierProvider<NotesListNotifier> notesListProvider(
    {.name = "notesListProvider", .sessionScoped = true});

const core::state::Family<core::state::FutureProvider<int>, QString> noteCountProvider(
    [](core::state::Ref& ref, const QString&) -> QCoro::Task<int> {
      co_return (co_await ref.read(notesGatewayProvider)->listNotes()).size();
    },
    {.name = "noteCountProvider", .autoDispose = true, .sessionScoped = true});

// The notes as they change.
const core::state::StreamProvider<QStringList> notesFeedProvider(
    [](core::state::Ref& ref) { return ref.read(notesGatewayProvider)->watchNotes(); },
    {.name = "notesFeedProvider", .sessionScoped = true});

}  // namespace features::notes
