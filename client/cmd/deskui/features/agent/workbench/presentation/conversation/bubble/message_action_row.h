#pragma once

// The action row under a message: for a user turn copy and fork; for an answer its token count,
// copy, regenerate, fork and the two ratings. Made once per kind of row and shown again on every
// update, so a focused button keeps the focus while the answer's status, phase or usage changes.

#include "features/agent/domain/models/chat_message.h"

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace features::agent::conversation {

struct BubbleActions;

class MessageActionRow final : public QWidget {
 public:
  MessageActionRow(bool user, QWidget* parent);

  [[nodiscard]] bool isUserRow() const { return user_; }
  // Texts and colours follow the language and theme at the row's place.
  void present(const ChatMessage& message, const QString& visibleText, const BubbleActions* actions, bool generating);

 private:
  void setIcon(QToolButton* button, const char* icon, const QColor& color);

  bool user_;
  QString id_;
  QString visibleText_;
  int rating_ = 0;
  const BubbleActions* actions_ = nullptr;
  QLabel* tokens_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* regenerate_ = nullptr;
  QToolButton* fork_ = nullptr;
  QToolButton* like_ = nullptr;
  QToolButton* dislike_ = nullptr;
};

}  // namespace features::agent::conversation
