/*
 * Declares the note service's call descriptors. NOTE_METHOD builds name and path together:
 * ListNotes gives kListNotes with "/acme.notes.NoteService/ListNotes".
 */
#pragma once

#define NOTE_METHOD(Name, Req, Resp) \
  inline constexpr UnaryMethod<Req, Resp> k##Name{"/acme.notes.NoteService/" #Name};
NOTE_METHOD(ListNotes, ListNotesRequest, ListNotesResponse)
NOTE_METHOD(GetNote, GetNoteRequest, GetNoteResponse)
#undef NOTE_METHOD

// "/acme.notes.NoteService/FindNotes" is not called: a comment names it.
inline constexpr ServerStreamMethod<WatchNotesRequest, NoteEvent> kWatchNotes{"/acme.notes.NoteService/WatchNotes"};
