#include "features/tools/video/presentation/widgets/video_file_selector.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The fixed preview: a diagonal gradient with a camera glyph, a play badge and the corner label.
class VideoPreviewBlock final : public QWidget {
 public:
  VideoPreviewBlock(std::optional<QString> badge, QWidget* parent) : QWidget(parent), badge_(std::move(badge)) {
    setObjectName(QStringLiteral("video_full_preview_block"));
    setMinimumHeight(120);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return std::clamp(width * 42 / 100, 120, 180); }
  [[nodiscard]] QSize sizeHint() const override { return {400, heightForWidth(400)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& semantic = ThemeContextX::semantic(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, toQColor(semantic.textPrimary));
    gradient.setColorAt(1, toQColor(semantic.textSecondary));
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawRoundedRect(rect(), 12, 12);
    const QColor glyph(255, 255, 255, 200);
    const QPixmap camera = core::theme::MaterialIcons::pixmap(QStringLiteral("videocam"), 44, glyph, devicePixelRatioF());
    p.drawPixmap(width() / 2 - 22, height() / 2 - 34, camera);
    const QPixmap play = core::theme::MaterialIcons::pixmap(QStringLiteral("play_circle"), 28, glyph, devicePixelRatioF());
    p.drawPixmap(width() / 2 - 14, height() / 2 + 14, play);
    if (badge_ && !badge_->isEmpty()) {
      QFont f = font();
      f.setPointSizeF(f.pointSizeF() * 0.9);
      f.setWeight(QFont::DemiBold);
      p.setFont(f);
      const QFontMetrics fm(f);
      const QRect box(width() - fm.horizontalAdvance(*badge_) - 28, height() - fm.height() - 20,
                      fm.horizontalAdvance(*badge_) + 16, fm.height() + 8);
      p.setBrush(QColor(0, 0, 0, 150));
      p.drawRoundedRect(box, 6, 6);
      p.setPen(Qt::white);
      p.drawText(box, Qt::AlignCenter, *badge_);
    }
  }

 private:
  std::optional<QString> badge_;
};

}  // namespace

VideoFileSelector::VideoFileSelector(VideoFileSelectorOptions options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("video_full_pick_file"));
  if (options_.selectedText) {
    buildSelected();
  } else {
    buildEmpty();
  }
  followVideoTheme(this, [this] {
    const auto& s = ThemeContextX::scheme(this);
    const bool empty = !options_.selectedText;
    setStyleSheet(QStringLiteral("QFrame#video_full_pick_file { background: %1; border: %2 %3 %4; border-radius: 16px; }")
                      .arg(videoCss(toQColor(empty ? s.surfaceContainerLow : s.surfaceContainerLow)),
                           empty ? QStringLiteral("2px") : QStringLiteral("1px"),
                           empty ? QStringLiteral("dashed") : QStringLiteral("solid"),
                           videoCss(toQColor(empty ? s.outline : s.outlineVariant))));
  });
}

void VideoFileSelector::buildEmpty() {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  const QString title = options_.title.isEmpty()
                            ? videoText(this, "video_tools.file_selector.select_video", "Select video file")
                            : options_.title;
  const QString hint = options_.hint.isEmpty() ? videoText(this, "video_tools.file_selector.supported_video_formats",
                                                           "Supports MP4, AVI, MKV and more")
                                               : options_.hint;
  core::widgets::setAccessiblePress(this, [this] {
    if (options_.onPick) options_.onPick();
  });
  setAccessibleName(title);
  setAccessibleDescription(hint);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 28, 24, 28);
  column->setSpacing(Spacing::mdPlus);
  column->setAlignment(Qt::AlignCenter);
  auto* icon = new core::widgets::ThemedIcon(this, options_.icon, 48, [](const QWidget* w) { return videoAccentColor(w, VideoAccent::primary); });
  column->addWidget(icon, 0, Qt::AlignHCenter);
  auto* titleText = new core::widgets::ElidedText(title, this);
  titleText->setMaxLines(2);
  titleText->setAlignment(Qt::AlignHCenter);
  titleText->setTextRole(core::theme::TextRole::titleMedium);
  column->addWidget(titleText);
  auto* hintText = new core::widgets::ElidedText(hint, this);
  hintText->setMaxLines(2);
  hintText->setAlignment(Qt::AlignHCenter);
  hintText->setTextRole(core::theme::TextRole::bodySmall);
  hintText->setColorOf(videoMutedColor);
  column->addWidget(hintText);
  button_ = new QPushButton(videoText(this, "video_tools.file_selector.browse", "Browse files"), this);
  button_->setObjectName(QStringLiteral("video_full_browse"));
  button_->setAutoDefault(false);
  core::theme::setVariant(button_, "variant", "tonal");
  followVideoTheme(button_, [this] {
    button_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"),
                                                      toQColor(ThemeContextX::scheme(button_).onSecondaryContainer), 18));
  });
  connect(button_, &QPushButton::clicked, this, [this] {
    if (options_.onPick) options_.onPick();
  });
  column->addSpacing(4);
  column->addWidget(button_, 0, Qt::AlignHCenter);
}

void VideoFileSelector::buildSelected() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::lgPlus));
  column->setSpacing(Spacing::lg);
  preview_ = new VideoPreviewBlock(options_.badge, this);
  column->addWidget(preview_);
  infoRow_ = new QWidget(this);
  rowLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, infoRow_);
  rowLayout_->setContentsMargins(Insets::none);
  rowLayout_->setSpacing(Spacing::mdPlus);
  column->addWidget(infoRow_);
  // The icon and the texts stand in one row of their own: a narrow width only puts the button
  // under them, so the row's controls stay the same widgets.
  auto* top = new QWidget(infoRow_);
  topRow_ = new QHBoxLayout(top);
  topRow_->setContentsMargins(Insets::none);
  topRow_->setSpacing(Spacing::mdPlus);
  auto* texts = new QWidget(top);
  auto* textColumn = new QVBoxLayout(texts);
  textColumn->setContentsMargins(Insets::none);
  textColumn->setSpacing(Spacing::xxs);
  auto* name = new core::widgets::ElidedText(*options_.selectedText, texts);
  name->setObjectName(QStringLiteral("video_full_selected_file"));
  name->setMaxLines(2);
  name->setTextRole(core::theme::TextRole::titleSmall);
  name->setAccessibleName(videoFileAccessibleName(this, *options_.selectedText));
  textColumn->addWidget(name);
  if (options_.subtitle) {
    auto* sub = new core::widgets::ElidedText(*options_.subtitle, texts);
    sub->setObjectName(QStringLiteral("video_full_selected_subtitle"));
    sub->setMaxLines(1);
    sub->setTextRole(core::theme::TextRole::bodySmall);
    sub->setColorOf(videoMutedColor);
    textColumn->addWidget(sub);
  }
  icon_ = new core::widgets::ThemedIcon(top, QStringLiteral("movie"), 28, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::primary);
  });
  topRow_->addWidget(icon_, 0, Qt::AlignVCenter);
  topRow_->addWidget(texts, 1);
  top_ = top;
  button_ = new QPushButton(videoText(this, "video_tools.file_selector.reselect", "Reselect"), infoRow_);
  button_->setObjectName(QStringLiteral("video_full_reselect"));
  button_->setAutoDefault(false);
  core::theme::setVariant(button_, "variant", "text");
  followVideoTheme(button_, [this] {
    button_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                      toQColor(ThemeContextX::scheme(button_).primary), 18));
  });
  connect(button_, &QPushButton::clicked, this, [this] {
    if (options_.onPick) options_.onPick();
  });
  rowLayout_->addWidget(top_, 1);
  rowLayout_->addWidget(button_, 0, Qt::AlignVCenter);
  compact_ = false;
  arrangeSelected();
}

void VideoFileSelector::arrangeSelected() {
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width() > 0 ? width() : 800);
  if (compact == compact_) return;
  compact_ = compact;
  rowLayout_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  rowLayout_->setStretchFactor(top_, compact ? 0 : 1);
  rowLayout_->setAlignment(button_, compact ? Qt::AlignRight : Qt::AlignVCenter);
  topRow_->setAlignment(icon_, compact ? Qt::AlignTop : Qt::AlignVCenter);
}

void VideoFileSelector::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (options_.selectedText) arrangeSelected();
}

void VideoFileSelector::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (!options_.selectedText && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      options_.onPick) {
    options_.onPick();
  }
}

void VideoFileSelector::keyPressEvent(QKeyEvent* event) {
  if (!options_.selectedText && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                                 event->key() == Qt::Key_Enter)) {
    if (options_.onPick) options_.onPick();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::video_tools
