/*
 * Builds the card for one file of a translation list and keeps it in step with that file's state.
 * The constructor makes the child widgets once; present() then compares a new item, expanded flag
 * and text table with the stored ones and updates the parts they affect. The stored item_ is the
 * shared state: the click handlers, the status colour, setStatus() and setContent() read it, so
 * present() has to store the new values before it touches the widgets. What the user does leaves
 * through the Actions callbacks; the card does not edit its item itself.
 */
#include "features/translation/presentation/pages/tabs/file_translation_card.h"

#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/themed_parts.h"
#include "features/translation/presentation/widgets/translation_parts.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// A text button on one line whose text is cut with an ellipsis to the width it is given: a long path
// never widens its card. What it says in full is its accessible name.
class ElidingTextButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;
  void setFullText(const QString& text) {
    if (text == full_) return;
    full_ = text;
    fit();
    // The cut text can stay the same while the full text changes, for instance when two long paths
    // share their beginning. setText() is then skipped, so the layout has to be told here that
    // sizeHint() has a new width.
    updateGeometry();
  }
  [[nodiscard]] const QString& fullText() const { return full_; }
  // The width the full text would need, not the cut one. The base hint minus the width of the
  // shown text leaves the icon and padding: a hint of 120 with 100 of shown text leaves 20, and a
  // full text 400 wide then asks for 420. Without this a button once cut would keep asking for its
  // cut width and could not grow back.
  [[nodiscard]] QSize sizeHint() const override {
    const QSize plain = QPushButton::sizeHint();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int wanted = plain.width() - textWidth + fontMetrics().horizontalAdvance(full_.left(1000));
    return {wanted, plain.height()};
  }
  // Independent of the text, so the layout may shrink the button far below its hint. The base
  // class's minimum width follows the text and would let a long path widen the card.
  [[nodiscard]] QSize minimumSizeHint() const override { return {iconSize().width() + 48, QPushButton::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    fit();
  }

 private:
  // Cuts the full text to the room left beside the icon and padding. The class-qualified
  // sizeHint() matters: it measures the button with the text it shows now, whereas the override
  // above already adds the full text's width.
  void fit() {
    const int chrome = QPushButton::sizeHint().width() - fontMetrics().horizontalAdvance(text());
    // Eliding comes before escaping, so that a doubled ampersand is not cut in half. At most 1000
    // characters are measured, which bounds the work for a huge text, and a button narrower than
    // its own padding gives a width of 0 rather than a negative one.
    const QString shown = core::widgets::escapeMnemonics(
        fontMetrics().elidedText(full_.left(1000), Qt::ElideRight, std::max(0, width() - chrome)));
    // setText() asks for a new layout, which can resize the button and lead back here through
    // resizeEvent(). Skipping an equal text ends that round.
    if (shown != text()) setText(shown);
  }
  // The uncut text. The button's own text() holds the cut and escaped form, so it must not be used
  // as the path.
  QString full_;
};

// Chooses by what follows the last dot, in any letter case: "notes.v2.MD" gives "md" and so the
// article icon. A name without a suffix, an empty name and every suffix not listed get the plain
// document icon.
QString cardFileIcon(const QString& name) {
  const QString ext = QFileInfo(name).suffix().toLower();
  if (ext == QLatin1String("md") || ext == QLatin1String("markdown")) return QStringLiteral("article");
  if (ext == QLatin1String("html")) return QStringLiteral("html");
  if (ext == QLatin1String("csv")) return QStringLiteral("table_chart");
  if (ext == QLatin1String("json")) return QStringLiteral("data_object");
  if (ext == QLatin1String("xml")) return QStringLiteral("code");
  if (ext == QLatin1String("srt") || ext == QLatin1String("vtt")) return QStringLiteral("subtitles");
  return QStringLiteral("description");
}

// The accessible name doubles as the record of the last tip set. A button handled here must
// therefore not get its accessible name from elsewhere, or an equal name would leave an outdated
// tooltip in place.
void setCardTip(QWidget* button, const QString& tip) {
  if (button->accessibleName() == tip) return;
  button->setAccessibleName(tip);
  core::widgets::setPlainToolTip(button, tip);
}

}  // namespace

// Nothing of a file is known yet: item_ is still a default item, so the icon is a placeholder
// until the first present(). The handlers below read item_ when clicked, not now, and test their
// callback first, so an Actions member may be left empty.
FileTranslationCard::FileTranslationCard(Actions actions, QWidget* parent) : QFrame(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("translation_file_card"));
  // Never squeezed below its height: the list is as tall as its cards.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  core::widgets::styleBox(
      this, objectName(), [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerLow); },
      [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).outlineVariant); }, 1, 10);
  QWidget* card = this;
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  auto* row = new QHBoxLayout;
  icon_ = new core::widgets::ThemedIcon(card, cardFileIcon(item_.name), core::theme::IconSize::xxl, translationPrimary);
  row->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  name_ = new core::widgets::ElidedText(QString(), card);
  name_->setObjectName(QStringLiteral("translation_file_name"));
  name_->setMaxLines(1);
  texts->addWidget(name_);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(Spacing::sm);
  ring_ = new core::widgets::ProgressRing(12, false, card);
  ring_->hide();
  statusRow->addWidget(ring_);
  statusIcon_ = new core::widgets::ThemedIcon(card, QStringLiteral("check_circle"), core::theme::IconSize::xs,
                                              translationPrimary);
  statusIcon_->hide();
  statusRow->addWidget(statusIcon_);
  // One line: a long failure text is cut, and heard whole.
  status_ = new core::widgets::ElidedText(QString(), card);
  status_->setObjectName(QStringLiteral("translation_file_status"));
  status_->setMaxLines(1);
  status_->setTextRole(core::theme::TextRole::bodySmall);
  // The order of the tests matters. A failed item usually carries a message too, so the error
  // status is tested before the message; a message on a finished item is tested before the done
  // status, or a note would look like a plain success.
  status_->setColorOf([this](const QWidget* w) {
    const auto& scheme = ThemeContextX::scheme(w);
    if (item_.status == FileTranslateStatus::error) return toQColor(scheme.error);
    // Done with a note: translated, with something to know.
    if (item_.errorMessage) return toQColor(ThemeContextX::statusVisual(w).warningText);
    if (item_.status == FileTranslateStatus::done) return toQColor(scheme.primary);
    return toQColor(scheme.onSurfaceVariant);
  });
  statusRow->addWidget(status_, 1);
  texts->addLayout(statusRow);
  // The member is declared as a plain QPushButton because this class is local to the source file;
  // present() casts it back, which holds only as long as this line makes an ElidingTextButton.
  outputPath_ = new ElidingTextButton(card);
  outputPath_->setObjectName(QStringLiteral("translation_file_output_path"));
  outputPath_->setProperty("variant", QStringLiteral("text"));
  outputPath_->setAutoDefault(false);
  outputPath_->hide();
  core::theme::onThemeChange(outputPath_, [this] {
    const QColor tone = toQColor(ThemeContextX::scheme(outputPath_).tertiary);
    outputPath_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder"), tone, 14));
    outputPath_->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-decoration: underline; text-align: left; padding: 0 2px; }")
                                   .arg(tone.name()));
  });
  connect(outputPath_, &QPushButton::clicked, this, [this] {
    if (item_.outputPath && actions_.copyPath) actions_.copyPath(*item_.outputPath);
  });
  // Maximum makes sizeHint() the widest the button gets, so the clickable area ends with the path,
  // while it may still shrink to the small minimum and be cut.
  outputPath_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  texts->addWidget(outputPath_, 0, Qt::AlignLeft);
  row->addLayout(texts, 1);

  expand_ = core::widgets::themedIconButton(card, QStringLiteral("translation_file_expand"), QStringLiteral("expand_more"),
                                            core::theme::IconSize::md, translationPrimary);
  connect(expand_, &QToolButton::clicked, this, [this] {
    if (actions_.toggleExpanded) actions_.toggleExpanded(item_.id);
  });
  row->addWidget(expand_);
  save_ = core::widgets::themedIconButton(card, QStringLiteral("translation_file_save"), QStringLiteral("save"), core::theme::IconSize::md, translationPrimary);
  // The callback gets a reference to the card's own item, which the next present() overwrites. A
  // receiver that works on after returning needs its own copy.
  connect(save_, &QToolButton::clicked, this, [this] {
    if (actions_.save) actions_.save(item_);
  });
  row->addWidget(save_);
  retry_ = core::widgets::themedIconButton(card, QStringLiteral("translation_file_retry"), QStringLiteral("refresh"), core::theme::IconSize::md, translationError);
  connect(retry_, &QToolButton::clicked, this, [this] {
    if (actions_.retry) actions_.retry(item_.id);
  });
  row->addWidget(retry_);
  remove_ = core::widgets::themedIconButton(card, QStringLiteral("translation_file_remove"), QStringLiteral("close"), core::theme::IconSize::md, translationPrimary);
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (actions_.remove) actions_.remove(item_.id);
  });
  row->addWidget(remove_);
  cardColumn->addLayout(row);

  // The translated text can be a whole book: a view that takes it in pieces and lays out only
  // what shows, so that opening it or resizing the window stays smooth.
  content_ = new core::widgets::OutsideTextView(card);
  content_->setObjectName(QStringLiteral("translation_file_content"));
  content_->setFrameShape(QFrame::NoFrame);
  content_->setPreferredLines(10);
  // The fixed vertical policy takes the height hint for ten lines, and this caps it at 200 pixels
  // when large text would ask for more; a longer translation scrolls inside the view.
  content_->setMaximumHeight(200);
  content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  content_->document()->setDocumentMargin(Spacing::md);
  core::theme::setTextRole(content_, core::theme::TextRole::bodySmall);
  core::theme::onThemeChange(content_, [this] {
    content_->setStyleSheet(QStringLiteral("#translation_file_content { background: %1; border: none; border-radius: 8px; }")
                                .arg(toQColor(ThemeContextX::scheme(content_).surfaceContainerHighest).name()));
  });
  content_->hide();
  cardColumn->addWidget(content_);
}

void FileTranslationCard::present(const FileTranslateItem& item, bool expanded, const TranslationTable& table) {
  // On the first call every comparison counts as a change, because a real item could equal the
  // default one in name or status and its widgets would then stay unset.
  const bool textsChanged = !shown_ || !(table == table_);
  if (!textsChanged && item == item_ && expanded == expanded_) return;
  // These flags compare with the old item_ and expanded_, so they must be worked out before the
  // assignments below.
  const bool nameChanged = !shown_ || item.name != item_.name;
  const bool statusChanged = !shown_ || item.status != item_.status;
  const bool expandedChanged = !shown_ || expanded != expanded_;
  item_ = item;
  expanded_ = expanded;
  table_ = table;
  shown_ = true;

  if (nameChanged) {
    name_->setText(item_.name);
    icon_->setIcon(cardFileIcon(item_.name));
  }
  setStatus(table);
  // A finished file whose message is a note rather than a failure. It is compared on its own
  // because the note can arrive or go while the status stays done, and the icon then has to change
  // between tick and warning.
  const bool noted = item_.status == FileTranslateStatus::done && item_.errorMessage.has_value();
  if (statusChanged || noted != noted_) {
    noted_ = noted;
    ring_->setVisible(item_.status == FileTranslateStatus::translating);
    // True for both end states. The icon is chosen by the narrower cases first: an error, then a
    // done item with a note, and the tick for what remains. In the other states the icon keeps its
    // old picture but is hidden.
    const bool marked = item_.status == FileTranslateStatus::done || item_.status == FileTranslateStatus::error;
    if (item_.status == FileTranslateStatus::error) {
      statusIcon_->setIcon(QStringLiteral("error"), translationError);
    } else if (noted) {
      statusIcon_->setIcon(QStringLiteral("warning"), translationWarning);
    } else if (marked) {
      statusIcon_->setIcon(QStringLiteral("check_circle"), translationPrimary);
    }
    statusIcon_->setVisible(marked);
    status_->update();  // its colour follows the status
  }
  const bool done = item_.status == FileTranslateStatus::done;
  // The path is read through the optional just below, so this relies on hasOutputFile() being true
  // only when outputPath holds a value. When there is no path the button is hidden and keeps its
  // earlier text.
  const bool withPath = done && item_.hasOutputFile();
  if (withPath) {
    static_cast<ElidingTextButton*>(outputPath_)->setFullText(*item_.outputPath);
    if (outputPath_->accessibleName() != *item_.outputPath) outputPath_->setAccessibleName(*item_.outputPath);
  }
  outputPath_->setVisible(withPath);
  if (textsChanged) {
    const QString copy = ttr(table, "translation.copy_path", "复制路径");
    outputPath_->setAccessibleDescription(copy);
    core::widgets::setPlainToolTip(outputPath_, copy);
    setCardTip(save_, ttr(table, "translation.save_translation", "保存译文"));
    setCardTip(retry_, ttr(table, "translation.retranslate", "重新翻译"));
    setCardTip(remove_, ttr(table, "common.remove", "移除"));
  }
  // The tip depends on the language and on the expanded flag, so a change of either renews it; the
  // arrow below depends on the flag alone.
  if (textsChanged || expandedChanged) {
    setCardTip(expand_, expanded_ ? ttr(table, "translation.collapse", "收起") : ttr(table, "translation.view_translation", "查看译文"));
  }
  if (expandedChanged) {
    core::widgets::setThemedIcon(expand_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                 translationPrimary, core::theme::IconSize::md);
  }
  // An idle or translating card offers just the remove button, a finished one adds expand and
  // save, and a failed one adds retry.
  expand_->setVisible(done);
  save_->setVisible(done);
  retry_->setVisible(item_.status == FileTranslateStatus::error);
  setContent();
}

// Sets the status line, its accessible name and its tooltip from the same text. A message in the
// item replaces the standard wording for done and for error; in the two earlier states it is not
// used as text.
void FileTranslationCard::setStatus(const TranslationTable& table) {
  QString text;
  switch (item_.status) {
    case FileTranslateStatus::idle:
      text = ttr(table, "translation.status_waiting", "等待翻译");
      break;
    case FileTranslateStatus::translating:
      text = ttr(table, "translation.translating", "翻译中…");
      break;
    case FileTranslateStatus::done:
      // Done with a note: the file the node agent named is not there.
      text = item_.errorMessage.value_or(ttr(table, "translation.status_done", "翻译完成"));
      break;
    case FileTranslateStatus::error:
      text = item_.errorMessage.value_or(ttr(table, "translation.status_failed", "翻译失败"));
      break;
  }
  status_->setText(text);
  status_->setAccessibleName(text);
  // A long cause is cut to one line; the whole of it is under the pointer.
  core::widgets::setPlainToolTip(status_, text);
  // The file name's label is heard with the status added, for example "a.md · 翻译完成", so that one
  // label tells both. The test keeps an unchanged status from setting the name again.
  const QString heard = item_.name + QStringLiteral(" · ") + text;
  if (name_->accessibleName() != heard) name_->setAccessibleName(heard);
}

// Shows the translation when three things hold: the card is expanded, the file is done and there
// is text. An expanded card whose file is translated again thus closes its view and opens it again
// with the new text, the flag being kept by the owner.
void FileTranslationCard::setContent() {
  const bool open = expanded_ && item_.status == FileTranslateStatus::done && item_.translatedContent.has_value();
  if (open) {
    // The text is handed over when the view is open, so a collapsed card costs no text layout.
    // Closing just hides the view, which keeps its last text until it opens again.
    content_->setText(*item_.translatedContent);
    content_->setAccessibleName(ttr(table_, "translation.translated_text", "译文"));
  }
  content_->setVisible(open);
}

}  // namespace features::translation
