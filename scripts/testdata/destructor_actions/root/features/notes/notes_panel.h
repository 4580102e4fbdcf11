/*
 * Widgets whose destructors differ in what they do. NotesRow calls out through a callback while
 * being destroyed and is marked; NotesCounter only resets its own field and is not.
 */
#pragma once

#include <QWidget>

#include <functional>

class NotesPanel : public QWidget {
  Q_OBJECT

 public:
  explicit NotesPanel(std::function<void(QString)> onSave, QWidget* parent = nullptr);
  ~NotesPanel() override;
  void save();

 signals:
  void closed(bool saved);
  void textChanged(const QString& text);

 private:
  std::function<void(QString)> onSave_;
  core::async::Then<int> then_;
  QString text_;
};

class NotesRow final : public QWidget {
 public:
  ~NotesRow() override { if (onRemoved_) onRemoved_(); }  // expect: acts
  std::function<void()> onRemoved_;
};

class NotesCounter final {
 public:
  ~NotesCounter() { count_ = 0; }
  int count_ = 0;
};
