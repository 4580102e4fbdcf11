#include "features/notes/data/notes_grpc_service.h"

namespace features::notes {

namespace {
constexpr auto kListNotes = "/acme.notes.NotesService/ListNotes";
}  // namespace

QCoro::Task<QStringList> NotesGrpcService::listNotes() { co_return titlesOf(co_await unary(kListNotes, ListNotesRequest{})); }

}  // namespace features::notes
