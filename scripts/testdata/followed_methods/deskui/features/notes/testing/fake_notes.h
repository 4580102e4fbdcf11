#pragma once
// A fake that answers every method, FindNotes included.
inline const char* kFakeFind = "/acme.notes.NoteService/FindNotes";
