/*
 * Lays out the result of a batch run as a centred card: icon, heading, count, a row of sizes and
 * saving, a note on grown files and a folder button. The constructor creates the child widgets
 * once; after that only their texts, colours and visibility change. All figures live in options_,
 * which the text, tone and visibility methods read afresh whenever they run. Language changes lead
 * to applyTexts(), theme changes redraw icons and styles and end in applyTones(), and setOptions()
 * runs both after storing the new figures.
 */
#include "features/tools/image/presentation/widgets/image_tool_result_card.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are plain ASCII, but a fallback may hold Chinese text, so it has to be decoded as UTF-8.
QString resultCardText(const QWidget* context, const char* key, const char* fallback,
                       const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Labels start empty; applyTexts() fills them, so the first text and every later translation take
// the same path.
QLabel* resultCardLabel(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr) {
  auto* label = core::widgets::pageLabel(QString(), role, parent, tone);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

ProcessResultCard::ProcessResultCard(Options options, QWidget* parent) : QFrame(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("image_tool_result_card"));
  core::widgets::keepSnackBarsClearOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->setSpacing(Spacing::mdPlus);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("image_tool_result_icon"));
  // The fixed 72 by 72 size goes with the 36px border radius set in the theme callback: half the
  // side as radius makes the background a circle. Change both together.
  icon->setFixedSize(72, 72);
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  heading_ = resultCardLabel(this, core::theme::TextRole::titleMedium);
  heading_->setObjectName(QStringLiteral("image_tool_result_heading"));
  count_ = resultCardLabel(this, core::theme::TextRole::bodyMedium);
  column->addWidget(heading_);
  column->addWidget(count_);
  auto* stats = new QFrame(this);
  stats->setObjectName(QStringLiteral("image_tool_result_stats"));
  auto* row = new QHBoxLayout(stats);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  row->setSpacing(Spacing::xl);
  // Takes the two member pointers by reference, so one call both creates a caption with its value
  // and stores them for applyTexts(). The returned layout has no parent until addLayout() adopts
  // it.
  const auto statItem = [stats](QLabel*& caption, QLabel*& value) {
    auto* item = new QVBoxLayout;
    item->setSpacing(Spacing::xxs);
    caption = resultCardLabel(stats, core::theme::TextRole::labelSmall, "secondary");
    value = resultCardLabel(stats, core::theme::TextRole::titleSmall);
    item->addWidget(caption);
    item->addWidget(value);
    return item;
  };
  // This stretch and the one after the saving tag share the spare width, which keeps the figures
  // in the middle of the row.
  row->addStretch(1);
  row->addLayout(statItem(originalCaption_, originalValue_));
  auto* arrow = new QLabel(stats);
  arrow->setFixedSize(20, 20);
  row->addWidget(arrow);
  row->addLayout(statItem(processedCaption_, processedValue_));
  saving_ = resultCardLabel(stats, core::theme::TextRole::labelMedium);
  saving_->setObjectName(QStringLiteral("image_tool_result_saving"));
  row->addWidget(saving_);
  row->addStretch(1);
  column->addWidget(stats);
  grown_ = resultCardLabel(this, core::theme::TextRole::bodySmall);
  grown_->setObjectName(QStringLiteral("image_tool_result_grown"));
  grown_->setWordWrap(true);
  grown_->setVisible(options_.grown > 0);
  column->addWidget(grown_);
  openFolder_ = new QPushButton(this);
  openFolder_->setObjectName(QStringLiteral("image_tool_open_folder"));
  // In a dialog an auto-default button can be pressed by Enter; this one reacts only when it is
  // meant.
  openFolder_->setAutoDefault(false);
  core::theme::setVariant(openFolder_, "variant", "outlined");
  // The callback is looked up in options_ at click time, so a callback replaced through
  // setOptions() takes effect without connecting again.
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    if (options_.onOpenFolder) {
      options_.onOpenFolder();
    }
  });
  column->addWidget(openFolder_, 0, Qt::AlignHCenter);
  showOpenFolder();
  // Registered after all the labels and the button exist, because applyTexts() writes through
  // those pointers.
  core::i18n::followTexts(this, [this](const auto&) { applyTexts(); });
  // The icon and arrow are kept only by this capture, as nothing else changes them; the card owns
  // both as their parent.
  core::theme::onThemeChange(this, [this, icon, arrow] {
    const auto& s = ThemeContextX::scheme(this);
    const auto& status = ThemeContextX::statusVisual(this);
    // A pixmap has its colour baked in, so a new theme needs a new pixmap. The device pixel ratio
    // keeps it sharp on scaled screens.
    icon->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("check_circle"), 40, toQColor(status.success),
                                                       icon->devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("QLabel#image_tool_result_icon { background: %1; border-radius: 36px; }")
                            .arg(toQColor(status.successBackground).name(QColor::HexArgb)));
    arrow->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("arrow_forward"), 20,
                                                        toQColor(s.onSurfaceVariant), arrow->devicePixelRatioF()));
    // A style sheet on the card also reaches its children, and QLabel is itself a QFrame. The
    // object names in the selectors keep the border and backgrounds from spreading to the labels.
    setStyleSheet(QStringLiteral("QFrame#image_tool_result_card { background: %1; border: 1px solid %2; border-radius: 16px; }"
                                 "QFrame#image_tool_result_stats { background: %3; border-radius: 12px; }")
                      .arg(toQColor(s.surfaceContainerLow).name(QColor::HexArgb),
                           toQColor(s.outlineVariant).name(QColor::HexArgb),
                           toQColor(s.surfaceContainerHigh).name(QColor::HexArgb)));
    // The tones use the status colours of the theme, so they have to be worked out again here as
    // well as when the figures change.
    applyTones();
    if (openFolder_ != nullptr) {
      openFolder_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), toQColor(s.primary), 18));
    }
  });
}

void ProcessResultCard::setOptions(Options options) {
  // Must come first: each call below reads options_, and grew() would otherwise still judge the
  // previous run.
  options_ = std::move(options);
  grown_->setVisible(options_.grown > 0);
  showOpenFolder();
  applyTexts();
  applyTones();
}

// An empty std::function converts to false and hides the button. An explicit setVisible(true)
// clears the hidden flag even before the card is on screen, so openFolderButton() can return the
// button of a card not yet shown.
void ProcessResultCard::showOpenFolder() { openFolder_->setVisible(static_cast<bool>(options_.onOpenFolder)); }

// The processed size and the saving turn to the warning colour when the output grew.
void ProcessResultCard::applyTones() {
  const auto& status = ThemeContextX::statusVisual(this);
  // Equal sizes do not count as grown: 100 to 100 bytes keeps the success colour, 100 to 101 turns
  // to the warning colour.
  const bool grew = this->grew();
  processedValue_->setStyleSheet(
      QStringLiteral("color: %1;").arg(toQColor(grew ? status.warning : status.success).name()));
  saving_->setStyleSheet(QStringLiteral("QLabel#image_tool_result_saving { color: %1; background: %2; "
                                        "border-radius: 6px; padding: 2px 8px; }")
                             .arg(toQColor(grew ? status.warning : status.success).name(),
                                  toQColor(grew ? status.warningBackground : status.successBackground)
                                      .name(QColor::HexArgb)));
  // The note has the warning colour whatever grew() says, because its visibility hangs on the
  // number of grown files and not on the summed sizes.
  grown_->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(status.warning).name()));
}

QString ProcessResultCard::countText() const {
  // With 3 of 5 files done the English fallback reads "3/5 files succeeded".
  return resultCardText(this, "image_tools.layout.success_count", "{success}/{total} files succeeded",
                        {{QStringLiteral("success"), QString::number(options_.success)},
                         {QStringLiteral("total"), QString::number(options_.total)}});
}

QString ProcessResultCard::savingText() const { return savingTagText(options_.originalSize, options_.processedSize); }

void ProcessResultCard::applyTexts() {
  // A run in which no file succeeded is no completion beside its failure's message.
  const bool noneDone = options_.total > 0 && options_.success == 0;
  // Only a run with files and no success is called failed. With 1 of 5 done the heading still says
  // complete and the count tells the rest; a total of 0 also reads as complete.
  heading_->setText(noneDone ? resultCardText(this, "image_tools.layout.process_failed", "Processing failed")
                             : resultCardText(this, "image_tools.layout.process_complete", "Processing complete"));
  count_->setText(countText());
  originalCaption_->setText(resultCardText(this, "image_tools.common.original_size", "Original size"));
  core::widgets::setPlainText(originalValue_, formatResultBytes(options_.originalSize));
  processedCaption_->setText(resultCardText(this, "image_tools.common.processed_size", "Processed"));
  core::widgets::setPlainText(processedValue_, formatResultBytes(options_.processedSize));
  saving_->setText(savingText());
  // Written even when the count is 0, since the note is hidden then.
  grown_->setText(resultCardText(this, "image_tools.common.grown_files", "{count} 个文件处理后比原文件更大，未计入节省",
                                 {{QStringLiteral("count"), QString::number(options_.grown)}}));
  if (openFolder_ != nullptr) {
    const QString open = resultCardText(this, "image_tools.common.open_folder", "Open folder");
    openFolder_->setText(open);
    // The accessible name is set along with the text, so a screen reader follows a language change
    // too.
    openFolder_->setAccessibleName(open);
  }
}

}  // namespace features::image_tools
