#include "features/notes/notes_panel.h"

#include <QTimer>

NotesPanel::NotesPanel(std::function<void(QString)> onSave, QWidget* parent) : QWidget(parent), onSave_(std::move(onSave)) {}

// A pending text saved through the owner's callback while the owner is being destroyed.
NotesPanel::~NotesPanel() {  // expect: acts
  if (!text_.isEmpty()) save();
}

void NotesPanel::save() {
  if (onSave_) onSave_(text_);
}

class NotesEditor final : public QWidget {
 public:
  ~NotesEditor() override;
  void finish();
  void close();
  std::function<void()> done_;
};

NotesEditor::~NotesEditor() {  // expect: acts
  close();
}

void NotesEditor::close() { finish(); }

void NotesEditor::finish() { std::exchange(done_, nullptr)(); }

class NotesDialog final : public QWidget {
 public:
  ~NotesDialog() override {  // expect: acts
    emit closed(false);
  }
};

class NotesSheet final : public NotesPanel {
 public:
  ~NotesSheet() override {  // expect: acts
    textChanged(QString());
  }
};

// Releasing what the object holds is no act: timers, subscriptions, a later turn's work.
class NotesTile final : public QWidget {
 public:
  ~NotesTile() override {
    timer_.cancel();
    subscription_.cancel();
    QTimer::singleShot(0, [next = onNext_] { next(); });
    onNext_ = nullptr;
  }
  core::async::Timer timer_;
  core::async::Subscription subscription_;
  std::function<void()> onNext_;
};
