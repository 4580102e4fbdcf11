// The hash values and the verify section of the file hash page.

#include "core/feedback/app_feedback.h"

#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Row order of the values card. buildHashRow indexes this by row number, while buildHashResults
// makes five rows and treats index 3, SHA-512, as the long one, so adding or moving an entry means
// changing that loop as well.
const char* const kHashRowLabels[] = {"MD5", "SHA-1", "SHA-256", "SHA-512", "CRC32"};

// The label comes back through title with no text yet, so the caller can keep it in a member and
// set the words when the language is known. The returned row is in no layout until the caller adds
// it.
QWidget* sectionTitle(QWidget* parent, const QString& icon, QLabel** title) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
  layout->addWidget(dtIconLabel(row, icon, IconTone::primary, 20));
  *title = dtLabel(row, core::theme::TextRole::titleMedium);
  (*title)->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // The role lets a screen reader treat the section titles as headings instead of loose text.
  core::widgets::setAccessibleRole(*title, QAccessible::Heading);
  layout->addWidget(*title, 1);
  return row;
}

// Calls fit whenever a watched widget's size, font or style changes.
class RefitOnChange final : public QObject {
 public:
  // The parent owns the filter. A callback that captures the page is sound here because the filter
  // is a child of the verify input, which itself lives inside the page.
  RefitOnChange(QObject* parent, std::function<void()> fit) : QObject(parent), fit_(std::move(fit)) {}

 protected:
  // A filter runs before the watched widget handles the event, but on a resize the new size is
  // already set, so fit measures current geometry.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::FontChange:
      case QEvent::StyleChange: fit_(); break;
      default: break;
    }
    // The event is passed on after fit, so the widget still does its own resize or style work.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> fit_;
};

}  // namespace

// Runs on each text change and, through RefitOnChange, on size, show, font and style changes of
// the input or its viewport, since each of these can change how many lines the text wraps to.
void FileHashPage::fitVerifyInput() {
  // As tall as its lines (the placeholder's one at least), up to two, or six when compact; only
  // more lines than that scroll.
  const int most = compact_ ? 6 : 2;
  // A plain text edit's layout reports the document height in lines, not pixels, so the result can
  // be clamped as a line count directly.
  const double laidLines = verifyInput_->document()->documentLayout()->documentSize().height();
  // Empty text still gives one line. Three laid-out lines give a height of 2 in the wide layout,
  // where the third scrolls, and of 3 when compact.
  const int lines = std::clamp(static_cast<int>(std::ceil(laidLines)), 1, most);
  // Frame and padding: what the laid-out input holds beside its viewport (none yet before that).
  const int chrome = verifyInput_->height() - verifyInput_->viewport()->height();
  // The setFixedHeight below raises a resize that comes back here through the filter; the flag
  // ends that second call before it can set a height again.
  if (chrome < 0 || fittingVerifyInput_) return;
  const QScopedValueRollback<bool> fitting(fittingVerifyInput_, true);
  // The text edit keeps its scroll bar unless one pixel more than the lines and margins shows.
  const int text = static_cast<int>(std::ceil(lines * QFontMetricsF(verifyInput_->font()).lineSpacing() +
                                              2 * verifyInput_->document()->documentMargin())) + 2;
  // With two lines of 18 px, a document margin of 4 and a chrome of 16, text is 2 × 18 + 2 × 4 + 2
  // = 46 and the height 62.
  const int height = text + chrome;
  if (verifyInput_->height() != height) verifyInput_->setFixedHeight(height);
}

// The column must already have a layout, as the finished block is added to it at the end. Titles
// and verify texts are created empty, and each call appends its rows to rows_.
void FileHashPage::buildHashResults(QWidget* column) {
  results_ = new QWidget(column);
  auto* layout = new QVBoxLayout(results_);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::mdPlus);
  layout->addWidget(sectionTitle(results_, QStringLiteral("tag"), &valuesTitle_));
  auto* card = new QFrame(results_);
  card->setProperty("surface", QStringLiteral("card"));
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(Spacing::xl, Spacing::md, Spacing::md, Spacing::md);
  rows->setSpacing(Spacing::none);
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      rows->addWidget(dtDivider(card));
    }
    // Only index 3 is long: SHA-512 has 128 hex digits, twice as many as SHA-256.
    rows->addWidget(buildHashRow(card, i, i == 3));
  }
  layout->addWidget(card);

  layout->addWidget(sectionTitle(results_, QStringLiteral("verified_user"), &verifyTitle_));
  verifyBox_ = new QFrame(results_);
  verifyBox_->setObjectName(QStringLiteral("file_hash_verify_box"));
  auto* box = new QVBoxLayout(verifyBox_);
  box->setContentsMargins(Insets::all(Spacing::mdPlus));
  verifyInput_ = new QPlainTextEdit(verifyBox_);
  verifyInput_->setObjectName(QStringLiteral("file_hash_verify_input"));
  verifyInput_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab leaves the input instead of typing a tab character, so the keyboard can reach the widgets
  // after it.
  verifyInput_->setTabChangesFocus(true);
  // One filter watches both the input and its viewport, because the viewport can change width on
  // its own when a scroll bar comes or goes, and that wraps the text anew.
  auto* refit = new RefitOnChange(verifyInput_, [this] { fitVerifyInput(); });
  verifyInput_->installEventFilter(refit);
  verifyInput_->viewport()->installEventFilter(refit);
  // The height follows every change of text, but the check is skipped while settingVerifyText_ is
  // up, so a change made under that flag leaves the verdict alone.
  connect(verifyInput_, &QPlainTextEdit::textChanged, this, [this] {
    fitVerifyInput();
    if (!settingVerifyText_) {
      verifyHash();
    }
  });
  box->addWidget(verifyInput_);
  verifyStrip_ = new QFrame(verifyBox_);
  verifyStrip_->setObjectName(QStringLiteral("file_hash_verify_strip"));
  auto* strip = new QHBoxLayout(verifyStrip_);
  strip->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  verifyIcon_ = new QLabel(verifyStrip_);
  verifyText_ = dtPlainLabel(verifyStrip_, core::theme::TextRole::bodyMedium);
  strip->addWidget(verifyIcon_);
  strip->addWidget(verifyText_, 1);
  box->addWidget(verifyStrip_);
  layout->addWidget(verifyBox_);
  column->layout()->addWidget(results_);
}

// The index picks the label and the object names. Rows land in rows_ in call order, so calling
// with 0 to 4 in turn keeps rows_[i] on label i.
QWidget* FileHashPage::buildHashRow(QWidget* parent, int index, bool isLong) {
  auto* row = new QWidget(parent);
  auto* grid = new QGridLayout(row);
  grid->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
  auto* label = dtLabel(row, core::theme::TextRole::labelLarge, "primary");
  core::widgets::setPlainText(label, QString::fromLatin1(kHashRowLabels[index]));
  label->setStyleSheet(QStringLiteral("font-weight: 700;"));
  label->setFixedWidth(80);
  // Read-only text that breaks anywhere: a SHA-512 value is one word wider than a narrow window.
  auto* value = new QPlainTextEdit(row);
  value->setObjectName(QStringLiteral("file_hash_value_") + QString::number(index));
  value->setReadOnly(true);
  value->setFrameShape(QFrame::NoFrame);
  value->setTabChangesFocus(true);
  value->setWordWrapMode(QTextOption::WrapAnywhere);
  value->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  value->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  value->document()->setDocumentMargin(0);
  // Takes the text from the label, so it has to come after setPlainText above.
  value->setAccessibleName(label->text());
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(isLong ? 12 : 14);
  // The font goes in the style sheet too: the app's sheet sets the text fields' size.
  value->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 0px;"
                                      " font-family: \"%1\"; font-size: %2px; }")
                           .arg(mono.family())
                           .arg(mono.pixelSize()));
  value->setFont(mono);
  // Both scroll bars are off, so the height itself has to show the text: with a line spacing of
  // 15, a long value gets 15 × 2 + 4 = 34 px and a short one of spacing 17 gets 21.
  value->setFixedHeight(QFontMetrics(mono).lineSpacing() * (isLong ? 2 : 1) + 4);
  auto* copy = dtIconButton(row, QStringLiteral("file_hash_copy_") + QString::number(index), QStringLiteral("content_copy"));
  // The text is read at the click, so the button copies whatever the row shows then and needs no
  // new connection for a new result. Without a feedback object the copy still happens, just with
  // no message.
  connect(copy, &QToolButton::clicked, this, [this, value, label] {
    QGuiApplication::clipboard()->setText(value->toPlainText());
    if (auto* fb = feedback()) {
      fb->success(t("document_tools.hash_copied", QStringLiteral("{label} copied to clipboard"),
                    {{QStringLiteral("label"), label->text()}}));
    }
  });
  // Top alignment puts the SHA-512 label beside the first of its two lines.
  grid->addWidget(label, 0, 0, isLong ? Qt::AlignTop : Qt::AlignVCenter);
  grid->addWidget(value, 0, 1, Qt::AlignVCenter);
  grid->addWidget(copy, 0, 2);
  grid->setColumnStretch(1, 1);
  rows_.append({label, value, copy});
  return row;
}

// Sets verdict_ and verifyMessage_ together, so the message belongs to the verdict, then asks for
// a redraw.
void FileHashPage::verifyHash() {
  const QString text = core::utils::trimmed(verifyInput_->toPlainText());
  // Spaces and line breaks around a pasted value are dropped first. Blank input, or no result to
  // compare with, clears both fields, so an earlier verdict does not linger.
  if (text.isEmpty() || !result_) {
    verifyMessage_.reset();
    verdict_.reset();
  } else if (const auto type = result_->getMatchedType(text)) {
    verdict_ = Verdict::matched;
    verifyMessage_ = t("document_tools.hash_match_success", QStringLiteral("Match found. Hash type: {type}"),
                       {{QStringLiteral("type"), *type}});
  } else {
    verdict_ = Verdict::notMatched;
    verifyMessage_ = t("document_tools.hash_match_failed", QStringLiteral("Hash value does not match"));
  }
  scheduleUpdate();
}

}  // namespace features::document_tools
