#pragma once

// The files the agent's runs produced in the current chat: the toolbar's button that shows or
// hides them with their count, and the panel (beside the conversation, or a strip below it) with
// one card per file and its open, folder, reveal and copy-path actions.

#include "core/state/consumer.h"
#include "features/agent/domain/models/stream_event.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class FileTile;

// Opens one file: previewable text in the app, anything else with its default application; a
// program or launcher only after the user agreed.
QCoro::Task<> openSessionFile(QWidget* context, ArtifactInfo artifact);

class ChatProjectFilesButton final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ChatProjectFilesButton(bool compact, QWidget* parent = nullptr);
  void setCompact(bool compact);
  [[nodiscard]] QToolButton* button() const { return button_; }
  [[nodiscard]] int fileCount() const { return count_; }

 protected:
  void updateView() override;

 private:
  bool compact_;
  int count_ = 0;
  QToolButton* button_;
  QLabel* badge_;
};

class ChatProjectFilesPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ChatProjectFilesPanel(bool compact, std::function<void()> close, QWidget* parent = nullptr);
  ~ChatProjectFilesPanel() override;
  [[nodiscard]] int shownFiles() const { return shown_; }

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool compact_;
  std::function<void()> close_;
  QLabel* count_ = nullptr;
  QBoxLayout* list_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<FileTile>> tiles_;
  QList<ArtifactInfo> files_;
  int shown_ = 0;
};

}  // namespace features::agent
