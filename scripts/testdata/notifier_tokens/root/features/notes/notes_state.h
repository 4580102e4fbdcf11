#pragma once

// A notifier that goes once no page watches it, and one of the root that never goes.
class NotesNotifier final : public core::state::AsyncNotifier<QStringList> {
 public:
  QCoro::Task<QStringList> build() override;
  QCoro::Task<void> reload();
  QCoro::Task<void> add(QString note);
  QCoro::Task<void> remove(QString note);
  QCoro::Task<bool> clear();
  // Inline: awaits before its token.
  QCoro::Task<void> touch() {  // expect: before token
    co_await gateway()->touch();
    auto alive = token();
  }
  // Inline, and takes its token first.
  QCoro::Task<void> pin(QString note) {
    auto alive = token();
    co_await gateway()->pin(note);
  }
};

class ArchiveNotifier final : public core::state::Notifier<int> {
 public:
  int build() override { return 0; }
  QCoro::Task<void> sweep();
};

extern const core::state::AsyncNotifierProvider<NotesNotifier> notesProvider;
extern const core::state::NotifierProvider<ArchiveNotifier> archiveProvider;
