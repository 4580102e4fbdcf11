/*
 * Turns one tokenize answer into widgets at two levels of detail. TokenizeResultPanel shows the
 * summary with copy and open buttons, or the bare report text if there is no response. Opening the
 * details pushes tokenizeResultPage(), whose five tabs cover overview, tokens, entities, keywords
 * and raw output. The small helpers at the top return widgets without a parent, which get their
 * owner when they are put into a layout, tab or scroll area. Whatever a button or the pager needs
 * later is captured by value, so the views do not depend on the caller's response staying alive.
 */
#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/tokenize/tokenize_card.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_frame.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// A secondary-coloured note, used where a list is empty or was cut short. The colour is handed
// over as a function of the widget, so it is looked up from that widget's theme instead of being
// fixed here.
QLabel* tokHint(const QString& text) {
  auto* label = core::widgets::pageLabel(text, TextRole::bodySmall, nullptr, nullptr, true);
  colorLabel(label, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
  return label;
}

// Stacks the items from top to bottom in a new box. Adding them to its layout makes them children
// of the box, so pass widgets that are not placed elsewhere; the caller has to give the box itself
// a parent.
QWidget* tokColumn(const QList<QWidget*>& items, int spacing) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(spacing);
  for (auto* item : items) {
    column->addWidget(item);
  }
  return box;
}

// Stands in for the whole content of a tab whose list is empty.
QLabel* tokCentered(const QString& text) {
  auto* label = core::widgets::pageLabel(text, TextRole::bodyMedium, nullptr, "muted");
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// A paged table: 20 rows of a long list, with its own pager.
class DebugPagedTable final : public QWidget {
 public:
  using Row = std::function<void(QTableWidget*, int row, int index)>;
  // The context serves only to look up the button texts. The number of columns follows the
  // headers, and the data stays behind the fill function, so the table itself knows nothing about
  // tokens.
  DebugPagedTable(const QString& heading, const QStringList& headers, int count, Row fill, QWidget* context)
      : count_(count), fill_(std::move(fill)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->addWidget(core::widgets::pageLabel(heading, TextRole::titleSmall, this));
    table_ = new QTableWidget(0, static_cast<int>(headers.size()), this);
    table_->setObjectName(QStringLiteral("analysis_debug_token_table"));
    table_->setAccessibleName(heading);
    table_->verticalHeader()->setVisible(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    styleDictionaryTable(table_);
    // Four widths for the four headers that tokenizeResultPage() passes; a change in the number of
    // columns has to be made in both places.
    column->addWidget(tableWithCaptions(table_, headers, {0, 120, 160, 240}), 1);
    auto* pager = new QHBoxLayout;
    pager->addStretch(1);
    position_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary");
    previous_ = core::widgets::pageIconButton(QStringLiteral("chevron_left"), dictText(context, "analysis.debug.common.previous_page", "上一页"), this, {}, 20);
    next_ = core::widgets::pageIconButton(QStringLiteral("chevron_right"), dictText(context, "analysis.debug.common.next_page", "下一页"), this, {}, 20);
    pager->addWidget(position_);
    pager->addWidget(previous_);
    pager->addWidget(next_);
    column->addLayout(pager);
    // Neither button checks the target page, as show() clamps it.
    connect(previous_, &QToolButton::clicked, this, [this] { show(page_ - 1); });
    connect(next_, &QToolButton::clicked, this, [this] { show(page_ + 1); });
    // Has to come last: show() uses the table, the position label and both buttons, which must
    // exist by then.
    show(0);
  }

 private:
  // Shows one page, counted from 0. With 45 entries there are (45 + 19) / 20 = 3 pages; page 2
  // starts at index 40, has 5 rows and reads "41–45 / 45". Exactly 40 entries give 2 pages, not 3.
  // An empty list still has one page, reading "0–0 / 0". Inside this class the name hides
  // QWidget::show().
  void show(int page) {
    const int pages = std::max(1, (count_ + 19) / 20);
    page_ = std::clamp(page, 0, pages - 1);
    const int first = page_ * 20;
    const int rows = std::min(20, count_ - first);
    // Set before filling, because items can only be placed in rows that exist. On a shorter last
    // page this also removes the surplus rows of the page before.
    table_->setRowCount(std::max(0, rows));
    for (int r = 0; r < rows; ++r) {
      fill_(table_, r, first + r);
    }
    position_->setText(QStringLiteral("%1–%2 / %3").arg(count_ == 0 ? 0 : first + 1).arg(first + std::max(0, rows)).arg(count_));
    // Updated on each page change, so the buttons are usable only where there is a page to go to;
    // with a single page both are disabled.
    previous_->setEnabled(page_ > 0);
    next_->setEnabled(page_ + 1 < pages);
  }
  // Fixed at construction; the table does not follow a list that grows or shrinks later.
  int count_;
  // Called again on every page change, so everything it captured must remain valid for as long as
  // the table exists.
  Row fill_;
  int page_ = 0;
  QTableWidget* table_ = nullptr;
  QLabel* position_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
};

// Wraps a tab's content in a padded scroll area. The stretch at the end keeps short content at the
// top instead of spreading it over the height, and the holder's layout is complete before
// setWidget() takes it over.
QWidget* tokScroll(QWidget* content) {
  auto* scroll = pmScrollArea(nullptr);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::xl);
  column->addWidget(content);
  column->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

}  // namespace

// The context supplies translations and does not become the parent, so the caller must place the
// returned widget. The flags should be those of the run that produced the response, since they
// decide which tokens appear in the preview.
QWidget* tokenizeResultSummary(QWidget* context, const AnalysisTokenizeResult& response, const TokenizeReportFlags& flags) {
  QList<QWidget*> stats;
  stats << debugStatChip(QStringLiteral("Language"),
                         response.detectedLanguage.isEmpty() ? dictText(context, "analysis.debug.common.unknown", "未知")
                                                              : response.detectedLanguage,
                         nullptr);
  stats << debugStatChip(QStringLiteral("Tokenizer"),
                         response.tokenizerType.isEmpty() ? QStringLiteral("-") : response.tokenizerType, nullptr);
  // Counts all returned tokens, before the filter that the preview applies below, so the two
  // numbers can differ.
  stats << debugStatChip(QStringLiteral("Tokens"), QString::number(response.tokens.size()), nullptr);
  // Keywords and entities get a chip only when there are some, while language, tokenizer and token
  // count are shown in any case.
  if (response.keywords.size() > 0) {
    stats << debugStatChip(QStringLiteral("Keywords"), QString::number(response.keywords.size()), nullptr);
  }
  if (response.entities.size() > 0) {
    stats << debugStatChip(QStringLiteral("Entities"), QString::number(response.entities.size()), nullptr);
  }
  QList<QWidget*> column;
  column << debugWrap(stats, 8, 6);
  QWidget* keywords = nullptr;
  // The section remains when there are no keywords and then carries a hint, so that an analysis
  // that was not requested is not mistaken for a missing part of the view. Entities are handled in
  // the same way.
  if (response.keywords.size() == 0) {
    keywords = tokHint(dictText(context, "analysis.debug.tokenize.no_keywords_hint",
                                "未返回关键词（请勾选“关键词”开关，或检查后端是否计算/返回 keywords 字段）。"));
  } else {
    QList<QWidget*> chips;
    for (const auto& keyword : response.keywords) {
      // Four decimals keep small scores apart: 0.5 reads "0.5000" and 0.0012 reads "0.0012".
      chips << debugChip(keyword.text + QStringLiteral("  ") + QString::number(keyword.score, 'f', 4), nullptr);
    }
    keywords = debugWrap(chips);
  }
  column << debugSection(QStringLiteral("key"), dictText(context, "analysis.debug.tokenize.keywords", "关键词"), keywords);
  QWidget* entities = nullptr;
  if (response.entities.size() == 0) {
    entities = tokHint(dictText(context, "analysis.debug.tokenize.no_entities_hint", "未返回实体（请勾选“实体”开关，或检查后端 NER 是否启用）。"));
  } else {
    QList<QWidget*> chips;
    for (const auto& entity : response.entities) {
      chips << debugChip(entity.text + QStringLiteral(" [") + entity.label + u']', nullptr);
    }
    entities = debugWrap(chips);
  }
  column << debugSection(QStringLiteral("sell"), dictText(context, "analysis.debug.tokenize.entities", "实体"), entities);
  // These are positions in response.tokens, not tokens, so the loop has to go through visible[i];
  // using i itself would pick the wrong ones as soon as something is filtered out.
  const auto visible = visibleTokenIndices(response, flags.includeStopwords, flags.enforceLength);
  QList<QWidget*> tokenChips;
  // The cap applies after filtering. If 120 of 150 tokens are visible, the first 100 of those get
  // chips, the hint below gives 120 as the total and the statistic above says 150.
  for (int i = 0; i < visible.size() && i < 100; ++i) {
    const auto& token = response.tokens.at(visible[i]);
    QString text = token.text;
    // The tag is added only if the run asked for it and the token has one, as in "run/VERB";
    // otherwise the text stands alone without a trailing slash.
    if (flags.includePos && !token.posTag.isEmpty()) {
      text += u'/' + token.posTag;
    }
    tokenChips << debugChip(text, nullptr, token.isStopword);
  }
  QList<QWidget*> preview{debugWrap(tokenChips)};
  if (visible.size() > 100) {
    preview << tokHint(dictText(context, "analysis.debug.tokenize.tokens_preview_limited", "仅展示前 100 个 token，共 {count} 个。",
                                {{QStringLiteral("count"), static_cast<int>(visible.size())}}));
  }
  column << debugSection(QStringLiteral("segment"), dictText(context, "analysis.debug.tokenize.tokens_preview", "Tokens（预览）"),
                         tokColumn(preview, 6));
  return tokColumn(column, 12);
}

// The presence of a response decides the form: with one the panel shows the summary and a link to
// the details, without one it shows the report as monospaced text. The panel does not change
// afterwards; a new result needs a new panel.
TokenizeResultPanel::TokenizeResultPanel(const QString& report, const std::optional<AnalysisTokenizeResult>& response,
                                         std::function<QString()> inputText, const TokenizeReportFlags& flags,
                                         std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_tokenize_result"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::none, Spacing::xl, Spacing::none, Spacing::none);
  auto* inner = new QWidget;
  auto* innerColumn = new QVBoxLayout(inner);
  innerColumn->setContentsMargins(Insets::none);
  innerColumn->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  header->addWidget(core::widgets::pageIcon(QStringLiteral("analytics"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, inner));
  auto* title = core::widgets::pageLabel(dictText(parent, "analysis.debug.tokenize.result_title", "📋 分析结果"), TextRole::titleSmall, inner);
  header->addWidget(title, 1);
  auto* copy = core::widgets::pageIconButton(QStringLiteral("content_copy"), dictText(parent, "analysis.debug.common.copy_result", "复制结果"), inner, {}, 20);
  copy->setObjectName(QStringLiteral("analysis_tokenize_copy"));
  auto* open = core::widgets::pageIconButton(QStringLiteral("open_in_new"), dictText(parent, "analysis.debug.common.open_details", "在独立页面查看详情"), inner, {}, 20);
  open->setObjectName(QStringLiteral("analysis_tokenize_open"));
  header->addWidget(copy);
  header->addWidget(open);
  innerColumn->addLayout(header);
  QPointer<QWidget> self(this);
  // Shared by the icon in the header and the link below the summary. It copies the report, the
  // response and the text callback, because the constructor's parameters are gone by the time of a
  // click.
  const auto openDetails = [self, report, response, inputText] {
    if (!self) {
      return;
    }
    // Without a response there are no lists to page through, so the report text is opened full
    // screen instead.
    if (!response) {
      showFullScreenResult(self, dictText(self, "analysis.debug.tokenize.result_dialog_title", "分析结果"), report);
      return;
    }
    // The text callback is asked only now, when the page opens, and an unset callback counts as
    // empty text.
    pushDebugPage(self, tokenizeResultPage(self, *response, inputText ? inputText() : QString()));
  };
  QWidget* body = nullptr;
  if (!response) {
    body = debugMonoText(report);
    body->setObjectName(QStringLiteral("analysis_tokenize_report"));
  } else {
    // Made without a parent; it gets one when the wrapper's layout takes it in below.
    auto* more = core::widgets::pageButton(dictText(parent, "analysis.debug.common.view_full_details", "查看完整详情与列表"), "text", nullptr,
                          QStringLiteral("read_more"));
    more->setObjectName(QStringLiteral("analysis_tokenize_view_details"));
    connect(more, &QPushButton::clicked, this, openDetails);
    auto* summary = tokenizeResultSummary(parent, *response, flags);
    auto* wrapper = new QWidget;
    auto* wrapperColumn = new QVBoxLayout(wrapper);
    wrapperColumn->setContentsMargins(Insets::none);
    wrapperColumn->setSpacing(Spacing::lg);
    wrapperColumn->addWidget(summary);
    wrapperColumn->addWidget(more, 0, Qt::AlignHCenter);
    body = wrapper;
  }
  innerColumn->addWidget(body);
  column->addWidget(debugResultBox(inner, 400, 0.25));
  // Copying is left to the owner of the panel, which also holds the report; without a callback the
  // button does nothing.
  connect(copy, &QToolButton::clicked, this, [onCopy] {
    if (onCopy) {
      onCopy();
    }
  });
  connect(open, &QToolButton::clicked, this, openDetails);
}

// The context supplies translations and theme colours, and the returned page has no parent yet.
// The input text is used only for the length line of the raw output, which counts UTF-16 units, so
// an emoji outside the basic plane counts as 2.
QWidget* tokenizeResultPage(QWidget* context, const AnalysisTokenizeResult& response, const QString& inputText) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("analysis_tokenize_result_page"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* copy = core::widgets::pageIconButton(QStringLiteral("data_object"), dictText(context, "analysis.debug.common.copy_json", "复制JSON结构"), page, {}, 20);
  copy->setObjectName(QStringLiteral("analysis_tokenize_copy_json"));
  // Built once from the raw fields of the answer, not from the typed lists shown in the tabs. The
  // handler keeps its own copy of the string, so it does not need the response any more.
  const QString json = fieldNumberJson(response.fields);
  // The button is also the context of the connection, which therefore ends with it; this makes the
  // captured pointer valid whenever the handler runs.
  QObject::connect(copy, &QToolButton::clicked, copy, [copy, json] {
    QGuiApplication::clipboard()->setText(json);
    core::feedback::showSuccess(copy, dictText(copy, "analysis.debug.json_copied", "已复制完整 JSON 结果"));
  });
  column->addWidget(pluginDetailAppBar(page, dictText(context, "analysis.debug.tokenize.detail_title", "分词分析详情"), {copy}));
  auto* tabs = new QTabWidget(page);
  tabs->setObjectName(QStringLiteral("analysis_tokenize_detail_tabs"));
  core::widgets::setAccessibleRole(tabs, QAccessible::PageTabList);
  tabs->setFocusPolicy(Qt::NoFocus);  // its tab bar takes the focus and carries the names
  tabs->setDocumentMode(true);
  // Overview.
  int stopwords = 0;
  for (const auto& token : response.tokens) {
    stopwords += token.isStopword ? 1 : 0;
  }
  QList<QWidget*> overview;
  // The processing time arrives in microseconds and is shown in milliseconds: 1500 becomes "1.50
  // ms". The cast to double comes before the division, so the fraction is not lost.
  overview << debugInfoCard(dictText(context, "analysis.debug.detail.basic_info", "Basic info"),
                            {{dictText(context, "analysis.debug.tokenize.detected_language", "检测语言"),
                              response.detectedLanguage.isEmpty() ? dictText(context, "analysis.debug.tokenize.not_detected", "未检测")
                                                                   : response.detectedLanguage},
                             {dictText(context, "analysis.debug.tokenize.tokenizer_type", "分词器类型"), response.tokenizerType},
                             {dictText(context, "analysis.debug.detail.duration", "耗时"),
                              QString::number(static_cast<double>(response.processingTimeUs) / 1000.0, 'f', 2) + QStringLiteral(" ms")}});
  overview << debugInfoCard(dictText(context, "analysis.debug.detail.statistics", "统计数据"),
                            {{dictText(context, "analysis.debug.tokenize.token_count", "Token 数量"), QString::number(response.tokens.size())},
                             {dictText(context, "analysis.debug.tokenize.entity_count", "实体数量"), QString::number(response.entities.size())},
                             {dictText(context, "analysis.debug.tokenize.keyword_count", "关键词数量"), QString::number(response.keywords.size())},
                             {dictText(context, "analysis.debug.tokenize.stopword_count", "停用词数量"), QString::number(stopwords)}});
  // Without tokens the card for parts of speech is left out altogether; with tokens but no tags it
  // appears with a hint.
  if (response.tokens.size() > 0) {
    const auto counts = posTagCounts(response, 20);
    QWidget* content = nullptr;
    if (counts.isEmpty()) {
      content = tokHint(dictText(context, "analysis.debug.tokenize.no_pos_info", "无词性信息"));
    } else {
      QList<QWidget*> chips;
      for (const auto& [tag, count] : counts) {
        chips << debugChip(tag + QStringLiteral(": ") + QString::number(count), nullptr);
      }
      content = debugWrap(chips);
    }
    overview << debugInfoCard(dictText(context, "analysis.debug.tokenize.pos_distribution", "词性分布"), {}, content);
  }
  tabs->addTab(tokScroll(tokColumn(overview, 16)), dictText(context, "analysis.debug.detail.overview", "概览"));
  // Tokens.
  if (response.tokens.size() == 0) {
    tabs->addTab(tokCentered(dictText(context, "analysis.debug.tokenize.no_tokens", "无分词结果")),
                 dictText(context, "analysis.debug.tokenize.token_list", "分词列表"));
  } else {
    // Both marks are translated once, ahead of time, so that the fill function needs no context
    // widget when a later page is opened.
    const QString stopwordTip = dictText(context, "analysis.debug.tokenize.stopword", "停用词");
    const QString lengthTip = dictText(context, "analysis.debug.tokenize.invalid_length", "长度不符");
    // Lists every token of the answer, unlike the summary's preview, which filters and stops at
    // 100. The fill function holds its own copy of the response, because turning a page calls it
    // long after this function has returned.
    auto* table = new DebugPagedTable(
        dictText(context, "analysis.debug.tokenize.token_list_header", "Token 列表"),
        {dictText(context, "analysis.debug.tokenize.text", "文本"), dictText(context, "analysis.debug.tokenize.pos", "词性"),
         dictText(context, "analysis.debug.tokenize.attributes", "属性"), dictText(context, "analysis.debug.tokenize.synonyms", "同义词")},
        static_cast<int>(response.tokens.size()),
        [response, stopwordTip, lengthTip](QTableWidget* t, int row, int index) {
          const auto& token = response.tokens.at(index);
          // The table owns the items it is given, and setting a new one in a cell deletes the old,
          // so turning pages needs no clean-up.
          t->setItem(row, 0, new QTableWidgetItem(token.text));
          t->setItem(row, 1, new QTableWidgetItem(token.posTag.isEmpty() ? QStringLiteral("-") : token.posTag));
          // A token can carry both marks, joined by a dot, or none, which leaves the cell empty.
          QStringList marks;
          if (token.isStopword) {
            marks << stopwordTip;
          }
          if (!token.isLengthValid) {
            marks << lengthTip;
          }
          t->setItem(row, 2, new QTableWidgetItem(marks.join(QStringLiteral(" · "))));
          t->setItem(row, 3, new QTableWidgetItem(token.synonyms.join(QStringLiteral(", "))));
        },
        context);
    // A plain padded holder instead of tokScroll(): the table scrolls by itself and should take
    // the full height, which the stretch in tokScroll() would compete for.
    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(Insets::all(Spacing::xl));
    holderColumn->addWidget(table);
    tabs->addTab(holder, dictText(context, "analysis.debug.tokenize.token_list", "分词列表"));
  }
  // Entities.
  if (response.entities.size() == 0) {
    tabs->addTab(tokCentered(dictText(context, "analysis.debug.tokenize.no_entities_detected", "未识别到实体")),
                 dictText(context, "analysis.debug.tokenize.entity_recognition", "实体识别"));
  } else {
    QList<QWidget*> cards;
    for (const auto& entity : response.entities) {
      auto* card = new RoundedBox([](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).surfaceContainerLow),
                                                                          toQColor(ThemeContextX::scheme(w).outlineVariant)}; },
                                  10, nullptr);
      auto* row = new QHBoxLayout(card);
      row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
      // A score of zero or below is treated as no confidence given: the badge gets the neutral
      // background and the confidence label is left out.
      const bool scored = entity.score > 0;
      // The badge has room for the first two characters of the label only, so "PERSON" shows as
      // "PE"; the full label follows in the second line of the card. The colour function captures
      // scored by value because it can be called after this loop iteration has ended.
      auto* badge = new PluginChip(entity.label.left(2),
                                   [scored](const QWidget* w) {
                                     const auto& s = ThemeContextX::scheme(w);
                                     return PluginChip::Colors{toQColor(s.onSurface),
                                                               scored ? withAlpha(toQColor(s.primaryContainer), 0.7)
                                                                      : toQColor(ThemeContextX::statusVisual(w).neutralBackground),
                                                               QColor()};
                                   },
                                   card, 10, 16);
      badge->setFixedSize(32, 32);
      badge->setAlignment(Qt::AlignCenter);
      row->addWidget(badge);
      auto* text = new QVBoxLayout;
      auto* name = core::widgets::pageLabel(entity.text, TextRole::bodyLarge, card);
      name->setTextInteractionFlags(Qt::TextSelectableByMouse);
      text->addWidget(name);
      text->addWidget(core::widgets::pageLabel(entity.label + QStringLiteral(" (") + entity.type + u')', TextRole::bodySmall, card, "secondary"));
      row->addLayout(text, 1);
      if (scored) {
        // Two decimals are enough here: 0.876 reads "0.88".
        row->addWidget(core::widgets::pageLabel(dictText(context, "analysis.debug.detail.confidence_value", "置信度: {value}",
                                        {{QStringLiteral("value"), QString::number(entity.score, 'f', 2)}}),
                               TextRole::labelMedium, card));
      }
      cards << card;
    }
    tabs->addTab(tokScroll(tokColumn(cards, 8)), dictText(context, "analysis.debug.tokenize.entity_recognition", "实体识别"));
  }
  // Keywords.
  if (response.keywords.size() == 0) {
    tabs->addTab(tokCentered(dictText(context, "analysis.debug.tokenize.no_keywords", "无关键词")),
                 dictText(context, "analysis.debug.tokenize.keywords", "关键词"));
  } else {
    QList<QWidget*> rows;
    // The rank is simply the position in the answer, starting at 1. Nothing is sorted here, so the
    // numbers follow the scores only if the answer came in that order.
    int rank = 1;
    for (const auto& keyword : response.keywords) {
      auto* row = new QWidget;
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
      auto* number = core::widgets::pageLabel(QString::number(rank++), TextRole::titleMedium, row);
      colorLabel(number, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); });
      // A fixed width keeps the keywords aligned when the rank grows from one digit to two or
      // three.
      number->setFixedWidth(32);
      layout->addWidget(number);
      auto* text = core::widgets::pageLabel(keyword.text, TextRole::bodyLarge, row);
      // The label's own font is copied and only its weight changed, so the size and family of the
      // text role are kept.
      QFont f = text->font();
      f.setBold(true);
      text->setFont(f);
      text->setTextInteractionFlags(Qt::TextSelectableByMouse);
      layout->addWidget(text, 1);
      layout->addWidget(core::widgets::pageLabel(QStringLiteral("Score: ") + QString::number(keyword.score, 'f', 4), TextRole::bodySmall, row, "secondary"));
      // Each row brings its own divider, the last one included. The column is built with spacing
      // 0, so only the rows' margins separate text and line.
      rows << row << pluginDivider(nullptr);
    }
    tabs->addTab(tokScroll(tokColumn(rows, 0)), dictText(context, "analysis.debug.tokenize.keywords", "关键词"));
  }
  // Raw output.
  tabs->addTab(tokScroll(debugMonoText(QStringLiteral("// Input Text Length: ") + QString::number(inputText.size()) +
                                       QStringLiteral("\n\n") + fieldNumberPrinted(response.fields))),
               dictText(context, "analysis.debug.detail.raw_output", "原始输出"));
  // One icon per tab, in the order in which the tabs were added. Each part above adds exactly one
  // tab whether its list is empty or not, which makes five. The loop runs over the tabs, so a
  // further tab needs an entry here at the same position, or the array would be read past its end.
  const char* icons[] = {"dashboard", "list", "sell", "key", "code"};
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setTabIcon(i, core::theme::MaterialIcons::icon(QString::fromLatin1(icons[i]),
                                                         toQColor(ThemeContextX::scheme(context).onSurfaceVariant), 18));
  }
  column->addWidget(tabs, 1);
  return page;
}

}  // namespace features::plugin_manager::analysis
