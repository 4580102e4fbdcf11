/*
 * Shows a row of pick buttons with a cancel button and, below it, one chip per pending attachment.
 * Everything visible is made in rebuild, which runs when the attachments or the folder option
 * change, when the texts change and when a resize alters the chip limit. User actions leave
 * through the callbacks, posted to the event loop, because their answer may be a rebuild that
 * deletes the clicked button. The panel does not change its own list: it waits for setAttachments.
 */
#include "features/llm/presentation/composer/chat_attachment_panel.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/llm/presentation/settings/capability_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace features::llm {
namespace parts = settings_parts;

// A negative width means not known yet and gives 220. Otherwise a chip may take 72% of the width,
// held within 120 to 260: 320 gives 230, 100 gives 120 and 400 gives 260.
int attachmentChipMaxWidth(int availableWidth) {
  if (availableWidth < 0) return 220;
  return std::clamp(static_cast<int>(availableWidth * 0.72), 120, 260);
}

ChatAttachmentPanel::ChatAttachmentPanel(ChatAttachmentPanelCallbacks callbacks, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("llm_chat_attachment_panel"));
  core::theme::setVariant(this, "surface", "panel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 8, 10, 8);
  column->setSpacing(8);
  // Button and chip texts are set only while building, so new texts need a full rebuild.
  core::i18n::followTexts(this, [this](const auto&) { rebuild(); });
}

void ChatAttachmentPanel::setAttachments(const QList<PendingChatAttachment>& attachments, bool showFolderButton) {
  // built_ lets the first call through even when its arguments equal the initial state, such as an
  // empty list.
  if (built_ && attachments == attachments_ && showFolderButton == showFolderButton_) return;
  attachments_ = attachments;
  showFolderButton_ = showFolderButton;
  rebuild();
}

void ChatAttachmentPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Most resize steps on a wide panel cost nothing: going from 400 to 500 keeps the limit at 260,
  // while 300 to 320 moves it from 216 to 230 and rebuilds.
  if (attachmentChipMaxWidth(width()) != attachmentChipMaxWidth(builtWidth_)) rebuild();
}

void ChatAttachmentPanel::rebuild() {
  built_ = true;
  builtWidth_ = width();
  // The cast relies on the constructor's column layout, which is emptied here and never replaced.
  auto* column = static_cast<QVBoxLayout*>(layout());
  parts::clearLayout(column);
  const auto text = [this](const char* key, const char* fallback) {
    return core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(6);
  const auto addButton = [&](const char* key, const char* fallback, const char* icon, const char* name,
                             const std::function<void()>& onPressed) {
    auto* button = parts::button(this, "text", QString::fromLatin1(icon));
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text(key, fallback));
    button->setAccessibleName(button->text());
    connect(button, &QPushButton::clicked, this, [this, onPressed] {
      // The owner may rebuild the panel in answer: not inside the button's own signal.
      core::async::post(this, [onPressed] {
        if (onPressed) onPressed();
      });
    });
    buttons->addWidget(button);
  };
  addButton("chat.input.file_short", "文件", "insert_drive_file", "llm_chat_attach_files", callbacks_.onPickFiles);
  addButton("chat.input.image_short", "图片", "image", "llm_chat_attach_images", callbacks_.onPickImages);
  if (showFolderButton_) {
    addButton("chat.input.folder", "文件夹", "folder", "llm_chat_attach_folder", callbacks_.onPickFolder);
  }
  buttons->addStretch(1);
  auto* close = parts::iconButton(this, QStringLiteral("close"), QStringLiteral("llm_chat_attachment_cancel"));
  close->setToolTip(text("chat.input.attachment_cancel", "取消附件"));
  close->setAccessibleName(close->toolTip());
  connect(close, &QToolButton::clicked, this, [this] {
    core::async::post(this, [this] {
      if (callbacks_.onCancel) callbacks_.onCancel();
    });
  });
  buttons->addWidget(close);
  column->addLayout(buttons);

  // Without attachments the panel is just the button row.
  if (attachments_.isEmpty()) return;
  auto* chipsHost = new QWidget(this);
  auto* chips = new core::widgets::WrapLayout(chipsHost, 6, 6);
  chips->setContentsMargins(0, 0, 0, 0);
  // A width of zero is passed as unknown, which gives 220 instead of the lower bound of 120.
  const int maxWidth = attachmentChipMaxWidth(width() > 0 ? width() : -1);
  for (int i = 0; i < attachments_.size(); ++i) {
    const auto& attachment = attachments_.at(i);
    auto* chip = new QFrame(chipsHost);
    chip->setObjectName(QStringLiteral("llm_chat_attachment_chip_%1").arg(i));
    core::theme::setVariant(chip, "surface", "card");
    chip->setMaximumWidth(maxWidth);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(4);
    // A directory gets the folder icon even if it is also flagged as an image.
    const QString icon = attachment.isDirectory ? QStringLiteral("folder")
                         : attachment.isImage   ? QStringLiteral("image")
                                                : QStringLiteral("insert_drive_file");
    row->addWidget(parts::iconLabel(chip, icon, 16, parts::IconTone::primary));
    auto* name = parts::textLabel(chip, core::theme::TextRole::labelMedium);
    name->setWordWrap(false);
    // The name gets 60 pixels less than the chip, which also holds the icon and the remove button:
    // 160 of 220.
    name->setText(name->fontMetrics().elidedText(attachment.name, Qt::ElideRight, maxWidth - 60));
    core::widgets::setPlainToolTip(name, attachment.name);
    row->addWidget(name, 1);
    auto* remove = parts::iconButton(chip, QStringLiteral("close"), QStringLiteral("llm_chat_attachment_remove_%1").arg(i));
    remove->setIconSize(QSize(14, 14));
    // The file name is added so that a screen reader can tell the remove buttons apart.
    remove->setAccessibleName(text("chat.input.attachment_remove", "移除附件") + QStringLiteral(" ") + attachment.name);
    core::widgets::setPlainToolTip(remove, remove->accessibleName());
    // The index is the position at build time. A changed list rebuilds the chips and so numbers
    // them afresh.
    connect(remove, &QToolButton::clicked, this, [this, i] {
      core::async::post(this, [this, i] {
        if (callbacks_.onRemove) callbacks_.onRemove(i);
      });
    });
    row->addWidget(remove);
    chips->addWidget(chip);
  }
  column->addWidget(chipsHost);
}

}  // namespace features::llm
