/*
 * Draws the rows of three lists: translation results, translation history and language candidates.
 * Each row builds its widgets once in the constructor, with empty texts, and present() then fills
 * them in as often as the data changes. The small helpers skip writes that would change nothing,
 * so presenting the same data again is cheap. The two rows with a copy button keep the text to be
 * copied in a member and hand it to a callback given at construction. The key built from a history
 * record identifies its row by content, not by place.
 */
#include "features/translation/presentation/pages/tabs/text_translation_rows.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/translation/presentation/widgets/translation_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {

namespace {

// The accessible name doubles as the memory of the last tip: if it already equals the new one, the
// tooltip is left alone too. The two must therefore be set together, as here.
void setRowTip(QWidget* button, const QString& tip) {
  if (button->accessibleName() == tip) return;
  button->setAccessibleName(tip);
  core::widgets::setPlainToolTip(button, tip);
}

// Compares first, so a label is not written again when a row is presented with the text it already
// shows.
void setRowText(QLabel* label, const QString& text) {
  if (label->text() != text) core::widgets::setPlainText(label, text);
}

}  // namespace

TextResultCard::TextResultCard(std::function<void(const QString&)> copy, QWidget* parent)
    : QFrame(parent), copy_(std::move(copy)) {
  setAttribute(Qt::WA_StyledBackground);
  // The card alone: its labels are frames too.
  core::theme::onThemeChange(this, [this] {
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    // The leading dot matches widgets whose meta-object class name is exactly QFrame, which leaves
    // out QLabel although it derives from QFrame. The card itself matches because it has no
    // Q_OBJECT and so reports QFrame; adding that macro would stop this rule from applying.
    setStyleSheet(QStringLiteral(".QFrame { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(core::theme::toQColor(scheme.surfaceContainerLow).name(),
                           core::theme::toQColor(scheme.outlineVariant).name()));
  });
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  number_ = core::widgets::plainLabel(QString(), this);
  core::theme::setVariant(number_, "tone", "primary");
  body_ = new core::widgets::OutsideTextLabel(this);
  body_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
  copyButton_ = core::widgets::themedIconButton(this, QString(), QStringLiteral("content_copy"), core::theme::IconSize::md, translationPrimary);
  connect(copyButton_, &QToolButton::clicked, this, [this] {
    // Reads text_ at the time of the click, so one connection serves every later present(). The
    // test matters because calling an empty std::function throws.
    if (copy_) copy_(text_);
  });
  line->addWidget(number_, 0, Qt::AlignTop);
  line->addWidget(body_, 1);
  line->addWidget(copyButton_, 0, Qt::AlignTop);
}

void TextResultCard::present(int index, const QString& text, const TranslationTable& table) {
  // Object names count from 0 while the shown number counts from 1: index 0 gives
  // translation_result_0 and the number 1.
  const QString name = QStringLiteral("translation_result_%1").arg(index);
  if (objectName() != name) {
    setObjectName(name);
    copyButton_->setObjectName(QStringLiteral("translation_result_copy_%1").arg(index));
  }
  text_ = text;
  setRowText(number_, QString::number(index + 1));
  body_->setText(text);
  setRowTip(copyButton_, ttr(table, "translation.copy_translation", "复制译文"));
}

TranslationHistoryTile::TranslationHistoryTile(std::function<void(const QString&)> copy, QWidget* parent)
    : QWidget(parent), copy_(std::move(copy)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  rule_ = core::widgets::hairline(this, QStringLiteral("translation_rule"));
  column->addWidget(rule_);
  tile_ = new QWidget(this);
  column->addWidget(tile_);
  auto* tileRow = new QHBoxLayout(tile_);
  tileRow->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::sm));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  source_ = new core::widgets::ElidedText(QString(), tile_);
  source_->setMaxLines(1);
  translated_ = new core::widgets::ElidedText(QString(), tile_);
  translated_->setMaxLines(1);
  // A function instead of a fixed colour, so the colour comes from the scheme of the widget it is
  // asked for.
  translated_->setColorOf([](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).primary); });
  auto* meta = new QHBoxLayout;
  meta->setSpacing(Spacing::xs);
  sourceLanguage_ = translationChip(tile_, QString());
  meta->addWidget(sourceLanguage_);
  auto* arrow = core::widgets::plainLabel(QStringLiteral("→"), tile_);
  core::theme::setVariant(arrow, "tone", "secondary");
  meta->addWidget(arrow);
  targetLanguage_ = translationChip(tile_, QString());
  meta->addWidget(targetLanguage_);
  meta->addStretch(1);
  duration_ = core::widgets::plainLabel(QString(), tile_);
  core::theme::setTextRole(duration_, core::theme::TextRole::labelSmall);
  core::theme::setVariant(duration_, "tone", "secondary");
  meta->addWidget(duration_);
  texts->addWidget(source_);
  texts->addWidget(translated_);
  texts->addLayout(meta);
  tileRow->addLayout(texts, 1);
  copyButton_ = core::widgets::themedIconButton(tile_, QString(), QStringLiteral("content_copy"), core::theme::IconSize::md, translationPrimary);
  connect(copyButton_, &QToolButton::clicked, this, [this] {
    // Takes the translation from the stored record, since the label is limited to one line and may
    // show it shortened.
    if (copy_) copy_(record_.translatedText);
  });
  tileRow->addWidget(copyButton_, 0, Qt::AlignVCenter);
}

// The index of a kept tile can change, so the object names and the rule are worked out again here
// along with the texts.
void TranslationHistoryTile::present(int index, const TranslationRecord& record, const TranslationTable& table) {
  const QString name = QStringLiteral("translation_history_%1").arg(index);
  if (tile_->objectName() != name) {
    tile_->setObjectName(name);
    copyButton_->setObjectName(QStringLiteral("translation_history_copy_%1").arg(index));
  }
  // The entry at index 0 has no rule above it. When a newer entry pushes it to index 1, this call
  // brings the rule back.
  rule_->setVisible(index > 0);
  record_ = record;
  source_->setText(record.sourceText);
  translated_->setText(record.translatedText);
  setRowText(sourceLanguage_, record.sourceLanguage);
  setRowText(targetLanguage_, record.targetLanguage);
  setRowText(duration_, QString::number(record.durationMs) + QStringLiteral("ms"));
  setRowTip(copyButton_, ttr(table, "translation.copy_translation", "复制译文"));
}

QString historyRecordKey(const TranslationRecord& record) {
  // The separator U+001E keeps neighbouring fields apart. Without it, a duration of 12 before the
  // text "3 cats" and a duration of 123 before " cats" would both read "123 cats".
  return record.sourceLanguage + QChar(0x1e) + record.targetLanguage + QChar(0x1e) + QString::number(record.durationMs) +
         QChar(0x1e) + record.sourceText + QChar(0x1e) + record.translatedText;
}

DetectedLanguageLine::DetectedLanguageLine(QWidget* parent) : QWidget(parent) {
  auto* lineRow = new QHBoxLayout(this);
  lineRow->setContentsMargins(Insets::none);
  number_ = core::widgets::plainLabel(QString(), this);
  // The fixed widths here and below make the columns line up from one line to the next; the bar,
  // with the one stretch factor, takes the remaining width.
  number_->setFixedWidth(28);
  name_ = core::widgets::plainLabel(QString(), this);
  name_->setFixedWidth(120);
  bar_ = new QProgressBar(this);
  // A thousand steps give the bar a resolution of a tenth of a percent, the same as the single
  // decimal asked for in the percentage text.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(10);
  core::theme::onThemeChange(bar_, [this] { restyleBar(); });
  value_ = core::widgets::plainLabel(QString(), this);
  value_->setFixedWidth(50);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  code_ = core::widgets::plainLabel(QString(), this);
  code_->setFixedWidth(40);
  code_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  core::theme::setVariant(code_, "tone", "muted");
  lineRow->addWidget(number_);
  lineRow->addWidget(name_);
  lineRow->addWidget(bar_, 1);
  lineRow->addWidget(value_);
  lineRow->addWidget(code_);
}

void DetectedLanguageLine::present(int index, const DetectedLanguageResult& result, const QString& shownName) {
  if (index != index_) {
    // The colour depends just on being first or not. Going from 0 to 1, or from the initial -1 to
    // 0, restyles the bar; going from 1 to 2 does not. The index must be stored before
    // restyleBar() runs, because that reads it.
    const bool recolour = (index == 0) != (index_ == 0);
    index_ = index;
    bar_->setObjectName(QStringLiteral("translation_detect_bar_%1").arg(index));
    setRowText(number_, QString::number(index + 1) + u'.');
    if (recolour) restyleBar();
  }
  setRowText(name_, shownName);
  // Keeps an out-of-range confidence within the bar: 1.2 becomes 1.0 and fills it. A value of
  // 0.8734 sets the bar to 873, the fraction being cut off, and passes 87.34 on to the percentage
  // text.
  const double clamped = std::clamp(result.confidence, 0.0, 1.0);
  bar_->setValue(static_cast<int>(clamped * 1000));
  bar_->setAccessibleName(shownName);
  setRowText(value_, core::utils::formatFixed(clamped * 100.0, 1) + u'%');
  setRowText(code_, result.code);
}

// The most likely language in the primary colour, the others in the secondary one.
void DetectedLanguageLine::restyleBar() {
  // Runs on a theme change as well as on a change of rank, so both colours are looked up anew.
  // Before the first present() the index is -1, which takes the secondary colour.
  const auto& scheme = core::theme::ThemeContextX::scheme(bar_);
  bar_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 5px; }"
                                     "QProgressBar::chunk { background: %2; border-radius: 5px; }")
                          .arg(core::theme::toQColor(scheme.surfaceContainerHighest).name(),
                               core::theme::toQColor(index_ == 0 ? scheme.primary : scheme.secondary).name()));
}

}  // namespace features::translation
