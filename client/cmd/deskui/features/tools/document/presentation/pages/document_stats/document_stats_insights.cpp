// The sections of the document statistics panel: the card grid, the character distribution, the
// reading card and the frequent-word chips.

#include "core/layout/app_layout_constraints.h"

#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

// Builds the sections of the statistics panel once, then fills them from the latest counts. The
// build methods create the widgets without any figures and store pointers to them in the page.
// renderInsights later writes the translated texts, numbers, colours and column arrangement into
// those same widgets, so the build methods must have run before it. The cards and distribution
// rows are matched to their figures by position alone, through tables kept in the same order as
// the value arrays. The word chips are matched by word instead.
DocumentStatsPage::~DocumentStatsPage() = default;

// One frequent word: made once per word, its size and count set again with each count.
class DocumentStatsWordChip final : public QFrame {
 public:
  // The chip has the static text role and gets one accessible name in show, so a screen reader can
  // announce the word and its count together, for example "sync 12".
  explicit DocumentStatsWordChip(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("document_stats_word"));
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    styleAsTintedBox(this, 14);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::xs));
    row->setSpacing(Spacing::sm);
    word_ = new QLabel(this);
    word_->setTextFormat(Qt::PlainText);
    count_ = dtLabel(this, core::theme::TextRole::labelSmall, "muted");
    row->addWidget(word_);
    row->addWidget(count_);
  }
  // Fills the chip for one count and can be called again on the same chip, since it overwrites
  // everything that depends on the word.
  void show(const WordFrequency& w) {
    word_->setText(w.word);
    QFont f = word_->font();
    // The size grows by one pixel for each 5 percent and stays between 12 and 20: 10 percent gives
    // 14, 7 percent gives 13.4 cut to 13, and 40 percent or more gives 20.
    f.setPixelSize(static_cast<int>(12 + std::clamp(w.percentage / 5.0, 0.0, 8.0)));
    f.setWeight(QFont::Medium);
    // The font is set only when it differs, which spares a new layout of the chip when only the
    // count has changed.
    if (f != word_->font()) word_->setFont(f);
    count_->setText(QString::number(w.count));
    setAccessibleName(w.word + QLatin1Char(' ') + QString::number(w.count));
  }

 private:
  QLabel* word_ = nullptr;
  QLabel* count_ = nullptr;
};


namespace {

// Fixed part of a card or row: the translation key, the UTF-8 text used as its fallback, and the
// icon name, which the distribution rows leave empty because they draw none.
struct CardSpec {
  const char* key;
  const char* fallback;
  const char* icon;
};

// The order is a contract with values in renderInsights: entry i here labels values[i] there. A
// card added or moved here needs the same change in that array.
const CardSpec kStatsCards[] = {
    {"document_tools.char_count", "字符数", "text_fields"},
    {"document_tools.char_count_no_spaces", "字符数(无空格)", "format_size"},
    {"document_tools.word_count", "单词数", "short_text"},
    {"document_tools.line_count", "行数", "format_list_numbered"},
    {"document_tools.paragraph_count", "段落数", "notes"},
    {"document_tools.sentence_count", "句子数", "format_quote"},
};

// The order must match both colours and counts in renderInsights, and the number of entries must
// match the loop in buildDistribution.
const CardSpec kDistributionRows[] = {
    {"document_tools.chinese_chars", "中文", ""},
    {"document_tools.english_chars", "英文", ""},
    {"document_tools.digit_chars", "数字", ""},
    {"document_tools.punctuation_chars", "标点", ""},
};

// Returns the title row for the caller to place in a layout, and hands the label back through
// title. The label is left without text, since renderInsights sets it in the current language.
QWidget* statsSectionTitle(QWidget* parent, const QString& icon, QLabel** title) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  layout->addWidget(dtIconLabel(row, icon, IconTone::primary, 18));
  *title = dtLabel(row, core::theme::TextRole::titleSmall);
  (*title)->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // The heading role lets a screen reader user jump from section to section.
  core::widgets::setAccessibleRole(*title, QAccessible::Heading);
  layout->addWidget(*title, 1);
  return row;
}

}  // namespace

// Expects parent to have a layout already, as the sections are appended to it. The card boxes are
// made as children of the grid widget but not yet given cells: renderInsights places them once it
// knows the width. It does so only when the column count differs from gridColumns_, so that field
// has to start outside 1 to 3.
void DocumentStatsPage::buildCards(QWidget* parent) {
  parent->layout()->addWidget(statsSectionTitle(parent, QStringLiteral("bar_chart"), &basicTitle_));
  auto* grid = new QWidget(parent);
  grid->setObjectName(QStringLiteral("document_stats_grid"));
  cardGrid_ = new QGridLayout(grid);
  cardGrid_->setContentsMargins(Insets::none);
  cardGrid_->setSpacing(Spacing::lg);
  for (const auto& spec : kStatsCards) {
    auto* box = new QFrame(grid);
    box->setObjectName(QStringLiteral("document_stats_card"));
    core::widgets::setAccessibleRole(box, QAccessible::StaticText);
    styleAsTintedBox(box, 12);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::lg);
    auto* head = new QHBoxLayout();
    head->addWidget(dtIconLabel(box, QString::fromLatin1(spec.icon), IconTone::primary, 16));
    auto* label = dtLabel(box, core::theme::TextRole::labelMedium, "secondary");
    head->addWidget(label, 1);
    column->addLayout(head);
    auto* value = dtLabel(box, core::theme::TextRole::headlineSmall);
    value->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(value);
    // The position in cards_ equals the position in kStatsCards, which renderInsights relies on
    // when it indexes both with i.
    cards_.append({box, label, value});
  }
  parent->layout()->addWidget(grid);
}

void DocumentStatsPage::buildDistribution(QWidget* parent) {
  parent->layout()->addWidget(statsSectionTitle(parent, QStringLiteral("pie_chart"), &distributionTitle_));
  distributionRows_ = new QWidget(parent);
  auto* column = new QVBoxLayout(distributionRows_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  // One row for each entry of kDistributionRows. The cells given to the label, bar and value
  // depend on the width, so they are assigned in renderInsights.
  for (int i = 0; i < 4; ++i) {
    auto* box = new QWidget(distributionRows_);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(Insets::none);
    auto* label = dtLabel(box, core::theme::TextRole::bodyMedium);
    auto* bar = new QProgressBar(box);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // A thousand steps let the bar show tenths of a percent, the same precision as the text beside
    // it. renderInsights multiplies the share by this maximum.
    bar->setRange(0, 1000);
    auto* value = dtLabel(box, core::theme::TextRole::bodySmall, "secondary");
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    distribution_.append({box, label, bar, value});
    column->addWidget(box);
  }
  parent->layout()->addWidget(distributionRows_);
}

// Also builds the frequent-word section, as a separate widget below the card, so that it can be
// hidden by itself when there are no words.
void DocumentStatsPage::buildReadingCard(QWidget* parent) {
  parent->layout()->addWidget(statsSectionTitle(parent, QStringLiteral("menu_book"), &readingTitle_));
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("document_stats_reading"));
  // The theme callback holds a guarded pointer, so a call made after the card is deleted returns
  // early and does not touch freed memory.
  QPointer<QFrame> c(card);
  core::theme::onThemeChange(card, [c] {
    if (!c) return;
    QColor fill = core::theme::toQColor(core::theme::ThemeContextX::scheme(c).primaryContainer);
    fill.setAlphaF(0.35);
    // The selector names the card, so the background does not spread to the labels inside it.
    // HexArgb keeps the alpha in the colour text; the default form of name() would drop it and
    // give a solid fill.
    c->setStyleSheet(QStringLiteral("QFrame#document_stats_reading { background: %1; border-radius: 12px; }")
                         .arg(fill.name(QColor::HexArgb)));
  });
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  auto* top = new QHBoxLayout();
  top->addWidget(dtIconLabel(card, QStringLiteral("auto_stories"), IconTone::primary, 24));
  auto* texts = new QVBoxLayout();
  readingLabel_ = dtLabel(card, core::theme::TextRole::labelMedium, "secondary");
  readingValue_ = dtLabel(card, core::theme::TextRole::titleMedium);
  readingValue_->setStyleSheet(QStringLiteral("font-weight: 700;"));
  texts->addWidget(readingLabel_);
  texts->addWidget(readingValue_);
  top->addLayout(texts, 1);
  column->addLayout(top);
  column->addWidget(dtDivider(card));
  auto* halves = new QHBoxLayout();
  // Makes one label above one value and hands both back through the pointers. The two halves have
  // equal stretch, so they share the width evenly.
  auto half = [card, halves](QLabel** label, QLabel** value) {
    auto* box = new QVBoxLayout();
    *label = dtLabel(card, core::theme::TextRole::labelSmall, "secondary");
    *value = dtLabel(card, core::theme::TextRole::bodyLarge);
    (*value)->setStyleSheet(QStringLiteral("font-weight: 600;"));
    box->addWidget(*label);
    box->addWidget(*value);
    halves->addLayout(box, 1);
  };
  half(&longestLabel_, &longestValue_);
  half(&averageLabel_, &averageValue_);
  column->addLayout(halves);
  parent->layout()->addWidget(card);

  wordsSection_ = new QWidget(parent);
  auto* words = new QVBoxLayout(wordsSection_);
  words->setContentsMargins(Insets::none);
  words->addWidget(statsSectionTitle(wordsSection_, QStringLiteral("local_fire_department"), &wordsTitle_));
  wordChips_ = new QWidget(wordsSection_);
  wordFlow_ = new core::widgets::WrapLayout(wordChips_, 8, 8);
  wordFlow_->setContentsMargins(Insets::none);
  // Works on wordFlow_, so the layout has to be created first.
  wordChipRows_ = std::make_unique<core::widgets::KeyedRowList<DocumentStatsWordChip>>(wordFlow_);
  words->addWidget(wordChips_);
  parent->layout()->addWidget(wordsSection_);
}

// Reads stats_ without a check, so it must hold a value when this is called. It changes existing
// widgets in place and can run again for new counts or a new width.
void DocumentStatsPage::renderInsights() {
  const DocumentStats& s = *stats_;
  basicTitle_->setText(t("document_tools.basic_stats", QStringLiteral("基本统计")));
  distributionTitle_->setText(t("document_tools.char_distribution", QStringLiteral("字符分布")));
  readingTitle_->setText(t("document_tools.reading_info", QStringLiteral("阅读信息")));
  wordsTitle_->setText(t("document_tools.frequent_words", QStringLiteral("高频词")));

  const qint64 values[] = {s.totalCharacters, s.charactersNoSpaces, s.wordCount, s.lineCount, s.paragraphCount, s.sentenceCount};
  // One to three columns of at least 180.
  const int available = std::max(1, cardGrid_->parentWidget()->width());
  // A width of 400 gives 2 columns; 170 divides to 0 and is raised to 1; 900 gives 5 and is held
  // at 3.
  const int columns = std::clamp(available / 180, 1, 3);
  // The cards are placed again only when the column count changes; otherwise just their texts are
  // updated.
  if (columns != gridColumns_) {
    gridColumns_ = columns;
    for (const auto& card : cards_) {
      cardGrid_->removeWidget(card.box);
    }
    for (int i = 0; i < cards_.size(); ++i) {
      // Fills row by row: with 2 columns, card 3 goes to row 1, column 1.
      cardGrid_->addWidget(cards_[i].box, i / columns, i % columns);
    }
    // All three columns are set, as a grid layout remembers stretch: going from 3 columns to 2
    // would otherwise leave an empty third column taking its share of the width.
    for (int c = 0; c < 3; ++c) {
      cardGrid_->setColumnStretch(c, c < columns ? 1 : 0);
    }
  }
  for (int i = 0; i < cards_.size(); ++i) {
    cards_[i].label->setText(t(kStatsCards[i].key, QString::fromUtf8(kStatsCards[i].fallback)));
    cards_[i].value->setText(QString::number(values[i]));
    cards_[i].box->setAccessibleName(cards_[i].label->text() + QStringLiteral(": ") + cards_[i].value->text());
  }

  distributionRows_->setVisible(s.charactersNoSpaces > 0);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const core::theme::Argb colours[] = {status.info, status.success, status.warning,
                                       core::theme::ThemeContextX::scheme(this).secondary};
  const qint64 counts[] = {s.chineseCharacters, s.englishLetters, s.digitCount, s.punctuationCount};
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(distributionRows_->width());
  for (int i = 0; i < distribution_.size(); ++i) {
    auto& row = distribution_[i];
    // The share is of the characters without spaces. With none the rows are hidden, but this loop
    // still runs, so the division has to be avoided.
    const double share = s.charactersNoSpaces > 0 ? double(counts[i]) / double(s.charactersNoSpaces) : 0;
    row.label->setText(t(kDistributionRows[i].key, QString::fromUtf8(kDistributionRows[i].fallback)));
    row.value->setText(QString::number(counts[i]) + QStringLiteral(" (") + QString::number(share * 100, 'f', 1) +
                       QStringLiteral("%)"));
    // With 30 of 120 characters the share is 0.25: the text reads 25.0% and the bar stands at 250.
    // Only the bar is clamped, not the text.
    row.bar->setValue(static_cast<int>(std::clamp(share, 0.0, 1.0) * 1000));
    QColor track = core::theme::toQColor(colours[i]);
    track.setAlphaF(0.15);
    row.bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                               .arg(track.name(QColor::HexArgb), core::theme::toQColor(colours[i]).name(QColor::HexArgb)));
    row.bar->setAccessibleName(row.label->text() + QLatin1Char(' ') + row.value->text());
    // The cast holds because buildDistribution gives each box a QGridLayout.
    auto* grid = static_cast<QGridLayout*>(row.box->layout());
    // Removing a widget from the layout does not delete it. The three are taken out on each call
    // because the narrow and wide arrangements use different cells.
    grid->removeWidget(row.label);
    grid->removeWidget(row.bar);
    grid->removeWidget(row.value);
    if (compact) {
      grid->addWidget(row.label, 0, 0);
      grid->addWidget(row.value, 0, 1);
      // When compact, the bar takes a second line under both the label and the value.
      grid->addWidget(row.bar, 1, 0, 1, 2);
      grid->setColumnStretch(0, 1);
      grid->setColumnStretch(1, 0);
      // Clears the stretch the wide arrangement gives the third column, which has no widget here.
      grid->setColumnStretch(2, 0);
    } else {
      grid->addWidget(row.label, 0, 0);
      grid->addWidget(row.bar, 0, 1);
      grid->addWidget(row.value, 0, 2);
      // Of ten parts of stretch the bar gets five, so the bars of all rows line up and take about
      // half the width.
      grid->setColumnStretch(0, 2);
      grid->setColumnStretch(1, 5);
      grid->setColumnStretch(2, 3);
    }
  }

  readingLabel_->setText(t("document_tools.estimated_reading_time", QStringLiteral("预计阅读时间")));
  core::widgets::setPlainText(readingValue_, s.formattedReadingTime());
  longestLabel_->setText(t("document_tools.longest_line", QStringLiteral("最长行")));
  longestValue_->setText(t("document_tools.char_unit", QStringLiteral("{count} 字符"),
                           {{QStringLiteral("count"), QString::number(s.longestLineLength)}}));
  averageLabel_->setText(t("document_tools.average_line_length", QStringLiteral("平均行长")));
  averageValue_->setText(t("document_tools.char_unit", QStringLiteral("{count} 字符"),
                           {{QStringLiteral("count"), QString::number(s.averageLineLength, 'f', 1)}}));

  // words_ may be unset or empty; both hide the section, and the test here guards the dereference
  // in the sync below.
  const bool hasWords = words_ && !words_->isEmpty();
  wordsSection_->setVisible(hasWords);
  // The word itself is the key that ties a chip to its entry. The second function only creates a
  // blank chip, and the third writes the word, size and count. The call is made with an empty list
  // too, so that words from an earlier text are not kept.
  wordChipRows_->sync(
      hasWords ? *words_ : QList<WordFrequency>{}, [](const WordFrequency& w) { return w.word; },
      [this](const WordFrequency&) { return new DocumentStatsWordChip(wordChips_); },
      [](DocumentStatsWordChip& chip, const WordFrequency& w) { chip.show(w); });
}

}  // namespace features::document_tools
