/*
 * Declares the notifier that loads the note list in build and reloads it on refresh, with the
 * session's providers for the list, a count and the live feed.
 */
#pragma once

#include "core/state/state.h"
#include "features/notes/domain/notes_gateway.h"

namespace features::notes {

class NotesListNotifier final : public core::state::AsyncNotifier<QStringList> {
 public:
  QCoro::Task<QStringList> build() override;
  QCoro::Task<void> refresh();
};

extern const core::state::AsyncNotifierProvider<NotesListNotifier> notesListProvider;
extern const core::state::Family<core::state::FutureProvider<int>, QString> noteCountProvider;
extern const core::state::StreamProvider<QStringList> notesFeedProvider;

}  // namespace features::notes
