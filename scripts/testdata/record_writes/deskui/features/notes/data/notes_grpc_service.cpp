#include "features/notes/data/notes_grpc_service.h"

namespace features::notes {

namespace {
constexpr auto kListNotes = "/acme.notes.NotesService/ListNotes";
constexpr auto kWatchNotes = "/acme.notes.NotesService/WatchNotes";
}  // namespace

QCoro::Task<QStringList> NotesGrpcService::listNotes() { co_return titlesOf(co_await unary(kListNotes, ListNotesRequest{})); }

Stream<QStringList> NotesGrpcService::watchNotes() { return serverStream(kWatchNotes, WatchNotesRequest{}); }

}  // namespace features::notes
