#pragma once

// One row for typing new lines in quick succession: each submitted text becomes a new line after
// the chapter's last one. Enter submits (on an empty text it closes), Escape closes.

#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>

class QLineEdit;

namespace features::voice_production {

class RoleAutocomplete;

class QuickInsertBar final : public QFrame {
  Q_OBJECT

 public:
  QuickInsertBar(QString projectId, QString chapterId, QList<DialogueLine> lines, std::function<void()> onInserted,
                 std::function<void()> onClose, QWidget* parent = nullptr);

  // The page's rebuild with the chapter's lines as they are now.
  void setLines(QList<DialogueLine> lines);
  QCoro::Task<void> submit(QString text);
  RoleAutocomplete* role = nullptr;
  QLineEdit* text = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyDefaultRole();

  QString projectId_;
  QString chapterId_;
  QList<DialogueLine> lines_;
  std::function<void()> onInserted_;
  std::function<void()> onClose_;
  bool inserting_ = false;
};

}  // namespace features::voice_production
