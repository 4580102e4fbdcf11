#pragma once

// The pending attachments as removable chips under the three pick buttons and a close button.
// Stateless: the owner passes its list and callbacks (the composer, and the run guidance dialog).

#include "features/agent/workbench/presentation/composer/chat_attachments.h"

#include <QFrame>
#include <QList>

#include <functional>
#include <memory>

class QPushButton;
class QToolButton;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

struct ChatAttachmentPanelCallbacks final {
  std::function<void()> onPickFiles;
  std::function<void()> onPickImages;
  std::function<void()> onPickFolder;
  std::function<void()> onCancel;
  std::function<void(int)> onRemove;
};

class ChatAttachmentChip;

// 72 % of the width clamped to 120..260; 220 when unbounded (width < 0).
[[nodiscard]] int attachmentChipMaxWidth(int availableWidth);

class ChatAttachmentPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit ChatAttachmentPanel(ChatAttachmentPanelCallbacks callbacks, QWidget* parent = nullptr);
  ~ChatAttachmentPanel() override;

  void setAttachments(const QList<PendingChatAttachment>& attachments, bool showFolderButton);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();

  ChatAttachmentPanelCallbacks callbacks_;
  QList<PendingChatAttachment> attachments_;
  bool showFolderButton_ = false;
  bool built_ = false;
  int builtWidth_ = -1;
  QPushButton* files_ = nullptr;
  QPushButton* images_ = nullptr;
  QPushButton* folder_ = nullptr;
  QToolButton* close_ = nullptr;
  QWidget* chipsHost_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ChatAttachmentChip>> chips_;
};

}  // namespace features::agent
