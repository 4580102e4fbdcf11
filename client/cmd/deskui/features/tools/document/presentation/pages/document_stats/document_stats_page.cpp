/*
 * Builds the two-panel statistics page and carries text from the editor to the figures shown.
 * Typing, pasting, clear() and a loaded file all change input_, whose change signal leads to
 * onTextChanged() and from there to analyzeText(). The analysis leaves its answer in stats_ and
 * words_, and render() chooses between the empty hint and the statistics by whether stats_ is set.
 * File reads and analyses are coroutines that may end after the page has moved on or gone, so they
 * check alive() and their counters or flags before touching it.
 */
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "features/tools/document/services/text_file_reader.h"

#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Extensions are given without a dot, as the file dialog's filter receives them. The list is built
// on the first call and lives until the program ends, so handing out a reference is fine.
const QStringList& statsFileExtensions() {
  static const QStringList list{"txt", "md", "json", "xml", "html", "css", "js", "dart",
                                "py",  "go", "java", "c",   "cpp",  "h",   "yaml", "yml"};
  return list;
}

}  // namespace

DocumentStatsPage::DocumentStatsPage(QWidget* parent) : DocumentToolPage(QStringLiteral("document_stats"), parent) {
  openFile_ = dtIconButton(appBar(), QStringLiteral("document_stats_open_file"), QStringLiteral("folder_open"));
  copy_ = dtIconButton(appBar(), QStringLiteral("document_stats_copy"), QStringLiteral("content_copy"));
  appBar()->addAction(openFile_);
  appBar()->row()->addSpacing(8);
  appBar()->addAction(copy_);
  appBar()->row()->addSpacing(8);
  connect(openFile_, &QToolButton::clicked, this, [this] { loadFile(); });
  connect(copy_, &QToolButton::clicked, this, [this] { copyStats(); });

  auto* inputPanel = new QWidget;
  auto* statsPanel = new QWidget;
  setupInputPanel(inputPanel);
  setupStatsPanel(statsPanel);
  auto* layout = new core::widgets::AdaptiveSidePanelLayout(inputPanel, statsPanel, {}, this);
  body()->addWidget(layout, 1);
}

void DocumentStatsPage::setupInputPanel(QWidget* panel) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new QWidget(panel);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Spacing::xl, Spacing::mdPlus, Spacing::lg, Spacing::mdPlus);
  row->addWidget(dtIconLabel(header, QStringLiteral("edit_note"), IconTone::primary, 20));
  inputTitle_ = dtLabel(header, core::theme::TextRole::titleSmall);
  inputTitle_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  row->addWidget(inputTitle_);
  fileName_ = dtLabel(header, core::theme::TextRole::bodySmall, "secondary");
  // A QLabel guesses the format by default, so a file named "<b>a</b>.txt" would be shown as bold
  // text instead of by its real name.
  fileName_->setTextFormat(Qt::PlainText);
  row->addWidget(fileName_, 1);
  clear_ = new QPushButton(header);
  clear_->setObjectName(QStringLiteral("document_stats_clear"));
  core::theme::setVariant(clear_, "variant", "text");
  connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
  row->addWidget(clear_);
  column->addWidget(header);
  column->addWidget(dtDivider(panel));
  input_ = new QPlainTextEdit(panel);
  input_->setObjectName(QStringLiteral("document_stats_input"));
  input_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  input_->setFrameShape(QFrame::NoFrame);
  input_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; border-radius: 0px; background: transparent; }"));
  // This one signal covers typing, pasting, setPlainText() in loadFile() and clear(), so none of
  // them has to start an analysis itself.
  connect(input_, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
  column->addWidget(input_, 1);
}

// The order of the pages in statsStack_ matters: the hint goes in first as index 0 and the
// scrolling statistics second as index 1, the numbers render() switches between.
void DocumentStatsPage::setupStatsPanel(QWidget* panel) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  statsStack_ = new QStackedWidget(panel);
  auto* empty = new QWidget(statsStack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(dtIconLabel(empty, QStringLiteral("analytics"), IconTone::muted, 64), 0, Qt::AlignHCenter);
  emptyHint_ = dtLabel(empty, core::theme::TextRole::bodyMedium, "secondary");
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addStretch(1);
  statsStack_->addWidget(empty);

  auto* scroll = new QScrollArea(statsStack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("document_stats_content"));
  auto* sections = new QVBoxLayout(content);
  sections->setContentsMargins(Insets::all(Spacing::xl));
  sections->setSpacing(Spacing::lg);
  buildCards(content);
  buildDistribution(content);
  buildReadingCard(content);
  // Added after the three builders, so that spare height gathers below what they put into this
  // layout.
  sections->addStretch(1);
  scroll->setWidget(content);
  statsStack_->addWidget(scroll);
  column->addWidget(statsStack_);
}

void DocumentStatsPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  scheduleUpdate();
}

// Emptied text needs no analysis: the figures are dropped at once, and a rerun that was asked for
// is called off. A run still under way is left to end by itself, and its answer is refused if the
// field is still empty then.
void DocumentStatsPage::onTextChanged() {
  ++textVersion_;
  if (input_->document()->isEmpty()) {
    stats_.reset();
    words_.reset();
    changedWhileAnalyzing_ = false;
    scheduleUpdate();
    return;
  }
  analyzeText();
}

// Keeps at most one analysis going. Typing "a" starts a run; if "ab" and "abc" follow while it
// works, both only set changedWhileAnalyzing_, and a single further run then reads "abc". It must
// be called on the GUI thread, since it reads the editor and the flags without a lock.
void DocumentStatsPage::analyzeText() {
  if (analyzing_) {
    changedWhileAnalyzing_ = true;
    return;
  }
  analyzing_ = true;
  changedWhileAnalyzing_ = false;
  const QString text = input_->toPlainText();
  const std::uint64_t version = textVersion_;
  // The lambda captures nothing and takes its data as parameters, because parameters are copied
  // into the coroutine's frame, while captures would die with the temporary lambda at the first
  // suspension.
  [](DocumentStatsPage* self, QString text, std::uint64_t version) -> QCoro::Task<> {
    // Taken before the first co_await, while the page surely exists; afterwards it is the one
    // thing that may be asked before self is used.
    const auto alive = self->alive();
    struct Outcome {
      DocumentStats stats;
      QList<WordFrequency> words;
    };
    std::optional<Outcome> outcome;
    try {
      // The worker gets its own copy of the text and never reaches the page or its widgets, which
      // belong to the GUI thread.
      auto work = [text] {
        const auto& service = DocumentStatsService::instance();
        return Outcome{service.analyzeText(text), service.wordFrequency(text)};
      };
      outcome = co_await core::async::runOnWorker(work);
    } catch (...) {
      // The previous statistics stay.
    }
    if (!alive) {
      co_return;
    }
    // Must be lowered before the rerun below, or analyzeText() would take the finished run for a
    // live one and return without starting.
    self->analyzing_ = false;
    // An emptied field cleared the panel meanwhile; its answer is of an older text.
    if (outcome && !self->input_->document()->isEmpty() && version <= self->textVersion_) {
      self->stats_ = outcome->stats;
      self->words_ = outcome->words;
    }
    self->scheduleUpdate();
    if (self->changedWhileAnalyzing_ && !self->input_->document()->isEmpty()) {
      self->analyzeText();
    }
  }(this, text, version);
}

// Only the first picked path is used. The text then enters through the editor, so a loaded file
// takes the same way to the statistics as typed text.
void DocumentStatsPage::loadFile() {
  const QStringList picked = dialogs()->openFiles(this, t("document_tools.select_text_file", QStringLiteral("选择文本文件")),
                                                  statsFileExtensions(), false);
  if (picked.isEmpty()) {
    return;
  }
  const QString path = picked.first();
  // Counted after the dialog was accepted, so cancelling it leaves an earlier read valid. If file
  // A is pick 1 and file B pick 2, a late A finds 1 != 2 and neither its text nor its failure
  // reaches the page.
  const std::uint64_t pick = ++filePick_;
  [](DocumentStatsPage* self, QString path, std::uint64_t pick) -> QCoro::Task<> {
    const auto alive = self->alive();
    QString text;
    try {
      text = co_await readUtf8TextFile(path);
    } catch (...) {
      if (alive && pick == self->filePick_) {
        self->postFailure(self->t("document_tools.open_file_failed", QStringLiteral("Open file failed: {error}"),
                                  {{QStringLiteral("error"), self->failureText(std::current_exception())}}),
                          std::current_exception(), core::feedback::AppFeedbackDataState::unchanged);
      }
      co_return;
    }
    if (!alive || pick != self->filePick_) {
      co_return;
    }
    // The path is stored only once the read has succeeded, so a failed read keeps the former name
    // and text together.
    self->filePath_ = path;
    self->input_->setPlainText(text);
    self->scheduleUpdate();
  }(this, path, pick);
}

// Raising filePick_ first keeps a file still being read from filling the field again after it was
// cleared.
void DocumentStatsPage::clear() {
  ++filePick_;
  input_->clear();
  filePath_.reset();
  stats_.reset();
  words_.reset();
  scheduleUpdate();
}

void DocumentStatsPage::copyStats() {
  // The button shows as soon as there is text, but the first analysis may not have ended yet; a
  // click in that gap does nothing.
  if (!stats_) {
    return;
  }
  QGuiApplication::clipboard()->setText(documentStatsReport(*stats_));
  if (auto* fb = feedback()) {
    fb->success(t("document_tools.stats_copied", QStringLiteral("统计结果已复制到剪贴板")));
  }
}

// Derives what is visible from the fields, so it can be run again at any time. Other methods
// change the state and call scheduleUpdate() instead of setting these widgets themselves.
void DocumentStatsPage::render() {
  appBar()->setTitle(t("document_tools.document_stats", QStringLiteral("文档统计")), t("document_tools.back", QStringLiteral("返回")));
  const QString open = t("document_tools.open_file", QStringLiteral("打开文件"));
  // Tooltips may be read as rich text, so a "<" in a translation is escaped there. The accessible
  // name is plain text and takes the string as it is.
  openFile_->setToolTip(open.toHtmlEscaped());
  openFile_->setAccessibleName(open);
  const QString copy = t("document_tools.copy_stats", QStringLiteral("复制统计"));
  copy_->setToolTip(copy.toHtmlEscaped());
  copy_->setAccessibleName(copy);
  const bool hasText = !input_->document()->isEmpty();
  copy_->setVisible(hasText);
  clear_->setVisible(hasText);
  clear_->setText(t("document_tools.clear", QStringLiteral("清空")));
  inputTitle_->setText(t("document_tools.text_content", QStringLiteral("文本内容")));
  fileName_->setVisible(filePath_.has_value());
  if (filePath_) {
    fileName_->setText(QFileInfo(*filePath_).fileName());
  }
  input_->setPlaceholderText(t("document_tools.stats_hint_text",
                               QStringLiteral("在此粘贴或输入文本，或点击右上角按钮打开文件...\n\n统计结果将实时显示在右侧面板。")));
  input_->setAccessibleName(t("document_tools.text_content", QStringLiteral("文本内容")));
  emptyHint_->setText(t("document_tools.stats_empty_hint", QStringLiteral("输入文本后显示统计")));
  statsStack_->setCurrentIndex(stats_ ? 1 : 0);
  if (stats_) {
    renderInsights();
  }
}

}  // namespace features::document_tools
