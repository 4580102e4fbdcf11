/*
 * Serves the notes gateway over gRPC. Listing and watching pass a whole method path, while
 * deleting and renaming go through call(), which joins the path from a prefix and drops the
 * answer.
 */
#include "features/notes/data/notes_grpc_service.h"

namespace features::notes {

namespace {
constexpr auto kListNotes = "/acme.notes.NotesService/ListNotes";
constexpr auto kWatchNotes = "/acme.notes.NotesService/WatchNotes";
// The other methods' paths are joined to it at run time.
constexpr char kPrefix[] = "/acme.notes.NotesService/";
}  // namespace

template <class Req>
QCoro::Task<void> NotesGrpcService::call(const char* method, Req request) {
  // The prefix ends in a slash, so "DeleteNotes" gives "/acme.notes.NotesService/DeleteNotes". The
  // string lives in the coroutine frame, which keeps the c_str() pointer valid until the awaited
  // call is done.
  const std::string path = std::string(kPrefix) + method;
  co_await unary(path.c_str(), std::move(request));
}

QCoro::Task<QStringList> NotesGrpcService::listNotes() { co_return titlesOf(co_await unary(kListNotes, ListNotesRequest{})); }

QCoro::Task<void> NotesGrpcService::deleteNotes(QStringList noteIds) { co_await call("DeleteNotes", deleteRequest(noteIds)); }

QCoro::Task<void> NotesGrpcService::renameNote(QString noteId, QString title) {
  co_await call("RenameNote", renameRequest(noteId, title));
}

Stream<QStringList> NotesGrpcService::watchNotes() { return serverStream(kWatchNotes, WatchNotesRequest{}); }

}  // namespace features::notes
