/*
 * Runs a chosen text operation on the input editor and shows the outcome in a read-only output
 * editor. A table ties each operation's key to its tab, label and icon; tabs and chips pick a key
 * into selected_, and transform passes it to runTextTransform, on the Qt thread for short texts
 * and on a worker for long ones. run_ numbers the requests, so a late worker result cannot
 * overwrite newer output. settingText_ keeps the page's own changes to the input from starting a
 * transform. Handlers end in scheduleUpdate, and render writes labels, counts and checked states.
 */
#include "features/tools/document/presentation/pages/text_transform_page.h"

#include "core/async/worker.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/file/safe_output_file.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/services/text_file_reader.h"
#include "features/tools/document/services/text_transform_service.h"

#include <QBoxLayout>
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
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// What a screen reader says for a label such as "snake_case": the words, not an identifier.
QString spokenTransformLabel(QString label) {
  label.replace(QLatin1Char('_'), QLatin1Char(' '));
  return label;
}

const core::log::TaggedLogger& textTransformLog() {
  static const core::log::TaggedLogger logger(QStringLiteral("TextTransformPage"));
  return logger;
}

// Texts up to this size are transformed at once; larger ones off the Qt thread.
constexpr qsizetype kInlineTransformUnits = 64 * 1024;

// group is matched by text with the group of the rows in textTransformTable, so the two spellings
// must agree; a tab whose group has no rows would show no chips.
struct TabSpec {
  const char* group;
  const char* labelKey;
  const char* fallback;
};
// The position is the tab's number: the TextTransformTab value is cast to it, tabButtons_ follows
// it and currentTab_ holds it. Moving an entry therefore changes which tab an enum value opens.
// The loops in the constructor and in render run to 7, the length of this table, and have to grow
// with it.
const TabSpec kTransformTabs[] = {
    {"case", "document_tools.case_convert_tab", "Case"},      {"chinese", "document_tools.chinese_convert_tab", "Chinese"},
    {"pinyin", "document_tools.pinyin_tab", "Pinyin"},        {"width", "document_tools.width_tab", "Full/Half"},
    {"clean", "document_tools.text_clean_tab", "Cleanup"},    {"extract", "document_tools.extract_tab", "Extract"},
    {"lines", "document_tools.line_processing_tab", "Lines"},
};

const QStringList& transformFileExtensions() {
  static const QStringList list{"txt", "md", "json", "xml", "html", "css", "js"};
  return list;
}

QPlainTextEdit* monoEditor(QWidget* parent, const QString& name, bool readOnly) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setObjectName(name);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  edit->setReadOnly(readOnly);
  // Set after setReadOnly, which picks interaction flags of its own. With both flags the result
  // can be selected by mouse or keyboard, though not changed.
  if (readOnly) {
    edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }
  return edit;
}

}  // namespace

// Row order matters twice: chips appear in it, and the first row of a group is that group's
// default. A key has to be unique, since lookups go by it, and runTextTransform must know it, or
// choosing the chip returns the text as it was. The strings are the key, the group, the
// translation key, the fallback label and the icon name.
const QList<TextTransformInfo>& textTransformTable() {
  static const QList<TextTransformInfo> table{
      {"toUpperCase", "case", "document_tools.to_uppercase", "UPPERCASE", "text_increase"},
      {"toLowerCase", "case", "document_tools.to_lowercase", "lowercase", "text_decrease"},
      {"toTitleCase", "case", "document_tools.to_title_case", "Title Case", "title"},
      {"toSentenceCase", "case", "document_tools.to_sentence_case", "Sentence case", "short_text"},
      {"toggleCase", "case", "document_tools.toggle_case", "tOGGLE cASE", "swap_vert"},
      {"toCamelCase", "case", "document_tools.to_camel_case", "camelCase", "code"},
      {"toPascalCase", "case", "document_tools.to_pascal_case", "PascalCase", "code"},
      {"toSnakeCase", "case", "document_tools.to_snake_case", "snake_case", "code"},
      {"toKebabCase", "case", "document_tools.to_kebab_case", "kebab-case", "code"},
      {"toConstantCase", "case", "document_tools.to_constant_case", "CONSTANT_CASE", "code"},
      {"toTraditional", "chinese", "document_tools.to_traditional", "Simplified to Traditional", "translate"},
      {"toSimplified", "chinese", "document_tools.to_simplified", "Traditional to Simplified", "translate"},
      {"toPinyinWithTone", "pinyin", "document_tools.to_pinyin_tone", "Pinyin (with tone)", "record_voice_over"},
      {"toPinyin", "pinyin", "document_tools.to_pinyin", "Pinyin (no tone)", "record_voice_over"},
      {"toPinyinInitials", "pinyin", "document_tools.to_pinyin_initials", "Pinyin Initials", "abc"},
      {"toPinyinWithToneNumber", "pinyin", "document_tools.to_pinyin_number", "Pinyin (number tone)", "pin"},
      {"addPinyinBracket", "pinyin", "document_tools.pinyin_bracket", "Pinyin (brackets)", "data_object"},
      {"addPinyinInline", "pinyin", "document_tools.pinyin_square_bracket", "Pinyin (square brackets)", "data_array"},
      {"toHalfWidth", "width", "document_tools.to_halfwidth", "Fullwidth to Halfwidth", "compress"},
      {"toFullWidth", "width", "document_tools.to_fullwidth", "Halfwidth to Fullwidth", "expand"},
      {"trimSpaces", "clean", "document_tools.trim_spaces", "Trim Spaces", "space_bar"},
      {"trimEmptyLines", "clean", "document_tools.trim_empty_lines", "Trim Empty Lines", "vertical_align_center"},
      {"collapseWhitespace", "clean", "document_tools.collapse_whitespace", "Collapse Whitespace", "compress"},
      {"removeAllWhitespace", "clean", "document_tools.remove_whitespace", "Remove Whitespace", "format_clear"},
      {"stripHtmlTags", "clean", "document_tools.strip_html", "Strip HTML Tags", "code_off"},
      {"removeSpecialChars", "clean", "document_tools.remove_special_chars", "Remove Special Chars", "block"},
      {"removeNumbers", "clean", "document_tools.remove_numbers", "Remove Numbers", "exposure_neg_1"},
      {"keepOnlyNumbers", "extract", "document_tools.keep_numbers", "Keep Only Numbers", "pin"},
      {"keepOnlyLetters", "extract", "document_tools.keep_letters", "Keep Only Letters", "abc"},
      {"keepOnlyChinese", "extract", "document_tools.keep_chinese", "Keep Only Chinese", "translate"},
      {"sortLinesAsc", "lines", "document_tools.sort_lines_asc", "Sort Lines (Asc)", "arrow_upward"},
      {"sortLinesDesc", "lines", "document_tools.sort_lines_desc", "Sort Lines (Desc)", "arrow_downward"},
      {"removeDuplicateLines", "lines", "document_tools.dedup_lines", "Deduplicate Lines", "filter_list"},
      {"reverseLines", "lines", "document_tools.reverse_lines", "Reverse Lines", "swap_vert"},
      {"addLineNumbers", "lines", "document_tools.add_line_numbers", "Add Line Numbers", "format_list_numbered"},
      {"removeLineNumbers", "lines", "document_tools.remove_line_numbers", "Remove Line Numbers", "format_list_bulleted"},
      {"reverseText", "lines", "document_tools.reverse_text", "Reverse Text", "undo"},
  };
  return table;
}

// The tab value is used as an index without a range check, so it has to name an entry of
// kTransformTabs.
QString textTransformGroupId(TextTransformTab tab) { return QString::fromLatin1(kTransformTabs[static_cast<int>(tab)].group); }

// Takes the first matching row: "lines" gives sortLinesAsc and "extract" gives keepOnlyNumbers. A
// group without rows falls back to toUpperCase, so the result is a key that runTextTransform
// knows.
QString defaultTransformOf(const QString& group) {
  for (const auto& row : textTransformTable()) {
    if (row.group == group) {
      return row.key;
    }
  }
  return QStringLiteral("toUpperCase");
}

// Runs on the Qt thread or on a worker, depending on the text's size, so it uses its arguments and
// the service and nothing of the page. The map is built on the first call, which C++ guards for
// local statics even when two threads arrive together, and is just read after that.
QString runTextTransform(const QString& key, const QString& text) {
  using S = TextTransformService;
  static const QHash<QString, QString (S::*)(const QString&) const> ops{
      {"toUpperCase", &S::toUpperCase},       {"toLowerCase", &S::toLowerCase},
      {"toTitleCase", &S::toTitleCase},       {"toSentenceCase", &S::toSentenceCase},
      {"toggleCase", &S::toggleCase},         {"toCamelCase", &S::toCamelCase},
      {"toPascalCase", &S::toPascalCase},     {"toSnakeCase", &S::toSnakeCase},
      {"toKebabCase", &S::toKebabCase},       {"toConstantCase", &S::toConstantCase},
      {"toTraditional", &S::toTraditional},   {"toSimplified", &S::toSimplified},
      {"toPinyinWithTone", &S::toPinyinWithTone}, {"toPinyin", &S::toPinyin},
      {"toPinyinInitials", &S::toPinyinInitials}, {"toPinyinWithToneNumber", &S::toPinyinWithToneNumber},
      {"toHalfWidth", &S::toHalfWidth},       {"toFullWidth", &S::toFullWidth},
      {"trimSpaces", &S::trimSpaces},         {"trimEmptyLines", &S::trimEmptyLines},
      {"collapseWhitespace", &S::collapseWhitespace}, {"removeAllWhitespace", &S::removeAllWhitespace},
      {"stripHtmlTags", &S::stripHtmlTags},   {"removeSpecialChars", &S::removeSpecialChars},
      {"removeNumbers", &S::removeNumbers},   {"keepOnlyNumbers", &S::keepOnlyNumbers},
      {"keepOnlyLetters", &S::keepOnlyLetters}, {"keepOnlyChinese", &S::keepOnlyChinese},
      {"sortLinesAsc", &S::sortLinesAsc},     {"sortLinesDesc", &S::sortLinesDesc},
      {"removeDuplicateLines", &S::removeDuplicateLines}, {"reverseLines", &S::reverseLines},
      {"addLineNumbers", &S::addLineNumbers}, {"removeLineNumbers", &S::removeLineNumbers},
      {"reverseText", &S::reverseText},
  };
  const auto& service = S::instance();
  // The two annotation operations share one method that needs a style argument, so they do not fit
  // the map's pointer type and are handled before the lookup.
  if (key == QStringLiteral("addPinyinBracket")) {
    return service.addPinyinAnnotation(text, QStringLiteral("bracket"));
  }
  if (key == QStringLiteral("addPinyinInline")) {
    return service.addPinyinAnnotation(text, QStringLiteral("inline"));
  }
  // A key missing from the map yields a null member pointer, and the text is then returned
  // unchanged instead of calling through it.
  const auto op = ops.value(key);
  return op == nullptr ? text : (service.*op)(text);
}

// The order of the steps counts: tabs come first because they settle currentTab_ and selected_,
// the chip row must have its layout before setupChips fills it, and the editors follow. Texts are
// not set here but in render, which sees to translations and state in one place.
TextTransformPage::TextTransformPage(TextTransformTab initialTab, QWidget* parent)
    : DocumentToolPage(QStringLiteral("text_transform"), parent) {
  open_ = dtIconButton(appBar(), QStringLiteral("text_transform_open_file"), QStringLiteral("folder_open"));
  save_ = dtIconButton(appBar(), QStringLiteral("text_transform_save"), QStringLiteral("save"));
  appBar()->addAction(open_);
  appBar()->addAction(save_);
  connect(open_, &QToolButton::clicked, this, [this] { loadFile(); });
  connect(save_, &QToolButton::clicked, this, [this] { saveFile(); });

  auto* tabRow = new QWidget(this);
  tabRow->setObjectName(QStringLiteral("text_transform_tabs"));
  auto* tabLayout = new QHBoxLayout(tabRow);
  tabLayout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::none));
  tabLayout->setSpacing(Spacing::none);
  for (int i = 0; i < 7; ++i) {
    auto* tab = new QPushButton(tabRow);
    tab->setObjectName(core::debug::MCPDebugKeys::textTransformCategory(QString::fromLatin1(kTransformTabs[i].group)));
    tab->setCheckable(true);
    // Buttons under one parent then exclude each other, so checking one tab unchecks the last one
    // without further code.
    tab->setAutoExclusive(true);
    tab->setCursor(Qt::PointingHandCursor);
    connect(tab, &QPushButton::clicked, this, [this, i] { setCurrentTab(i); });
    tabLayout->addWidget(tab);
    tabButtons_.append(tab);
  }
  tabLayout->addStretch(1);
  // Assigned directly, not through setCurrentTab: that would call setupChips, and the chip row
  // does not exist yet. selected_ gets the default of the same group, so tab and transform agree
  // from the start.
  currentTab_ = static_cast<int>(initialTab);
  tabButtons_[currentTab_]->setChecked(true);
  selected_ = defaultTransformOf(textTransformGroupId(initialTab));
  body()->addWidget(tabRow);
  body()->addWidget(dtDivider(this));

  chipStrip_ = new QScrollArea(this);
  chipStrip_->setObjectName(QStringLiteral("text_transform_chips"));
  chipStrip_->setFrameShape(QFrame::NoFrame);
  // The row keeps the width of its chips and the strip scrolls it, rather than squeezing their labels.
  chipStrip_->setWidgetResizable(false);
  chipStrip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipStrip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  chipStrip_->setFixedHeight(62);
  // Made without a parent because setWidget below hands it to the scroll area, which then owns it.
  // Its layout is in place before that call, as QScrollArea asks.
  chipRow_ = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow_);
  chipLayout->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::sm);
  chipLayout->setSpacing(Spacing::md);
  chipStrip_->setWidget(chipRow_);
  body()->addWidget(chipStrip_);
  setupChips();

  auto* area = new QWidget(this);
  editors_ = new QBoxLayout(QBoxLayout::LeftToRight, area);
  editors_->setContentsMargins(Spacing::xl, Spacing::md, Spacing::xl, Spacing::xl);
  editors_->setSpacing(Spacing::md);

  auto* inputPanel = new QFrame(area);
  inputPanel->setProperty("surface", QStringLiteral("card"));
  auto* inputColumn = new QVBoxLayout(inputPanel);
  inputColumn->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::lg);
  auto* inputHeader = new QHBoxLayout();
  inputTitle_ = dtLabel(inputPanel, core::theme::TextRole::titleSmall);
  inputCount_ = dtLabel(inputPanel, core::theme::TextRole::labelSmall, "muted");
  pasteButton_ = dtIconButton(inputPanel, QStringLiteral("text_transform_paste"), QStringLiteral("content_paste"), IconTone::variant, 18);
  clearButton_ = dtIconButton(inputPanel, QStringLiteral("text_transform_clear"), QStringLiteral("clear_all"), IconTone::variant, 18);
  inputHeader->addWidget(inputTitle_);
  inputHeader->addWidget(inputCount_);
  inputHeader->addStretch(1);
  inputHeader->addWidget(pasteButton_);
  inputHeader->addWidget(clearButton_);
  inputColumn->addLayout(inputHeader);
  input_ = monoEditor(inputPanel, QStringLiteral("text_transform_input"), false);
  inputColumn->addWidget(input_, 1);
  // Typing runs a transform at each change. Code that replaces the whole input sets settingText_
  // around the change and decides itself what happens to the output.
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    if (!settingText_) {
      transform();
    }
  });
  connect(pasteButton_, &QToolButton::clicked, this, [this] { paste(); });
  // Raising run_ matters here: a worker may still be busy with the old text, and without it that
  // result would appear in the output just after both editors were emptied.
  connect(clearButton_, &QToolButton::clicked, this, [this] {
    settingText_ = true;
    input_->clear();
    settingText_ = false;
    ++run_;
    setOutput(QString());
  });

  auto* centre = new QWidget(area);
  centre_ = new QBoxLayout(QBoxLayout::TopToBottom, centre);
  centre_->setContentsMargins(Insets::none);
  centre_->addStretch(1);
  apply_ = dtIconButton(centre, QStringLiteral("text_transform_apply"), QStringLiteral("arrow_forward"), IconTone::primary, 24);
  swapButton_ = dtIconButton(centre, QStringLiteral("text_transform_swap"), QStringLiteral("swap_horiz"), IconTone::variant, 22);
  centre_->addWidget(apply_, 0, Qt::AlignCenter);
  centre_->addWidget(swapButton_, 0, Qt::AlignCenter);
  centre_->addStretch(1);
  connect(apply_, &QToolButton::clicked, this, [this] { transform(); });
  connect(swapButton_, &QToolButton::clicked, this, [this] { swap(); });

  auto* outputPanel = new QFrame(area);
  outputPanel->setProperty("surface", QStringLiteral("card"));
  auto* outputColumn = new QVBoxLayout(outputPanel);
  outputColumn->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::lg);
  auto* outputHeader = new QHBoxLayout();
  outputTitle_ = dtLabel(outputPanel, core::theme::TextRole::titleSmall);
  badge_ = dtLabel(outputPanel, core::theme::TextRole::labelSmall);
  badge_->setObjectName(QStringLiteral("text_transform_badge"));
  badge_->setTextFormat(Qt::PlainText);
  styleAsTintedBox(badge_, 8);
  badge_->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::xxs));
  outputCount_ = dtLabel(outputPanel, core::theme::TextRole::labelSmall, "muted");
  copyButton_ = dtIconButton(outputPanel, QStringLiteral("text_transform_copy"), QStringLiteral("content_copy"), IconTone::variant, 18);
  outputHeader->addWidget(outputTitle_);
  outputHeader->addWidget(badge_);
  outputHeader->addWidget(outputCount_);
  outputHeader->addStretch(1);
  outputHeader->addWidget(copyButton_);
  outputColumn->addLayout(outputHeader);
  output_ = monoEditor(outputPanel, QStringLiteral("text_transform_output"), true);
  outputColumn->addWidget(output_, 1);
  connect(copyButton_, &QToolButton::clicked, this, [this] { copy(); });

  editors_->addWidget(inputPanel, 1);
  editors_->addWidget(centre);
  editors_->addWidget(outputPanel, 1);
  body()->addWidget(area, 1);
}

void TextTransformPage::setupChips() {
  // The chips of the tab's group; a chip that stays (none, between groups) is kept.
  if (!chipRows_) {
    // The cast relies on the constructor having given chipRow_ a QHBoxLayout. The stretch is added
    // once, behind the rows that start at position 0, so chips inserted later stay to the left of
    // it.
    auto* layout = static_cast<QHBoxLayout*>(chipRow_->layout());
    chipRows_ = std::make_unique<core::widgets::KeyedRows>(layout, 0);
    layout->addStretch(1);
  }
  const QString group = QString::fromLatin1(kTransformTabs[currentTab_].group);
  QStringList keys;
  QList<QString> icons;
  for (const auto& row : textTransformTable()) {
    if (row.group != group) {
      continue;
    }
    keys.append(row.key);
    icons.append(row.icon);
  }
  // keys and icons are filled together, so index i means the same row in both. The factory uses
  // local lists by reference while setKeys runs, but the click handler outlives them and therefore
  // copies its key.
  chipRows_->setKeys(keys, [&](qsizetype i) {
    auto* chip = new QPushButton(chipRow_);
    chip->setObjectName(core::debug::MCPDebugKeys::textTransformOption(keys[i]));
    core::theme::setVariant(chip, "variant", "chip");
    chip->setCheckable(true);
    chip->setProperty("transformKey", keys[i]);
    setThemedIcon(chip, icons[i], IconTone::primary, 16);
    connect(chip, &QPushButton::clicked, this, [this, key = keys[i]] { selectTransform(key); });
    return chip;
  });
  // Rebuilt from the rows each time, since chips of the previous group may be gone and their
  // pointers must not stay in the list. New chips have no text or checked state yet; the update
  // requested below lets render supply them.
  chips_.clear();
  for (qsizetype i = 0; i < chipRows_->count(); ++i) chips_.append(static_cast<QPushButton*>(chipRows_->at(i)));
  scheduleUpdate();
}

// An index outside the tabs is ignored. The button is checked before the comparison with the
// current tab, so a call from code shows the right tab as a click does; setChecked raises toggled,
// not clicked, and does not come back here. Choosing the open tab again keeps its selected
// transform.
void TextTransformPage::setCurrentTab(int index) {
  if (index < 0 || index >= tabButtons_.size()) {
    return;
  }
  tabButtons_[index]->setChecked(true);
  if (index == currentTab_) {
    return;
  }
  currentTab_ = index;
  onTabChanged(index);
}

// A selection from another group is replaced by the new group's default: with toSnakeCase
// selected, opening "lines" gives sortLinesAsc. The earlier choice is not remembered, so going
// back to "case" gives toUpperCase. No transform is started here.
void TextTransformPage::onTabChanged(int index) {
  const QString group = QString::fromLatin1(kTransformTabs[index].group);
  QString currentGroup;
  for (const auto& row : textTransformTable()) {
    if (row.key == selected_) {
      currentGroup = row.group;
    }
  }
  // The output keeps its text until the next run; its badge already names the new transform.
  if (currentGroup != group) {
    selected_ = defaultTransformOf(group);
  }
  setupChips();
}

// Clicking the selected chip unchecks it, as it is a checkable button; the update lets render
// check it again, and the text is not transformed a second time.
void TextTransformPage::selectTransform(const QString& key) {
  if (key == selected_) {
    scheduleUpdate();
    return;
  }
  selected_ = key;
  transform();
}

// The common way to change the output: the update it asks for renews the character counts and
// whether saving is possible.
void TextTransformPage::setOutput(const QString& text) {
  output_->setPlainText(text);
  scheduleUpdate();
}

// The number is raised before any return, so that an empty or short text also makes an older
// worker result stale. If long text is being transformed and the user deletes it, the output is
// emptied and stays empty when the worker finishes.
void TextTransformPage::transform() {
  const QString text = input_->toPlainText();
  const std::uint64_t run = ++run_;
  if (text.isEmpty()) {
    setOutput(QString());
    return;
  }
  const QString key = selected_;
  // The size counts UTF-16 units, and the limit itself is included: 65536 units still run here,
  // 65537 go to the worker. A failure is logged with the key, not the text, and the output stays
  // as it was.
  if (text.size() <= kInlineTransformUnits) {
    try {
      setOutput(runTextTransform(key, text));
    } catch (const std::exception& e) {
      textTransformLog().w(QStringLiteral("transform failed: ") + key, core::log::LogError::of(e));
    }
    return;
  }
  // What the coroutine needs is passed as parameters, which are copied into its frame; captures
  // would be lost with the lambda object once this statement ends. The worker in turn gets copies
  // of key and text, so later typing or another chip does not affect a run under way.
  [](TextTransformPage* self, QString key, QString text, std::uint64_t run) -> QCoro::Task<> {
    const auto alive = self->alive();
    std::optional<QString> result;
    try {
      auto work = [key, text] { return runTextTransform(key, text); };
      result = co_await core::async::runOnWorker(work);
    } catch (const std::exception& e) {
      textTransformLog().w(QStringLiteral("transform failed: ") + key, core::log::LogError::of(e));
    }
    // alive guards the read of run_, so it has to come first. Earlier runs are not stopped: if run
    // 7 ends after run 8 was started, its result is dropped here. After a failure result is empty
    // and the previous output remains.
    if (alive && result && self->run_ == run) {
      self->setOutput(*result);
    }
  }(this, key, text, run);
}

// Replaces the whole input, not the selection. The change signal is muted and transform called
// afterwards, so the pasted text is transformed once. An empty clipboard text leaves both editors
// alone.
void TextTransformPage::paste() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) {
    return;
  }
  settingText_ = true;
  input_->setPlainText(text);
  settingText_ = false;
  transform();
}

void TextTransformPage::copy() {
  const QString text = output_->toPlainText();
  if (text.isEmpty()) {
    return;
  }
  QGuiApplication::clipboard()->setText(text);
  if (auto* fb = feedback()) {
    fb->success(t("document_tools.copied_to_clipboard", QStringLiteral("Copied to clipboard")));
  }
}

// Both texts are read before either editor is written. No transform follows, as it would overwrite
// the old input just moved to the output: with toUpperCase, "abc" and "ABC" become "ABC" and
// "abc", and a second swap restores them. run_ is raised so that a worker still busy with the old
// input cannot replace the swapped output.
void TextTransformPage::swap() {
  ++run_;
  const QString in = input_->toPlainText();
  const QString out = output_->toPlainText();
  settingText_ = true;
  input_->setPlainText(out);
  settingText_ = false;
  setOutput(in);
}

// The dialog returns a list even for a single file, so the first entry is taken; an empty list
// means nothing was picked. A file that cannot be read leaves input and output as they are and is
// reported.
void TextTransformPage::loadFile() {
  const QStringList picked =
      dialogs()->openFiles(this, t("document_tools.select_text_file", QStringLiteral("Select Text File")), transformFileExtensions(), false);
  if (picked.isEmpty()) {
    return;
  }
  [](TextTransformPage* self, QString path) -> QCoro::Task<> {
    const auto alive = self->alive();
    try {
      const QString text = co_await readUtf8TextFile(path);
      if (!alive) {
        co_return;
      }
      // Reached after the alive check, since the page may have closed during the read. transform
      // then runs once for the whole file and chooses between the Qt thread and a worker by its
      // size.
      self->settingText_ = true;
      self->input_->setPlainText(text);
      self->settingText_ = false;
      self->transform();
    } catch (...) {
      if (alive) {
        self->postFailure(self->t("document_tools.open_file_failed", QStringLiteral("Open file failed: {error}"),
                                  {{QStringLiteral("error"), self->failureText(std::current_exception())}}),
                          std::current_exception(), core::feedback::AppFeedbackDataState::unchanged);
      }
    }
  }(this, picked.first());
}

// The text is taken before the dialog opens and passed along by value, so the file gets the output
// as it was at the click, even if another result arrives before the writing is done.
void TextTransformPage::saveFile() {
  const QString text = output_->toPlainText();
  if (text.isEmpty()) {
    return;
  }
  const auto chosen = dialogs()->saveFile(this, t("document_tools.save_file", QStringLiteral("Save File")),
                                          QStringLiteral("transformed.txt"), {QStringLiteral("txt")}, QString());
  if (!chosen) {
    return;
  }
  [](TextTransformPage* self, QString path, QString text) -> QCoro::Task<> {
    const auto alive = self->alive();
    try {
      auto write = [path, text] { return core::file::SafeOutputFile::writeString(path, text); };
      // The write runs off the Qt thread and does not depend on the page: if it closes meanwhile,
      // the file is still written and just the message is left out. The message names the path the
      // writer returned, without its folder.
      const QString written = co_await core::async::runOnWorker(write);
      if (alive) {
        if (auto* fb = self->feedback()) {
          fb->success(self->t("document_tools.saved_to", QStringLiteral("Saved to: {path}"),
                              {{QStringLiteral("path"), QFileInfo(written).fileName()}}));
        }
      }
    } catch (...) {
      if (alive) {
        self->postFailure(self->t("document_tools.save_failed", QStringLiteral("Save failed: {error}"),
                                  {{QStringLiteral("error"), self->failureText(std::current_exception())}}),
                          std::current_exception());
      }
    }
  }(this, *chosen, text);
}

// Works when the width crosses 900, so most steps of a drag do nothing. The button column turns
// the other way from the editors: beside each other they have the buttons stacked between them,
// above each other they have them in a row. The update is needed because render chooses the arrow
// icons from wide_.
void TextTransformPage::resizeEvent(QResizeEvent* event) {
  DocumentToolPage::resizeEvent(event);
  const bool wide = event->size().width() >= 900;
  if (wide != wide_) {
    wide_ = wide;
    editors_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    centre_->setDirection(wide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    scheduleUpdate();
  }
}

void TextTransformPage::render() {
  appBar()->setTitle(t("document_tools.text_transform", QStringLiteral("Text Transform")), t("document_tools.back", QStringLiteral("Back")));
  // Icon buttons carry no text, so the same translated string serves as the tool tip and as the
  // name a screen reader gives.
  const auto tip = [](QWidget* w, const QString& text) {
    w->setToolTip(core::widgets::plainToolTip(text));
    w->setAccessibleName(text);
  };
  tip(open_, t("document_tools.open_file", QStringLiteral("Open File")));
  tip(save_, t("document_tools.save", QStringLiteral("Save")));
  // Follows the output document, matching saveFile, which does nothing for an empty output.
  save_->setEnabled(!output_->document()->isEmpty());
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  for (int i = 0; i < 7; ++i) {
    auto* tab = tabButtons_[i];
    tab->setText(t(kTransformTabs[i].labelKey, QString::fromLatin1(kTransformTabs[i].fallback)));
    const bool on = i == currentTab_;
    // Tabs that are not current keep a transparent line of the same 2 px, so a label does not move
    // when its tab is chosen.
    tab->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 0px;"
                                      " border-bottom: 2px solid %1; color: %2; padding: 10px 14px; font-weight: 500; }")
                           .arg(on ? core::theme::toQColor(scheme.primary).name(QColor::HexArgb) : QStringLiteral("transparent"),
                                core::theme::toQColor(on ? scheme.primary : scheme.onSurfaceVariant).name(QColor::HexArgb)));
  }
  QString selectedLabel;
  for (const auto& row : textTransformTable()) {
    if (row.key == selected_) {
      selectedLabel = t(row.labelKey, row.fallbackLabel);
    }
  }
  // A chip knows its row by the transformKey property set in setupChips. Chips do not exclude each
  // other as tabs do; setting the state from selected_ here is what leaves one checked after a
  // click.
  for (auto* chip : chips_) {
    const QString key = chip->property("transformKey").toString();
    for (const auto& row : textTransformTable()) {
      if (row.key == key) {
        chip->setText(t(row.labelKey, row.fallbackLabel));
        chip->setAccessibleName(spokenTransformLabel(chip->text()));
      }
    }
    chip->setChecked(key == selected_);
  }
  // Has to follow the new chip texts: the strip does not resize its widget, so the row must take
  // its new width itself or longer labels would be cut off.
  chipRow_->adjustSize();
  inputTitle_->setText(t("document_tools.input", QStringLiteral("Input")));
  outputTitle_->setText(t("document_tools.output", QStringLiteral("Output")));
  // Counts UTF-16 units, so "é" as one code point adds 1 while an emoji outside the basic plane
  // adds 2.
  inputCount_->setText(t("document_tools.char_count_display", QStringLiteral("{count} chars"),
                         {{QStringLiteral("count"), QString::number(input_->toPlainText().size())}}));
  outputCount_->setText(t("document_tools.char_count_display", QStringLiteral("{count} chars"),
                          {{QStringLiteral("count"), QString::number(output_->toPlainText().size())}}));
  badge_->setText(selectedLabel);
  badge_->setAccessibleName(spokenTransformLabel(selectedLabel));
  tip(pasteButton_, t("document_tools.paste", QStringLiteral("Paste")));
  tip(clearButton_, t("document_tools.clear", QStringLiteral("Clear")));
  tip(apply_, t("document_tools.transform", QStringLiteral("Transform")));
  tip(swapButton_, t("document_tools.swap", QStringLiteral("Swap")));
  tip(copyButton_, t("document_tools.copy", QStringLiteral("Copy")));
  // The arrows point from input to output: to the right when the editors are side by side,
  // downwards when they are stacked.
  setThemedIcon(apply_, wide_ ? QStringLiteral("arrow_forward") : QStringLiteral("arrow_downward"), IconTone::primary, 24);
  setThemedIcon(swapButton_, wide_ ? QStringLiteral("swap_horiz") : QStringLiteral("swap_vert"), IconTone::variant, 22);
  input_->setPlaceholderText(t("document_tools.input_hint", QStringLiteral("Enter or paste text here...")));
  input_->setAccessibleName(t("document_tools.input", QStringLiteral("Input")));
  output_->setPlaceholderText(t("document_tools.output_hint", QStringLiteral("Transformation result will appear here...")));
  output_->setAccessibleName(t("document_tools.output", QStringLiteral("Output")));
}

}  // namespace features::document_tools
