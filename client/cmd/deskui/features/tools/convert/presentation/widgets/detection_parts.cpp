/*
 * Builds the widgets around the format detection file list: a summary card with filter buttons, a
 * detail panel for one file, a bottom bar, and two dialogs. The card, the panel and the bar create
 * their controls once in the constructor, mostly without text; setState or setFile then fills in
 * texts, colours and visibility, and has to be called before they show anything useful. Clicks
 * leave through std::function callbacks that are tested for being empty, and the widgets do not
 * change their own filter or file in response. The dialogs are instead built complete from their
 * arguments and answer through accept and reject.
 */
#include "features/tools/convert/presentation/widgets/detection_parts.h"

#include "core/file/format_utils.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/domain/convert_naming.h"
#include "features/tools/convert/presentation/widgets/wrapping_path_text.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using core::theme::Insets;

namespace features::convert_tools {

using core::theme::TextRole;

namespace {

// A muted name of a fixed width, the value beside it.
QWidget* detailRow(QWidget* parent, QLabel** nameOut, QWidget* value) {
  // The name label is handed back through nameOut without a text, since the panel writes the texts
  // later, in setFile.
  auto* row = new QWidget(parent);
  auto* line = ctRow(row, 12);
  auto* name = ctLabel(row, TextRole::bodySmall, Tone::muted, false);
  // The same width in each row makes the values start at one left edge, however long a name is in
  // the current language.
  name->setFixedWidth(112);
  // Values arrive without a parent; from here on the row owns the value and deletes it with
  // itself.
  value->setParent(row);
  // Aligned to the top, the name stays beside the first line of a value that runs over several
  // lines.
  line->addWidget(name, 0, Qt::AlignTop);
  line->addWidget(value, 1);
  *nameOut = name;
  return row;
}

// Returns a label without a parent, which detailRow must adopt. Its text can be selected with the
// mouse so that a value can be copied.
QLabel* detailValue(bool mono) {
  auto* shown = ctLabel(nullptr, TextRole::bodyMedium, Tone::onSurface);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // setStyleSheet replaces the whole sheet, so the font rule is appended to what the label already
  // has rather than set alone.
  if (mono) shown->setStyleSheet(shown->styleSheet() + QStringLiteral("font-family: monospace;"));
  return shown;
}

// Both out pointers may be null. The detail panel passes an empty title and keeps the label to
// fill it later; for the result section it keeps the icon too, to recolour it per file.
QWidget* sectionTitle(QWidget* parent, const QString& icon, Tone tone, const QString& title, QLabel** titleOut = nullptr,
                      QLabel** iconOut = nullptr) {
  auto* row = new QWidget(parent);
  auto* line = ctRow(row, 8, {0, 8, 0, 0});
  auto* glyph = ctIcon(row, icon, 18, tone);
  line->addWidget(glyph);
  auto* label = ctLabel(row, TextRole::titleSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, title);
  setLabelTone(label, Tone::onSurface, true);
  line->addWidget(label, 1);
  if (titleOut != nullptr) *titleOut = label;
  if (iconOut != nullptr) *iconOut = glyph;
  return row;
}

// A chip of a text, made once per text of a wrapped row.
QWidget* textChip(QWidget* parent, const QString& text) {
  // The text never changes after this: the text is the chip's key, so another text means another
  // chip.
  auto* chip = new CtBox(parent, Tone::primaryContainer, Tone::none, 8);
  chip->setLook(Tone::primaryContainer, Tone::none, 0.6);
  auto* row = ctRow(chip, 0, {8, 3, 8, 3});
  auto* label = ctLabel(chip, TextRole::labelSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, text);
  row->addWidget(label);
  return chip;
}

}  // namespace

// Lays out the card from top to bottom and connects the buttons once. Counts, labels and
// visibility wait for the first setState.
DetectionSummaryCard::DetectionSummaryCard(std::function<void(DetectionFilterType)> onFilterChanged, QWidget* parent)
    : QWidget(parent), onFilterChanged_(std::move(onFilterChanged)) {
  setObjectName(QStringLiteral("convert_lite_detection_summary"));
  column_ = ctColumn(this, 12);
  auto* head = new QWidget(this);
  auto* headRow = ctRow(head, 8);
  headRow->addWidget(ctIcon(head, QStringLiteral("summarize"), 22, Tone::primary));
  title_ = ctLabel(head, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(title_, Tone::onSurface, true);
  headRow->addWidget(title_, 1);
  clear_ = ctButton(head, QStringLiteral("convert_lite_detection_summary_clear"), "text", QStringLiteral("close"));
  // Clearing is a request for the filter "all". The card looks different only once the owner
  // answers with a new setState.
  connect(clear_, &QPushButton::clicked, this, [this] { if (onFilterChanged_) onFilterChanged_(DetectionFilterType::all); });
  headRow->addWidget(clear_);
  column_->addWidget(head);
  auto* stats = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(stats, 8, 8);
  wrap->setContentsMargins(Insets::none);
  // This order is a contract with the table in setState, which is matched to these buttons by
  // position. The strings serve just for object names such as convert_lite_detection_stat_all.
  for (const auto& [filter, key] : {std::pair{DetectionFilterType::all, "all"}, std::pair{DetectionFilterType::matched, "matched"},
                                    std::pair{DetectionFilterType::mismatch, "mismatch"},
                                    std::pair{DetectionFilterType::unknown, "unknown"},
                                    std::pair{DetectionFilterType::failed, "failed"}}) {
    auto* button = new QPushButton(stats);
    button->setObjectName(QStringLiteral("convert_lite_detection_stat_") + QLatin1String(key));
    button->setCursor(Qt::PointingHandCursor);
    // A structured binding cannot be captured by a lambda in C++17, hence the plain copy. It is
    // captured by value, so each button keeps its own filter.
    const auto chosen = filter;
    connect(button, &QPushButton::clicked, this, [this, chosen] { if (onFilterChanged_) onFilterChanged_(chosen); });
    wrap->addWidget(button);
    stats_.append(button);
  }
  column_->addWidget(stats);
  divider_ = ctDivider(this);
  column_->addWidget(divider_);
  caption_ = ctLabel(this, TextRole::labelMedium, Tone::muted, false);
  column_->addWidget(caption_);
  categories_ = new QWidget(this);
  auto* chipWrap = new core::widgets::WrapLayout(categories_, 8, 8);
  chipWrap->setContentsMargins(Insets::none);
  // Manages the chips within the wrap layout; setState tells it which categories to show.
  categoryChips_ = std::make_unique<core::widgets::KeyedRows>(chipWrap);
  column_->addWidget(categories_);
  fix_ = ctButton(this, QStringLiteral("convert_lite_detection_fix_button"), "filled", QStringLiteral("auto_fix_high"), Tone::onPrimary);
  // The member is read at the time of the click, so this one connection follows whichever function
  // the latest setState stored.
  connect(fix_, &QPushButton::clicked, this, [this] { if (onFixAll_) onFixAll_(); });
  column_->addWidget(fix_);
  // Takes up the spare height, which keeps the parts together at the top.
  column_->addStretch(1);
}

// Defined here, where KeyedRows is a complete type, as its unique_ptr needs for deletion. Members
// are destroyed before the QWidget base deletes its children, so the chips' layout still exists
// when KeyedRows goes.
DetectionSummaryCard::~DetectionSummaryCard() = default;

// Redraws the card wholly from its arguments; nothing is carried over from the former state. An
// empty onFixAll is allowed and hides the fix button.
void DetectionSummaryCard::setState(const DetectionSummary& summary, DetectionFilterType filter, std::function<void()> onFixAll) {
  onFixAll_ = std::move(onFixAll);
  title_->setText(ct(this, "convert_tools.detect.summary_title", QStringLiteral("诊断汇总")));
  // Depends on the filter alone, so it stays visible even when the active filter's own button is
  // hidden because its count fell to 0.
  clear_->setVisible(filter != DetectionFilterType::all);
  clear_->setText(ct(this, "convert_tools.detect.clear_filter", QStringLiteral("清除筛选")));
  // One entry per button, in the constructor's order. Total and matched are shown even at 0, the
  // others only when they count something: with total 5, mismatched 2, unknown 0 and failed 0,
  // three buttons remain.
  const struct {
    DetectionFilterType filter;
    int count;
    Tone tone;
    bool shown;
  } buttons[] = {{DetectionFilterType::all, summary.total, Tone::info, true},
                 {DetectionFilterType::matched, summary.matched(), Tone::success, true},
                 {DetectionFilterType::mismatch, summary.mismatched, Tone::warning, summary.mismatched > 0},
                 {DetectionFilterType::unknown, summary.unknown, Tone::neutral, summary.unknown > 0},
                 {DetectionFilterType::failed, summary.failed, Tone::error, summary.failed > 0}};
  // The bound comes from stats_ while the index also reads the table, so a new filter needs an
  // entry in both places or this reads past the array.
  for (qsizetype i = 0; i < stats_.size(); ++i) {
    const auto& b = buttons[i];
    QPushButton* button = stats_[i];
    button->setVisible(b.shown);
    const bool active = b.filter == filter;
    const QString label = detectionFilterText(this, b.filter);
    // QPushButton takes an ampersand in its text as a shortcut marker, so the label is escaped.
    // The arrow marks the active filter by more than colour.
    button->setText((active ? QStringLiteral("▾ ") : QString()) + core::widgets::escapeMnemonics(label) + QStringLiteral("  ") +
                    QString::number(b.count));
    // Uses the raw label, so that neither the arrow nor a doubled ampersand ends up in the spoken
    // name.
    button->setAccessibleName(label + QLatin1Char(' ') + QString::number(b.count));
    const QColor color = toneColor(this, b.tone);
    // HexArgb keeps the alpha in the colour's name. The default form of QColor::name drops it and
    // would turn the faint fills (0.1, or 0.25 when active) into solid ones, with the text in the
    // same colour on top.
    button->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:%3;border-radius:10px;padding:8px 12px;font-weight:600;}")
                              .arg(toneColor(this, b.tone, active ? 0.25 : 0.1).name(QColor::HexArgb), color.name(QColor::HexArgb),
                                   active ? QStringLiteral("2px solid ") + color.name(QColor::HexArgb) : QStringLiteral("none")));
  }
  // Without categories the divider, the caption and the chips disappear together, leaving no
  // caption over an empty space.
  const bool grouped = !summary.byCategory.isEmpty();
  divider_->setVisible(grouped);
  caption_->setVisible(grouped);
  categories_->setVisible(grouped);
  caption_->setText(ct(this, "convert_tools.detect.by_category", QStringLiteral("按类别分组")));
  QStringList keys;
  for (const auto& entry : summary.byCategory) keys.append(entry.first);
  // The keys are the categories without their counts, so a chip can stay while its number changes.
  // The factory sets only what depends on the category; it refers to the local keys list and is
  // therefore valid only while setKeys runs.
  categoryChips_->setKeys(keys, [this, &keys](qsizetype index) -> QWidget* {
    const auto info = getCategoryIcon(keys[index]);
    auto* chip = new CtBox(categories_, info.color, Tone::none, 10);
    chip->setLook(info.color, Tone::none, 0.12);
    auto* row = ctRow(chip, 6, {10, 5, 10, 5});
    row->addWidget(ctIcon(chip, info.icon, 16, info.color));
    auto* text = ctLabel(chip, TextRole::labelMedium, Tone::onSurface, false);
    // The name by which the loop below finds this label again inside its chip.
    text->setObjectName(QStringLiteral("convert_lite_detection_category_text"));
    row->addWidget(text);
    return chip;
  });
  // Writes the texts on each update, for kept chips and new ones alike, since the count and the
  // language may have changed. Chips and byCategory share their order because the keys were taken
  // from it.
  for (qsizetype i = 0; i < summary.byCategory.size(); ++i) {
    const auto& [category, group] = summary.byCategory[i];
    if (QWidget* chip = categoryChips_->at(i)) {
      core::widgets::setPlainText(chip->findChild<QLabel*>(QStringLiteral("convert_lite_detection_category_text")),
                                  detectionCategoryText(this, category) + QStringLiteral(": ") + QString::number(group.size()));
    }
  }
  // Needs both something to fix and a function to run, so the button is not shown when a click
  // would do nothing.
  fix_->setVisible(summary.fixable > 0 && onFixAll_);
  fix_->setText(ct(this, "convert_tools.detect.fix_all", QStringLiteral("一键修复 {count} 个文件"),
                   {{QStringLiteral("count"), QString::number(summary.fixable)}}));
  fix_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:10px;padding:10px;}")
                          .arg(toneColor(this, Tone::warning).name(QColor::HexArgb), toneColor(this, Tone::onPrimary).name(QColor::HexArgb)));
}

// The panel's controls, made once: a file's details are set on them, and the parts that a file
// lacks (a result, a notice, convertible formats) are hidden.
struct DetectionDetailPanel::Parts {
  // One line of the details. As elsewhere in Parts, the raw pointers do not own: the widgets are
  // deleted through Qt's parent tree.
  struct Row {
    QWidget* row = nullptr;
    QLabel* name = nullptr;
    QLabel* value = nullptr;
  };
  // Holds all the visible content, so that the panel can be emptied by hiding one child while the
  // panel itself stays in its layout.
  QWidget* body = nullptr;
  QLabel* title = nullptr;
  QToolButton* close = nullptr;
  QLabel* basicTitle = nullptr;
  Row fileName, fileSize;
  QLabel* pathName = nullptr;
  // Also the panel's only record of the current file: the two buttons at the bottom read the path
  // back from here.
  WrappingPathText* path = nullptr;
  CtBox* failure = nullptr;
  QLabel* failureText = nullptr;
  // Parent of the controls from the result title down to the convertible formats, which makes one
  // setVisible enough for them all.
  QWidget* result = nullptr;
  QLabel* resultTitle = nullptr;
  QLabel* resultIcon = nullptr;
  Row format, mime, extension, category, confidence;
  CtBox* unknownNotice = nullptr;
  QLabel* unknownText = nullptr;
  CtBox* mismatchNotice = nullptr;
  QLabel* mismatchText = nullptr;
  QLabel* headerTitle = nullptr;
  Row hex, ascii;
  // Kept apart from the chips' container because it lies beside it in the column; setFile shows
  // and hides the two together.
  QWidget* convertibleTitleRow = nullptr;
  QLabel* convertibleTitle = nullptr;
  QWidget* convertible = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> targets;
  CtBox* pending = nullptr;
  QLabel* pendingText = nullptr;
  QPushButton* folder = nullptr;
  QPushButton* open = nullptr;
};

// Creates the controls for every case a file can be in and leaves the choice among them to
// setFile. The order of the addWidget calls is the order on screen.
DetectionDetailPanel::DetectionDetailPanel(std::function<void()> onClose, std::function<void(const QString&)> onOpenFolder,
                                           std::function<void(const QString&)> onOpenFile, QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)), onOpenFolder_(std::move(onOpenFolder)), onOpenFile_(std::move(onOpenFile)),
      parts_(std::make_unique<Parts>()) {
  setObjectName(QStringLiteral("convert_lite_detection_detail"));
  auto* outer = ctColumn(this, 0);
  Parts& p = *parts_;
  p.body = new QWidget(this);
  outer->addWidget(p.body);
  column_ = ctColumn(p.body, 10);
  QWidget* at = p.body;
  // Makes one line and stores its three widgets in the given Row. The value has to be made first
  // because detailRow adopts it.
  const auto row = [](QWidget* parent, QVBoxLayout* column, Parts::Row& out, bool mono = false) {
    out.value = detailValue(mono);
    out.row = detailRow(parent, &out.name, out.value);
    column->addWidget(out.row);
  };
  auto* head = new QWidget(at);
  auto* headRow = ctRow(head, 8);
  p.title = ctLabel(head, TextRole::titleMedium, Tone::onSurface, false);
  setLabelTone(p.title, Tone::onSurface, true);
  headRow->addWidget(p.title, 1);
  p.close = new QToolButton(head);
  p.close->setObjectName(QStringLiteral("convert_lite_detection_detail_close"));
  core::theme::setVariant(p.close, "variant", "icon");
  // Only reports the wish to close. The content disappears when the owner calls setFile with an
  // empty reference.
  connect(p.close, &QToolButton::clicked, this, [this] { if (onClose_) onClose_(); });
  headRow->addWidget(p.close);
  column_->addWidget(head);
  column_->addWidget(sectionTitle(at, QStringLiteral("info_outline"), Tone::primary, QString(), &p.basicTitle));
  row(at, column_, p.fileName);
  row(at, column_, p.fileSize);
  // Made without a parent; detailRow gives it one two lines below.
  p.path = new WrappingPathText;
  p.path->setObjectName(QStringLiteral("convert_lite_detection_path"));
  column_->addWidget(detailRow(at, &p.pathName, p.path));
  // Why the file's analysis or fix failed: the tile shows only its mark.
  p.failure = new CtBox(at, Tone::errorBackground, Tone::error, 10);
  p.failure->setObjectName(QStringLiteral("convert_lite_detection_failure"));
  auto* failureLine = ctRow(p.failure, 10, {12, 10, 12, 10});
  failureLine->addWidget(ctIcon(p.failure, QStringLiteral("error_outline"), 20, Tone::error), 0, Qt::AlignTop);
  p.failureText = ctLabel(p.failure, TextRole::bodyMedium, Tone::error);
  p.failureText->setWordWrap(true);
  failureLine->addWidget(p.failureText, 1);
  column_->addWidget(p.failure);
  // The result's part: its own column, so that it is hidden whole without a result.
  p.result = new QWidget(at);
  auto* result = ctColumn(p.result, 10);
  result->addWidget(sectionTitle(p.result, QStringLiteral("fact_check"), Tone::primary, QString(), &p.resultTitle, &p.resultIcon));
  row(p.result, result, p.format);
  row(p.result, result, p.mime, true);
  row(p.result, result, p.extension);
  row(p.result, result, p.category);
  row(p.result, result, p.confidence);
  // Makes the box for the unknown or the mismatch case and hands back the box and its label. Both
  // boxes exist from the start, and setFile shows at most one of them.
  const auto notice = [&](bool unknown, CtBox** box, QLabel** text) {
    const Tone tone = unknown ? Tone::neutral : Tone::warning;
    *box = new CtBox(p.result, unknown ? Tone::neutralBackground : Tone::warningBackground, tone, 10);
    auto* line = ctRow(*box, 10, {12, 10, 12, 10});
    line->addWidget(ctIcon(*box, unknown ? QStringLiteral("help_outline") : QStringLiteral("warning_amber"), 20, tone), 0, Qt::AlignTop);
    *text = ctLabel(*box, TextRole::bodyMedium, tone);
    line->addWidget(*text, 1);
    result->addWidget(*box);
  };
  notice(true, &p.unknownNotice, &p.unknownText);
  notice(false, &p.mismatchNotice, &p.mismatchText);
  result->addWidget(sectionTitle(p.result, QStringLiteral("memory"), Tone::primary, QString(), &p.headerTitle));
  // Monospace, like the ASCII line below, so that the bytes of the header keep an even width.
  row(p.result, result, p.hex, true);
  row(p.result, result, p.ascii, true);
  p.convertibleTitleRow = sectionTitle(p.result, QStringLiteral("transform"), Tone::primary, QString(), &p.convertibleTitle);
  result->addWidget(p.convertibleTitleRow);
  p.convertible = new QWidget(p.result);
  auto* wrap = new core::widgets::WrapLayout(p.convertible, 6, 6);
  wrap->setContentsMargins(Insets::none);
  p.targets = std::make_unique<core::widgets::KeyedRows>(wrap);
  result->addWidget(p.convertible);
  column_->addWidget(p.result);
  p.pending = new CtBox(at, Tone::surfaceHigh, Tone::none, 10);
  auto* pendingRow = ctRow(p.pending, 8, {12, 10, 12, 10});
  p.pendingText = ctLabel(p.pending, TextRole::bodyMedium, Tone::muted);
  pendingRow->addWidget(p.pendingText);
  column_->addWidget(p.pending);
  auto* buttons = new QWidget(at);
  auto* buttonRow = ctRow(buttons, 10, {0, 8, 0, 0});
  p.folder = ctButton(buttons, QStringLiteral("convert_lite_detection_open_folder"), "outlined", QStringLiteral("folder_open"));
  p.open = ctButton(buttons, QStringLiteral("convert_lite_detection_open_file"), "outlined", QStringLiteral("open_in_new"));
  // The path is read when the button is clicked, so the connection made here serves whichever file
  // setFile showed last.
  connect(p.folder, &QPushButton::clicked, this, [this] { if (onOpenFolder_) onOpenFolder_(parts_->path->path()); });
  connect(p.open, &QPushButton::clicked, this, [this] { if (onOpenFile_) onOpenFile_(parts_->path->path()); });
  // Equal stretch factors let the two buttons share the width.
  buttonRow->addWidget(p.folder, 1);
  buttonRow->addWidget(p.open, 1);
  column_->addWidget(buttons);
  column_->addStretch(1);
  // Hidden until a file is set, as the labels have no text yet and the buttons no path.
  p.body->hide();
}

// Parts is complete only in this file, so the destructor that deletes it through unique_ptr has to
// be defined here.
DetectionDetailPanel::~DetectionDetailPanel() = default;

// Shows one file, or empties the panel when the reference is null. The texts are looked up anew on
// each call, so calling it again with the same file picks up changes in the file or the language.
void DetectionDetailPanel::setFile(const DetectionFileRef& file) {
  Parts& p = *parts_;
  p.body->setVisible(static_cast<bool>(file));
  // The old values stay in the hidden controls; the next file overwrites them.
  if (!file) return;
  const auto show = [](Parts::Row& row, const QString& name, const QString& value) {
    // These values include file names and header bytes, which may look like markup. QLabel's
    // default text format would detect that and render it, so they are set as plain text.
    core::widgets::setPlainText(row.name, name);
    core::widgets::setPlainText(row.value, value);
  };
  p.title->setText(ct(this, "convert_tools.detect.detail_title", QStringLiteral("文件详情")));
  // Rebuilt on each call so that the icon takes the colour of the current theme.
  p.close->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toneColor(this, Tone::muted), 20));
  p.close->setToolTip(ct(this, "convert_tools.detect.close", QStringLiteral("关闭")));
  p.close->setAccessibleName(p.close->toolTip());
  core::widgets::setPlainText(p.basicTitle, ct(this, "convert_tools.detect.basic_info", QStringLiteral("基础信息")));
  show(p.fileName, ct(this, "convert_tools.detect.file_name", QStringLiteral("文件名")), file->name);
  show(p.fileSize, ct(this, "convert_tools.detect.file_size", QStringLiteral("文件大小")), core::file::formatBytes(file->size));
  core::widgets::setPlainText(p.pathName, ct(this, "convert_tools.detect.file_path", QStringLiteral("文件路径")));
  p.path->setAccessibleName(p.pathName->text());
  p.path->setPath(file->path);
  // All three conditions are needed: a failed file without a message gets no empty red box, and an
  // error left on a file with another status is not shown.
  const bool failed = file->status == DetectionFileStatus::failed && file->error && !file->error->isEmpty();
  p.failure->setVisible(failed);
  // The error is dereferenced only when the test above proved it present; otherwise the text is
  // cleared so that no former file's message lingers.
  core::widgets::setPlainText(p.failureText, failed ? *file->error : QString());
  p.result->setVisible(file->result.has_value());
  // The hint to start applies only to a file still waiting. One without a result in another status
  // shows neither the hint nor the result part.
  p.pending->setVisible(!file->result && file->status == DetectionFileStatus::pending);
  p.pendingText->setText(ct(this, "convert_tools.detect.pending_note", QStringLiteral("点击\"开始诊断\"分析此文件")));
  // Without a result these controls keep their former texts, which is harmless because their
  // common parent was hidden above.
  if (file->result) {
    const auto& r = *file->result;
    core::widgets::setPlainText(p.resultTitle, ct(this, "convert_tools.detect.detection_result", QStringLiteral("检测结果")));
    // The icon repeats the file's verdict in colour: neutral, warning or success.
    setIconOf(p.resultIcon, QStringLiteral("fact_check"), 18, detectionResultTone(*file));
    show(p.format, ct(this, "convert_tools.detect.detected_format", QStringLiteral("检测格式")), detectionFormatNameText(this, r.formatName));
    show(p.mime, ct(this, "convert_tools.detect.mime_type", QStringLiteral("MIME 类型")), r.mimeType);
    // An empty suggestion is spelled out as "none" instead of leaving the value blank.
    show(p.extension, ct(this, "convert_tools.detect.suggested_extension", QStringLiteral("建议扩展名")),
         r.suggestedExtension.isEmpty() ? ct(this, "convert_tools.detect.none", QStringLiteral("无")) : r.suggestedExtension);
    show(p.category, ct(this, "convert_tools.detect.category", QStringLiteral("类别")), detectionCategoryText(this, r.category));
    // The confidence is a fraction, shown as a rounded whole percentage: 0.876 becomes 87.6 and
    // then 88%.
    show(p.confidence, ct(this, "convert_tools.detect.confidence", QStringLiteral("置信度")),
         QString::number(std::llround(r.confidence * 100)) + QLatin1Char('%'));
    const bool unknown = file->isUnknown();
    p.unknownNotice->setVisible(unknown);
    // Unknown takes precedence over mismatch, as in detectionResultTone, so the notice and the
    // icon's colour agree.
    p.mismatchNotice->setVisible(!unknown && r.isMismatch);
    p.unknownText->setText(ct(this, "convert_tools.detect.unknown_file_type", QStringLiteral("未知文件类型\n无法确定此文件的真实格式")));
    core::widgets::setPlainText(p.mismatchText, ct(this, "convert_tools.detect.extension_mismatch_warning",
                                                   QStringLiteral("扩展名与实际格式不匹配！\n建议修改为 {extension}"),
                                                   {{QStringLiteral("extension"), r.suggestedExtension}}));
    core::widgets::setPlainText(p.headerTitle, ct(this, "convert_tools.detect.file_header_info", QStringLiteral("文件头信息")));
    show(p.hex, ct(this, "convert_tools.detect.hexadecimal", QStringLiteral("十六进制")), r.headerHex);
    show(p.ascii, ct(this, "convert_tools.detect.ascii", QStringLiteral("ASCII")), r.headerAscii);
    p.convertibleTitleRow->setVisible(!r.convertibleTo.isEmpty());
    p.convertible->setVisible(!r.convertibleTo.isEmpty());
    core::widgets::setPlainText(p.convertibleTitle, ct(this, "convert_tools.detect.convertible_to", QStringLiteral("可转换为")));
    // The format names are the chips' keys and their texts at once, so no second pass is needed as
    // on the summary card. The factory refers to r and is valid only during this call.
    p.targets->setKeys(r.convertibleTo, [&p, &r](qsizetype index) { return textChip(p.convertible, r.convertibleTo[index]); });
  }
  // Outside the result block, because a file can be opened or located before it has been analysed.
  p.folder->setText(ct(this, "convert_tools.open_output_folder", QStringLiteral("打开目录")));
  p.open->setText(ct(this, "convert_tools.open_output_file", QStringLiteral("打开文件")));
}

// The buttons are connected once, to whatever functions setState stored last.
DetectionBottomBar::DetectionBottomBar(QWidget* parent) : QWidget(parent) {
  auto* row = ctRow(this, 10, {20, 12, 20, 12});
  chip_ = new CtBox(this, Tone::primary, Tone::none, 14);
  chip_->setLook(Tone::primary, Tone::none, 0.1);
  auto* chipRow = ctRow(chip_, 6, {10, 4, 10, 4});
  chipRow->addWidget(ctIcon(chip_, QStringLiteral("folder"), 16, Tone::primary));
  chipText_ = ctLabel(chip_, TextRole::labelLarge, Tone::primary, false);
  chipRow->addWidget(chipText_);
  row->addWidget(chip_);
  mismatch_ = ctLabel(this, TextRole::labelMedium, Tone::warning, false);
  unknown_ = ctLabel(this, TextRole::labelMedium, Tone::neutral, false);
  row->addWidget(mismatch_);
  row->addWidget(unknown_);
  // Pushes the two buttons to the far end, away from the counts.
  row->addStretch(1);
  reset_ = ctButton(this, QStringLiteral("convert_lite_detection_reset"), "outlined", QStringLiteral("refresh"));
  connect(reset_, &QPushButton::clicked, this, [this] { if (onReset_) onReset_(); });
  start_ = ctButton(this, QStringLiteral("convert_lite_detection_start"), "filled", QStringLiteral("healing"), Tone::onPrimary);
  start_->setMinimumWidth(140);
  connect(start_, &QPushButton::clicked, this, [this] { if (onStart_) onStart_(); });
  // A child of the button but in no layout, so it lies over the button's face and setState has to
  // place it by hand.
  ring_ = new core::widgets::ProgressRing(16, true, start_);
  ring_->hide();
  row->addWidget(reset_);
  row->addWidget(start_);
}

// The summary may be absent, and then both counts are hidden. isAnalyzing changes only the start
// button's text, icon and ring; whether it can be clicked depends on onStart, so a caller blocks a
// second start by passing an empty function.
void DetectionBottomBar::setState(const QList<DetectionFileRef>& files, const std::optional<DetectionSummary>& summary,
                                  bool isAnalyzing, bool hasAnalyzed, std::function<void()> onStart, std::function<void()> onReset) {
  onStart_ = std::move(onStart);
  onReset_ = std::move(onReset);
  chip_->setVisible(!files.isEmpty());
  chipText_->setText(ct(this, "convert_tools.detect.file_count", QStringLiteral("{count} 个文件"),
                        {{QStringLiteral("count"), QString::number(files.size())}}));
  mismatch_->setVisible(summary && summary->mismatched > 0);
  unknown_->setVisible(summary && summary->unknown > 0);
  // The counts can be read only from an existing summary. Without one the labels keep their old
  // text, unseen.
  if (summary) {
    mismatch_->setText(ct(this, "convert_tools.detect.mismatch_badge", QStringLiteral("{count} 不匹配"),
                          {{QStringLiteral("count"), QString::number(summary->mismatched)}}));
    unknown_->setText(ct(this, "convert_tools.detect.unknown_badge", QStringLiteral("{count} 未知"),
                         {{QStringLiteral("count"), QString::number(summary->unknown)}}));
  }
  // Shown only after an analysis, and only when there is a function to run.
  reset_->setVisible(hasAnalyzed && onReset_);
  reset_->setText(ct(this, "convert_tools.detect.reset", QStringLiteral("重新诊断")));
  start_->setText(isAnalyzing ? ct(this, "convert_tools.detect.analyzing", QStringLiteral("诊断中..."))
                              : ct(this, "convert_tools.detect.start", QStringLiteral("开始诊断")));
  // No icon during analysis, when the ring is shown near the button's left edge instead.
  setButtonIcon(start_, isAnalyzing ? QString() : QStringLiteral("healing"), Tone::onPrimary);
  // The disabled state needs its own rule; otherwise the success colour would also fill a button
  // that cannot be clicked.
  start_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;}QPushButton:disabled{background:%3;color:%4;}")
                            .arg(toneColor(this, Tone::success).name(QColor::HexArgb), toneColor(this, Tone::onPrimary).name(QColor::HexArgb),
                                 toneColor(this, Tone::onSurface, 0.12).name(QColor::HexArgb),
                                 toneColor(this, Tone::onSurface, 0.38).name(QColor::HexArgb)));
  ring_->setVisible(isAnalyzing);
  // Centres the 16 pixel ring vertically by the button's present height: at a height of 40 it sits
  // at y = (40 - 16) / 2 = 12.
  ring_->move(12, (start_->height() - 16) / 2);
  start_->setEnabled(static_cast<bool>(onStart_));
}

namespace {

// A dialog's options with a title (also its accessible name).
core::widgets::ResponsiveDialog::Options titledOptions(const QString& titleText) {
  // The title is a widget, so the same text is also passed as a plain string for the accessible
  // name.
  core::widgets::ResponsiveDialog::Options options;
  auto* title = ctLabel(nullptr, core::theme::TextRole::titleLarge, Tone::onSurface, false);
  title->setText(titleText);
  options.title = title;
  options.semanticLabel = titleText;
  return options;
}

// A text cancel button and a filled approve button, in their dialog roles.
QList<QWidget*> cancelAndApprove(QWidget* parent, const QString& cancelName, const QString& approveName,
                                 const QString& approveText) {
  // The buttons are made without a parent and travel in the options; the parent argument serves
  // only to look up the text. Their object names are what the dialogs' constructors search for.
  auto* cancel = ctButton(nullptr, cancelName, "text");
  cancel->setText(ct(parent, "convert_tools.detect.cancel", QStringLiteral("取消")));
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  auto* approve = ctButton(nullptr, approveName, "filled");
  approve->setText(core::widgets::escapeMnemonics(approveText));
  core::widgets::setDialogActionRole(approve, core::widgets::DialogActionRole::approve);
  return {cancel, approve};
}

// A free function because its result is an argument of the base class constructor, before the
// dialog itself can be used. For the same reason texts are looked up through the parent rather
// than the dialog.
core::widgets::ResponsiveDialog::Options fixPreviewOptions(QWidget* parent, const QList<ExtensionFixPreview>& previews) {
  auto options = titledOptions(ct(parent, "convert_tools.detect.fix_dialog_title", QStringLiteral("确认修复扩展名")));
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("convert_lite_detection_fix_list"));
  // Lets the list follow the width of the scroll area instead of keeping its own size.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  auto* column = ctColumn(list, 8);
  for (qsizetype i = 0; i < previews.size(); ++i) {
    if (i > 0) column->addWidget(ctDivider(list));
    auto* source = ctLabel(list, core::theme::TextRole::bodyMedium, Tone::onSurface, false);
    // Only the last part of each path is shown, so a file in a deep folder still reads as a short
    // old name above its new one.
    core::widgets::setPlainText(source, lastSegment(previews[i].sourcePath));
    core::widgets::markAccessibleContent(source);
    auto* target = ctLabel(list, core::theme::TextRole::bodySmall, Tone::primary);
    core::widgets::setPlainText(target, ct(parent, "convert_tools.detect.fix_to", QStringLiteral("修复为：{name}"),
                                           {{QStringLiteral("name"), lastSegment(previews[i].targetPath)}}));
    column->addWidget(source);
    column->addWidget(target);
    // Tells why the new name carries a number: the plain one was already taken.
    if (previews[i].suffixed) {
      auto* note = ctLabel(list, core::theme::TextRole::bodySmall, Tone::warning);
      note->setText(ct(parent, "convert_tools.detect.fix_suffixed", QStringLiteral("目标文件已存在，已自动追加序号")));
      column->addWidget(note);
    }
  }
  column->addStretch(1);
  scroll->setWidget(list);
  scroll->setMaximumHeight(360);
  // Reserves 64 pixels per file, up to the maximum: 2 files give 128 and 5 give 320, while 6 would
  // give 384 and are held at 360. From there on the height is fixed and the list scrolls. The cast
  // is needed because std::min takes two values of one type.
  scroll->setMinimumHeight(std::min(360, 64 * static_cast<int>(previews.size())));
  options.content = scroll;
  options.actions = cancelAndApprove(parent, QStringLiteral("convert_lite_detection_fix_cancel"),
                                     QStringLiteral("convert_lite_detection_fix_all"),
                                     ct(parent, "convert_tools.detect.confirm_fix", QStringLiteral("确认修复")));
  return options;
}

// Like fixPreviewOptions, runs before the dialog exists and so uses the parent for its texts.
core::widgets::ResponsiveDialog::Options configOptions(QWidget* parent, bool excludeHidden) {
  auto options = titledOptions(ct(parent, "convert_tools.detect.config_title", QStringLiteral("检测配置")));
  auto* content = new QWidget;
  auto* column = ctColumn(content, 4);
  auto* box = new QCheckBox(content);
  box->setObjectName(QStringLiteral("convert_lite_detection_exclude_hidden"));
  box->setText(ct(parent, "convert_tools.detect.exclude_hidden", QStringLiteral("排除隐藏文件")));
  // Starts from the setting in force, so confirming without a change keeps it.
  box->setChecked(excludeHidden);
  auto* note = ctLabel(content, core::theme::TextRole::bodySmall, Tone::muted);
  note->setText(ct(parent, "convert_tools.detect.exclude_hidden_note", QStringLiteral("以 . 开头的文件将被跳过")));
  column->addWidget(box);
  column->addWidget(note);
  options.content = content;
  options.actions = cancelAndApprove(parent, QStringLiteral("convert_lite_detection_config_cancel"),
                                     QStringLiteral("convert_lite_detection_config_ok"),
                                     ct(parent, "convert_tools.detect.ok", QStringLiteral("确定")));
  return options;
}

}  // namespace

// Shows the planned names and asks for consent; nothing is renamed here. The caller acts on the
// dialog's accepted or rejected result.
DetectionFixPreviewDialog::DetectionFixPreviewDialog(QWidget* parent, const QList<ExtensionFixPreview>& previews)
    : ResponsiveDialog(parent, fixPreviewOptions(parent, previews)) {
  setObjectName(QStringLiteral("convert_lite_detection_fix_dialog"));
  // The buttons were made in the options, so they are found again by object name. The names here
  // and in fixPreviewOptions must be changed together, or the lookup yields null and the button
  // stays unconnected.
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_fix_cancel")), &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_fix_all")), &QPushButton::clicked, this, &QDialog::accept);
}

// Stores nothing: the checkbox inside the content is the only holder of the choice.
DetectionConfigDialog::DetectionConfigDialog(QWidget* parent, bool excludeHidden)
    : ResponsiveDialog(parent, configOptions(parent, excludeHidden)) {
  setObjectName(QStringLiteral("convert_lite_detection_config_dialog"));
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_config_cancel")), &QPushButton::clicked, this, &QDialog::reject);
  connect(findChild<QPushButton*>(QStringLiteral("convert_lite_detection_config_ok")), &QPushButton::clicked, this, &QDialog::accept);
}

// Reads the box as it stands, whether the dialog was accepted or cancelled, so the caller must
// check the dialog's result before using the value. The object name must match the one set in
// configOptions, as the pointer is used without a test.
bool DetectionConfigDialog::excludeHidden() const {
  return findChild<QCheckBox*>(QStringLiteral("convert_lite_detection_exclude_hidden"))->isChecked();
}

}  // namespace features::convert_tools
