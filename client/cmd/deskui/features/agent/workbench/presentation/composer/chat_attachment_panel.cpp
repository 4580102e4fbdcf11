/*
 * Shows the pending attachments as a wrapping row of chips under the buttons that pick more. The
 * owner holds the real list: it passes a copy to setAttachments(), and clicks go back to it as
 * callbacks, so a chip disappears only when the owner sends a shorter list. List changes, text
 * changes and relevant width changes all end in refresh(), which brings the buttons and chips up
 * to date. Clicks are posted to the event loop, so the owner may change the panel in answer.
 */
#include "features/agent/workbench/presentation/composer/chat_attachment_panel.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/settings_page_parts.h"
#include "core/widgets/wrap_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace parts = core::widgets::settings_parts;

// Takes 72 percent of the width, held between 120 and 260: 200 gives 144, 100 gives 120 and 400
// gives 260. A negative width means not yet known and gives 220.
int attachmentChipMaxWidth(int availableWidth) {
  if (availableWidth < 0) return 220;
  return std::clamp(static_cast<int>(availableWidth * 0.72), 120, 260);
}

// One pending attachment: its kind's icon, its name cut to the chip's width and its remove button.
// Made once per attachment; a removal elsewhere only renames the ones after it.
class ChatAttachmentChip final : public QFrame {
 public:
  // Sets up only what stays the same for the chip's life; name, icon kind and index come from
  // present(), which must run before the chip is of use.
  ChatAttachmentChip(QWidget* parent, std::function<void(int)> remove) : QFrame(parent), remove_(std::move(remove)) {
    core::theme::setVariant(this, "surface", "card");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::xxs, Spacing::xxs, Spacing::xxs);
    row->setSpacing(Spacing::xs);
    icon_ = parts::iconLabel(this, QStringLiteral("insert_drive_file"), 16, parts::IconTone::primary);
    row->addWidget(icon_);
    name_ = parts::textLabel(this, core::theme::TextRole::labelMedium);
    name_->setWordWrap(false);
    row->addWidget(name_, 1);
    removeButton_ = parts::iconButton(this, QStringLiteral("close"), QString());
    removeButton_->setIconSize(QSize(14, 14));
    // The index is copied at the click, so the posted call reports the position the chip had then,
    // even if present() has since moved it.
    connect(removeButton_, &QToolButton::clicked, this, [this] {
      // The owner may change the list in answer: not inside the button's own signal.
      core::async::post(this, [this, index = index_] { remove_(index); });
    });
    row->addWidget(removeButton_);
  }

  // Called for new and kept chips alike. The index is part of the object names, so when the first
  // of three is removed, the chip that was llm_chat_attachment_chip_1 becomes
  // llm_chat_attachment_chip_0.
  void present(const PendingChatAttachment& attachment, int index, int maxWidth, const QString& removeText) {
    index_ = index;
    setObjectName(QStringLiteral("llm_chat_attachment_chip_%1").arg(index));
    setMaximumWidth(maxWidth);
    // The directory flag is tested first and wins if both flags are set.
    parts::setIcon(icon_,
                   attachment.isDirectory ? QStringLiteral("folder")
                   : attachment.isImage   ? QStringLiteral("image")
                                          : QStringLiteral("insert_drive_file"),
                   16, parts::IconTone::primary);
    // Leaves 60 pixels of the chip to what stands beside the text. As maxWidth runs from 120 to
    // 260, the name gets 60 to 200 pixels; the tooltip carries it uncut.
    name_->setText(name_->fontMetrics().elidedText(attachment.name, Qt::ElideRight, maxWidth - 60));
    core::widgets::setPlainToolTip(name_, attachment.name);
    removeButton_->setObjectName(QStringLiteral("llm_chat_attachment_remove_%1").arg(index));
    // Includes the attachment's name, so that the remove buttons can be told apart without seeing
    // the chips.
    removeButton_->setAccessibleName(removeText + QStringLiteral(" ") + attachment.name);
    core::widgets::setPlainToolTip(removeButton_, removeButton_->accessibleName());
  }

 private:
  std::function<void(int)> remove_;
  int index_ = 0;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QToolButton* removeButton_ = nullptr;
};

ChatAttachmentPanel::ChatAttachmentPanel(ChatAttachmentPanelCallbacks callbacks, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)) {
  setObjectName(QStringLiteral("llm_chat_attachment_panel"));
  core::theme::setVariant(this, "surface", "panel");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  column->setSpacing(Spacing::md);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::sm);
  // Each button holds its own copy of the callback, and the posted call carries another, so
  // neither reads callbacks_ later. Labels are left to refresh(), which knows the language.
  const auto addButton = [&](const char* icon, const char* name, const std::function<void()>& onPressed) {
    auto* button = parts::button(this, "text", QString::fromLatin1(icon));
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QPushButton::clicked, this, [this, onPressed] {
      // The owner may change the panel in answer: not inside the button's own signal.
      core::async::post(this, [onPressed] {
        if (onPressed) onPressed();
      });
    });
    buttons->addWidget(button);
    return button;
  };
  files_ = addButton("insert_drive_file", "llm_chat_attach_files", callbacks_.onPickFiles);
  images_ = addButton("image", "llm_chat_attach_images", callbacks_.onPickImages);
  folder_ = addButton("folder", "llm_chat_attach_folder", callbacks_.onPickFolder);
  // Stays hidden until setAttachments() asks for the folder button.
  folder_->hide();
  buttons->addStretch(1);
  close_ = parts::iconButton(this, QStringLiteral("close"), QStringLiteral("llm_chat_attachment_cancel"));
  connect(close_, &QToolButton::clicked, this, [this] {
    core::async::post(this, [this] {
      if (callbacks_.onCancel) callbacks_.onCancel();
    });
  });
  buttons->addWidget(close_);
  column->addLayout(buttons);
  chipsHost_ = new QWidget(this);
  auto* chips = new core::widgets::WrapLayout(chipsHost_, 6, 6);
  chips->setContentsMargins(Insets::none);
  chips_ = std::make_unique<core::widgets::KeyedRowList<ChatAttachmentChip>>(chips);
  column->addWidget(chipsHost_);
  chipsHost_->hide();
  // Comes last because refresh() uses the buttons, the chip list and its host, which must all
  // exist by then.
  core::i18n::followTexts(this, [this](const auto&) { refresh(); });
}

// Defined here, where ChatAttachmentChip is a complete type, as destroying chips_ may need it.
ChatAttachmentPanel::~ChatAttachmentPanel() = default;

void ChatAttachmentPanel::setAttachments(const QList<PendingChatAttachment>& attachments, bool showFolderButton) {
  // An unchanged list costs nothing, but before the first refresh even an empty list has to go
  // through.
  if (built_ && attachments == attachments_ && showFolderButton == showFolderButton_) return;
  attachments_ = attachments;
  showFolderButton_ = showFolderButton;
  refresh();
}

void ChatAttachmentPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Compares the chip widths and not the panel widths: going from 400 to 500 gives 260 both times
  // and rebuilds nothing, while 200 to 300 moves from 144 to 216 and cuts the names afresh.
  if (attachmentChipMaxWidth(width()) != attachmentChipMaxWidth(builtWidth_)) refresh();
}

void ChatAttachmentPanel::refresh() {
  built_ = true;
  builtWidth_ = width();
  const auto text = [this](const char* key, const char* fallback) {
    return core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  const auto name = [](QPushButton* button, const QString& label) {
    button->setText(core::widgets::escapeMnemonics(label));
    button->setAccessibleName(label);
  };
  name(files_, text("chat.input.file_short", "文件"));
  name(images_, text("chat.input.image_short", "图片"));
  name(folder_, text("chat.input.folder", "文件夹"));
  folder_->setVisible(showFolderButton_);
  close_->setToolTip(text("chat.input.attachment_cancel", "取消附件"));
  close_->setAccessibleName(close_->toolTip());

  // A panel without a width yet passes -1 to get the 220 default instead of the 120 minimum.
  const int maxWidth = attachmentChipMaxWidth(width() > 0 ? width() : -1);
  const QString removeText = text("chat.input.attachment_remove", "移除附件");
  int index = 0;
  // The key joins path and name with a newline, so attachments that share a path but not a name
  // keep separate chips. The index counts up with each chip presented, so it matches the owner's
  // list only while sync() goes through the attachments in order.
  chips_->sync(
      attachments_, [](const PendingChatAttachment& attachment) { return attachment.path + QLatin1Char('\n') + attachment.name; },
      [this](const PendingChatAttachment&) {
        return new ChatAttachmentChip(chipsHost_, [this](int at) {
          if (callbacks_.onRemove) callbacks_.onRemove(at);
        });
      },
      [&](ChatAttachmentChip& chip, const PendingChatAttachment& attachment) { chip.present(attachment, index++, maxWidth, removeText); });
  // An empty host would still take up the column's spacing, so it is hidden when there are no
  // attachments.
  chipsHost_->setVisible(!attachments_.isEmpty());
}

}  // namespace features::agent
