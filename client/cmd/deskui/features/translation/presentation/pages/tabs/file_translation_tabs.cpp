/*
 * Holds the file tab and the subtitle tab of the translation page, with the drop box, the output
 * settings panel and the subtitle list they use. Dropped or picked paths are filtered here and
 * passed to a provider's notifier; updateView() watches the provider and sets the widgets from its
 * state, so click handlers change the state and leave the widgets alone. File cards are matched to
 * items by id, and subtitle cues go through a list model that reports just the changed rows.
 * Saving and exporting are coroutines that write on a worker, and each checks that its tab still
 * exists before it touches it again.
 */
#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/feedback/local_failure_text.h"
#include "core/i18n/isolated_name.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/translation/presentation/pages/tabs/file_translation_card.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_pickers.h"
#include "features/translation/presentation/translation_text.h"
#include "features/translation/presentation/widgets/translation_parts.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {

namespace {

// Gives null when the widget is not inside a state scope, so each caller tests the result before
// it posts. The notifier belongs to the scope; do not keep the pointer across a suspension.
core::feedback::AppFeedbackNotifier* fileTabFeedback(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope != nullptr ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

}  // namespace

// Opens the dialog without blocking and returns while it is still on screen. It deletes itself
// when closed, so a caller may use the returned pointer only until then.
QDialog* showTranslationFileSavedDialog(QWidget* context, const QString& path) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  auto* shown = core::widgets::plainLabel(path, content);
  shown->setObjectName(QStringLiteral("translation_file_saved_path"));
  shown->setWordWrap(true);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(shown);
  auto* copy = new QPushButton(ttr(context, "translation.copy_path", "复制路径"));
  copy->setObjectName(QStringLiteral("translation_file_saved_copy"));
  copy->setProperty("variant", QStringLiteral("text"));
  copy->setAutoDefault(false);
  auto* confirm = new QPushButton(ttr(context, "translation.confirm", "确认"));
  confirm->setObjectName(QStringLiteral("translation_file_saved_confirm"));
  confirm->setProperty("variant", QStringLiteral("filled"));
  confirm->setAutoDefault(false);
  const QString title = ttr(context, "translation.file_saved", "文件已保存");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("check_circle"), title);
  options.content = content;
  options.actions = {copy, confirm};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("translation_file_saved_dialog"));
  // accept() closes the dialog, and with this attribute closing deletes it together with its
  // content. Both handlers use the dialog as their context object, so they end with it.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // The path is captured by value because the dialog outlives this call and the reference passed
  // in may be gone by the time the button is clicked.
  QObject::connect(copy, &QPushButton::clicked, dialog, [dialog, path] {
    QGuiApplication::clipboard()->setText(path);
    dialog->accept();
  });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
  dialog->open();
  return dialog;
}

// A box that takes dropped files and offers a picker button.
class TranslationDropZone final : public QFrame {
 public:
  // The key serves twice: it is the object name that the "#" selector in restyle() matches, and
  // the stem of the picker button's name, as in "translation_file_drop_pick". It therefore has to
  // be a plain identifier that a style sheet selector can hold.
  TranslationDropZone(QWidget* parent, const QString& key, const QString& icon) : QFrame(parent), icon_(icon) {
    setObjectName(key);
    setAcceptDrops(true);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xxxl));
    column->setSpacing(Spacing::mdPlus);
    column->addStretch(1);
    iconLabel_ = new core::widgets::ThemedIcon(this, icon, 40, translationPrimary);
    column->addWidget(iconLabel_, 0, Qt::AlignHCenter);
    titleLabel_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(titleLabel_, core::theme::TextRole::titleMedium);
    column->addWidget(titleLabel_, 0, Qt::AlignHCenter);
    hintLabel_ = core::widgets::plainLabel(QString(), this);
    hintLabel_->setWordWrap(true);
    hintLabel_->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(hintLabel_, "tone", "secondary");
    column->addWidget(hintLabel_);
    pick_ = core::widgets::themedPushButton(this, key + QStringLiteral("_pick"), {}, QStringLiteral("folder_open"), "tonal");
    column->addWidget(pick_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    core::theme::onThemeChange(this, [this] { restyle(); });
  }

  // The texts in the reader's language, set by the tab as it updates.
  void setTexts(const QString& title, const QString& dragTitle, const QString& hint, const QString& button) {
    title_ = title;
    dragTitle_ = dragTitle;
    // The state can change while a file is being dragged over the box, so the title is chosen by
    // the drag state; setting title_ outright would wipe the release hint in the middle of a drag.
    core::widgets::setPlainText(titleLabel_, drag_.dragging() ? dragTitle_ : title_);
    core::widgets::setPlainText(hintLabel_, hint);
    pick_->setText(core::widgets::escapeMnemonics(button));
  }

  // Called with at least one path, which lets a receiver take the first one without a test. It may
  // be left empty; a drop then does nothing.
  std::function<void(const QStringList&)> onDrop;
  [[nodiscard]] QPushButton* pickButton() const { return pick_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override { drag_.enter(event); }
  void dragLeaveEvent(QDragLeaveEvent*) override { drag_.leave(); }
  // The tracker turns the event into paths. An empty result, from a drop that gave no usable file,
  // does not reach onDrop.
  void dropEvent(QDropEvent* event) override {
    const QStringList paths = drag_.drop(event);
    if (!paths.isEmpty() && onDrop) onDrop(paths);
  }

 private:
  // The tracker's callback: swaps title and icon, then redraws the border. restyle() asks drag_
  // for the state rather than taking the flag, so the tracker must have its new state before it
  // calls this.
  void showDragging(bool dragging) {
    core::widgets::setPlainText(titleLabel_, dragging ? dragTitle_ : title_);
    iconLabel_->setIcon(dragging ? QStringLiteral("download") : icon_);
    restyle();
  }
  void restyle() {
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const auto& semantic = core::theme::ThemeContextX::semantic(this);
    const QColor border = core::theme::toQColor(drag_.dragging() ? scheme.primary : semantic.border);
    QColor fill = drag_.dragging() ? core::theme::toQColor(scheme.primary) : core::theme::toQColor(semantic.surfaceMuted);
    // The highlight is the primary colour at 8 percent. The alpha survives because the fill is
    // written with HexArgb, where 0.08 becomes the leading "14"; the plain colour name would drop
    // it and paint the box solid.
    if (drag_.dragging()) fill.setAlphaF(0.08);
    // The "#" selector keeps the dashed border on this box; a rule without it would be inherited
    // by the labels and the button inside. The border is 2 pixels wide during a drag and 1
    // otherwise.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px dashed %4; border-radius: 12px; }")
                      .arg(objectName(), fill.name(QColor::HexArgb))
                      .arg(drag_.dragging() ? 2 : 1)
                      .arg(border.name()));
  }

  QString icon_;
  QString title_;
  QString dragTitle_;
  // The callback uses the title and the icon, which are made in the constructor's body, so it must
  // not run before that body has created them.
  core::widgets::FileDragTracker drag_{core::widgets::DragCarries::urls, [this](bool dragging) { showDragging(dragging); }};
  core::widgets::ThemedIcon* iconLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QPushButton* pick_ = nullptr;
};

namespace {

// The output formats' names in the reader's language.
QString outputFormatLabel(const TranslationTable& table, FileOutputFormat format) {
  // There is no default branch, so a compiler can warn when a new format lacks its name. The empty
  // string after the switch is for a value outside the enumerators.
  switch (format) {
    case FileOutputFormat::same:
      return ttr(table, "translation.format_same", "与源文件相同");
    case FileOutputFormat::markdown:
      return ttr(table, "translation.format_markdown", "Markdown (.md)");
    case FileOutputFormat::txt:
      return ttr(table, "translation.format_txt", "纯文本 (.txt)");
    case FileOutputFormat::html:
      return ttr(table, "translation.format_html", "HTML (.html)");
    case FileOutputFormat::docx:
      return ttr(table, "translation.format_docx", "Word (.docx)");
    case FileOutputFormat::pdf:
      return ttr(table, "translation.format_pdf", "PDF (.pdf)");
  }
  return {};
}

// The position in this array is the row in the combo box. The click handler turns a row into a
// format through the array, while updateView() casts the format to a row, so the order here has to
// equal the enumerators' numeric values. A new format also needs its name above and a higher bound
// in the handler.
constexpr FileOutputFormat kOutputFormats[] = {FileOutputFormat::same, FileOutputFormat::markdown, FileOutputFormat::txt,
                                               FileOutputFormat::html, FileOutputFormat::docx,     FileOutputFormat::pdf};

// The output settings of every file request.
class FileOutputConfigPanel final : public core::state::ConsumerWidget {
 public:
  // Builds the controls once and connects each to change(). The texts, the chosen format, the
  // folder and the switches are filled in by updateView(), so nothing here needs the current
  // settings.
  explicit FileOutputConfigPanel(QWidget* parent) : ConsumerWidget(parent) {
    setObjectName(QStringLiteral("translation_output_config"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Spacing::xl, Spacing::none, Spacing::xl, Spacing::md);
    auto* card = translationCard(this, QStringLiteral("translation_output_config_card"));
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::mdPlus));
    title_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    column->addWidget(title_);
    auto* row = new QHBoxLayout;
    row_ = row;
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("translation_output_format"));
    // The rows are made once, with an empty table, so that the combo box has its six entries from
    // the start; updateView() renames them and does not add or remove any.
    for (const auto f : kOutputFormats) format_->addItem(outputFormatLabel(TranslationTable(), f));
    row->addWidget(format_, 2);
    dir_ = new QPushButton(this);
    dir_->setObjectName(QStringLiteral("translation_output_directory"));
    dir_->setAutoDefault(false);
    // Looks like a field: left-aligned, regular text, a folder icon.
    core::theme::onThemeChange(dir_, [this] {
      const auto& scheme = core::theme::ThemeContextX::scheme(dir_);
      dir_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), core::theme::toQColor(scheme.primary), 18));
      dir_->setStyleSheet(QStringLiteral("#translation_output_directory { text-align: left; font-weight: normal; padding: 6px 12px;"
                                         " border: 1px solid %1; border-radius: 8px; background: transparent; color: %2; }")
                              .arg(core::theme::toQColor(scheme.outline).name(), core::theme::toQColor(scheme.onSurface).name()));
    });
    row->addWidget(dir_, 3);
    // The folder button carries its own padding from the style sheet; this keeps it at least as
    // tall as the combo box beside it.
    dir_->setMinimumHeight(format_->sizeHint().height());
    clearDir_ = core::widgets::themedIconButton(this, QStringLiteral("translation_output_directory_clear"), QStringLiteral("close"), core::theme::IconSize::md, translationPrimary);
    core::widgets::setTipAndName(clearDir_, ttr(this, "translation.use_default_dir", "使用默认目录"));
    row->addWidget(clearDir_);
    column->addLayout(row);
    auto* switches = new QHBoxLayout;
    switches_ = switches;
    layout_ = new QCheckBox(this);
    layout_->setObjectName(QStringLiteral("translation_preserve_layout"));
    code_ = new QCheckBox(this);
    code_->setObjectName(QStringLiteral("translation_translate_code_blocks"));
    switches->addWidget(layout_, 1);
    switches->addWidget(code_, 1);
    column->addLayout(switches);
    // activated comes from the user's choice and not from setCurrentIndex(), so updateView() can
    // set the row without writing the setting back.
    connect(format_, &QComboBox::activated, this, [this](int index) {
      // The bound is the length of kOutputFormats and must follow it; the array is read with this
      // index right after.
      if (index < 0 || index >= 6) return;
      change([index](FileTranslationOutputConfig& c) { c.format = kOutputFormats[index]; });
    });
    // toggled is also sent when code calls setChecked(), unlike activated above. That is why
    // updateView() blocks the signals of both check boxes.
    connect(layout_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& c) { c.preserveLayout = on; }); });
    connect(code_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& c) { c.translateCodeBlocks = on; }); });
    // An empty folder stands for the default one, so clearing the string is the whole reset: the
    // button then reads as the default folder and this clear button hides.
    connect(clearDir_, &QToolButton::clicked, this, [this] { change([](auto& c) { c.outputDir.clear(); }); });
    connect(dir_, &QPushButton::clicked, this, [this] {
      auto* s = scope();
      if (s == nullptr) return;
      const auto folder = s->read(translationPickersProvider)
                              .pickFolder(this, ttr(this, "translation.select_output_directory", "选择输出目录"));
      // A cancelled picker gives no folder and leaves the setting as it was. Capturing by
      // reference is fine because change() runs the edit before it returns.
      if (folder) change([&folder](auto& c) { c.outputDir = *folder; });
    });
  }

 protected:
  // Narrow, or with large text, the four controls stack.
  void resizeEvent(QResizeEvent* event) override {
    ConsumerWidget::resizeEvent(event);
    // Either reason is enough: at 519 pixels the controls stack, at 520 with a text scale of 1.2
    // they stand side by side, and at 800 with a scale of 1.25 they stack again.
    const bool stacked = width() < 520 || core::theme::ThemeContextX::textScale(this) > 1.2;
    const auto direction = stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    // Both rows turn together, so the direction of one tells that of the other. The test avoids a
    // new layout for each pixel of a resize.
    if (row_->direction() != direction) {
      row_->setDirection(direction);
      switches_->setDirection(direction);
    }
  }
  void updateView() override {
    const auto table = watch(core::i18n::effectiveI18nProvider);
    const auto config = watch(fileTranslationProvider).outputConfig;
    core::widgets::setPlainText(title_, ttr(table, "translation.output_config", "输出配置"));
    core::widgets::setComboBoxTitle(format_, ttr(table, "translation.output_format", "输出格式"));
    for (int i = 0; i < format_->count(); ++i) format_->setItemText(i, outputFormatLabel(table, kOutputFormats[i]));
    const QString useDefault = ttr(table, "translation.use_default_dir", "使用默认目录");
    core::widgets::setPlainToolTip(clearDir_, useDefault);
    clearDir_->setAccessibleName(useDefault);
    // Keeps signals quiet while the stored format is shown. The cast relies on the order of
    // kOutputFormats: the format with the value 2 selects the third row.
    const QSignalBlocker b1(format_);
    format_->setCurrentIndex(static_cast<int>(config.format));
    const QString dir = config.outputDir.isEmpty() ? ttr(table, "translation.default_output_dir", "默认（translated/ 子目录）")
                                                   : config.outputDir;
    dir_->setText(core::widgets::escapeMnemonics(dir));
    // Heard as the field's label and the folder as it reads (a long folder is drawn cut short).
    dir_->setAccessibleName(ttr(table, "translation.output_directory", "输出目录") + QStringLiteral(": ") + dir);
    clearDir_->setVisible(!config.outputDir.isEmpty());
    // Without these two blockers, setChecked() would send toggled, and change() would write the
    // setting back to the provider from inside this update.
    const QSignalBlocker b2(layout_);
    const QSignalBlocker b3(code_);
    layout_->setText(ttr(table, "translation.preserve_layout", "保留原始布局"));
    core::widgets::setPlainToolTip(layout_, ttr(table, "translation.preserve_layout_tip", "保持标题层级、表格、代码块等格式"));
    layout_->setChecked(config.preserveLayout);
    code_->setText(ttr(table, "translation.translate_code_blocks", "翻译代码块"));
    core::widgets::setPlainToolTip(code_, ttr(table, "translation.translate_code_blocks_tip", "默认关闭（保留原始代码）"));
    code_->setChecked(config.translateCodeBlocks);
  }

 private:
  // Reads the current settings, lets the edit change one field of a copy, and stores the copy
  // whole. Reading at this moment matters: a setting changed while the folder dialog was open is
  // kept. Without a scope nothing is changed.
  void change(const std::function<void(FileTranslationOutputConfig&)>& edit) {
    auto* s = scope();
    if (s == nullptr) return;
    auto config = s->read(fileTranslationProvider).outputConfig;
    edit(config);
    s->read(fileTranslationProvider.notifier()).setOutputConfig(config);
  }

  // The layouts belong to the card's column; these pointers are kept so that resizeEvent() can
  // turn them.
  QBoxLayout* row_ = nullptr;
  QBoxLayout* switches_ = nullptr;
  QLabel* title_ = nullptr;
  QComboBox* format_ = nullptr;
  QPushButton* dir_ = nullptr;
  QToolButton* clearDir_ = nullptr;
  QCheckBox* layout_ = nullptr;
  QCheckBox* code_ = nullptr;
};

}  // namespace

// Lays out the toolbar, the settings panel, the drop box and the card list one below the other.
// The drop box and the list both have stretch 1, because updateView() shows one of them at a time
// and that one takes all the free height.
FileTranslationTab::FileTranslationTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_file_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  toolbar->setSpacing(Spacing::md);
  toolbar->addStretch(1);
  outputToggle_ = core::widgets::themedIconButton(this, QStringLiteral("translation_output_config_toggle"), QStringLiteral("tune"), core::theme::IconSize::md, translationPrimary);
  core::widgets::setTipAndName(outputToggle_, ttr(this, "translation.output_config", "输出配置"));
  stats_ = core::widgets::plainLabel(QString(), this);
  core::theme::setVariant(stats_, "tone", "muted");
  clear_ = core::widgets::themedPushButton(this, QStringLiteral("translation_files_clear"), {}, QStringLiteral("cleaning_services"), "outlined");
  translateAll_ = core::widgets::themedPushButton(this, QStringLiteral("translation_files_translate_all"), {}, QStringLiteral("translate"), "filled");
  toolbar->addWidget(outputToggle_);
  toolbar->addWidget(stats_);
  toolbar->addWidget(clear_);
  toolbar->addWidget(translateAll_);
  column->addLayout(toolbar);
  outputPanel_ = new FileOutputConfigPanel(this);
  outputPanel_->hide();
  column->addWidget(outputPanel_);
  drop_ = new TranslationDropZone(this, QStringLiteral("translation_file_drop"), QStringLiteral("upload_file"));
  // Dropped and picked files go through the same addPaths(), so the filter there holds for both.
  drop_->onDrop = [this](const QStringList& paths) { addPaths(paths); };
  connect(drop_->pickButton(), &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) addPaths(s->read(translationPickersProvider).pickFiles(this, translationFileExtensions(), true));
  });
  auto* dropHolder = new QWidget(this);
  auto* dropLayout = new QVBoxLayout(dropHolder);
  dropLayout->setContentsMargins(Insets::all(Spacing::xxl));
  dropLayout->addWidget(drop_);
  column->addWidget(dropHolder, 1);
  // Remembers the padded widget around the drop box, which updateView() hides instead of the box
  // itself. Hiding just the box would leave the empty holder claiming half of the height beside
  // the list. It is stored as a QObject pointer, and has to be read back as one.
  drop_->setProperty("holder", QVariant::fromValue(static_cast<QObject*>(dropHolder)));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("translation_file_list"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  // The cards hang from the top: a card growing repaints what moved, not the whole list in sight.
  holder->setAttribute(Qt::WA_StaticContents);
  auto* cardsColumn = new QVBoxLayout(holder);
  cardsColumn->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  cardsColumn->setSpacing(Spacing::md);
  // The list works on the layout of the holder and puts the cards into it. The holder belongs to
  // the scroll area, and the stretch added next takes the spare height, so that a few cards gather
  // at the top.
  cards_ = std::make_unique<core::widgets::KeyedRowList<FileTranslationCard>>(cardsColumn);
  cardsColumn->addStretch(1);
  scroll->setWidget(holder);
  list_ = scroll;
  column->addWidget(scroll, 1);
  // Whether the panel is open is kept in the tab, not in the provider, so the tab has to ask for
  // an update itself; updateView() then applies the flag.
  connect(outputToggle_, &QToolButton::clicked, this, [this] {
    panelShown_ = !panelShown_;
    scheduleUpdate();
  });
  connect(clear_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(fileTranslationProvider.notifier()).clearAll();
  });
  connect(translateAll_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(fileTranslationProvider.notifier()).translateAll();
  });
}

// Keeps the paths whose suffix is supported, in the order given. Of "a.MD" and "b.exe" the first
// is added and the second is dropped without a word; the notice below appears when no path is
// left. The comparison ignores case, but the suffix is passed on as written, here "MD". Repeated
// paths are not filtered here.
void FileTranslationTab::addPaths(const QStringList& paths) {
  QList<FileToTranslate> files;
  for (const auto& path : paths) {
    const QFileInfo info(path);
    if (!translationFileExtensions().contains(info.suffix().toLower())) continue;
    files.append({info.suffix(), info.fileName(), path});
  }
  if (files.isEmpty()) {
    if (auto* feedback = fileTabFeedback(this)) {
      feedback->info(ttr(this, "translation.error_unsupported_file_type", "不支持的文件类型，支持: {formats}",
                         {{QStringLiteral("formats"), translationFileExtensions().join(QStringLiteral(", "))}}));
    }
    return;
  }
  if (auto* s = scope()) s->read(fileTranslationProvider.notifier()).addFiles(files);
}

// Sets the tab from the text table and the provider's state, and runs again when either changes or
// when scheduleUpdate() asks for it after a local change. It must stay free of writes to the
// provider.
void FileTranslationTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(fileTranslationProvider);
  drop_->setTexts(ttr(table, "translation.drop_files_hint", "拖拽文件到此处"),
                  ttr(table, "translation.drop_files_release", "松开以添加文件"),
                  ttr(table, "translation.supported_formats", "支持格式：{formats}",
                      {{QStringLiteral("formats"), translationFileExtensions().join(QStringLiteral("  "))}}),
                  ttr(table, "common.select_file", "选择文件"));
  const QString outputTip = ttr(table, "translation.output_config", "输出配置");
  core::widgets::setPlainToolTip(outputToggle_, outputTip);
  outputToggle_->setAccessibleName(outputTip);
  outputPanel_->setVisible(panelShown_);
  stats_->setVisible(s.hasFiles());
  clear_->setVisible(s.hasFiles());
  translateAll_->setVisible(s.hasFiles());
  // The counts are filled in by name, so a translation may order them freely. Five files with
  // three done and one failed read "5 个文件 · 完成 3 · 失败 1".
  core::widgets::setPlainText(stats_, ttr(table, "translation.file_stats", "{fileCount} 个文件 · 完成 {doneCount} · 失败 {errorCount}",
                                          {{QStringLiteral("fileCount"), s.files.size()},
                                           {QStringLiteral("doneCount"), s.doneCount()},
                                           {QStringLiteral("errorCount"), s.errorCount()}}));
  clear_->setText(ttr(table, "common.clear", "清除"));
  // The button stays in sight during a run but cannot be pressed, so a second run cannot be
  // started from it.
  translateAll_->setEnabled(!s.isTranslatingAll);
  translateAll_->setText(s.isTranslatingAll ? ttr(table, "translation.translating", "翻译中…")
                                            : ttr(table, "translation.translate_all", "翻译全部"));
  // Reads the holder that the constructor stored. The result is used without a test, so the
  // property's name and its pointer type have to match the ones there.
  qobject_cast<QWidget*>(drop_->property("holder").value<QObject*>())->setVisible(!s.hasFiles());
  list_->setVisible(s.hasFiles());
  // Matches cards to files by id: a new id gets a card from makeCard(), a known one keeps its
  // card, and present() brings it up to date. The ids must therefore be unique and stay the same
  // through a file's life, or a card would lose its focus and open text. The table is captured by
  // reference, so the callbacks may run only during this call.
  cards_->sync(s.files, [](const FileTranslateItem& item) { return item.id; },
               [this](const FileTranslateItem&) { return makeCard(); },
               [this, &table](FileTranslationCard& card, const FileTranslateItem& item) {
                 card.present(item, expanded_.contains(item.id), table);
               });
}

// Makes an empty card with its callbacks. The file is not passed in: sync() follows with
// present(), and the callbacks get the id or the item from the card when they are used. They
// capture the tab, which holds the cards and so has to outlive them.
FileTranslationCard* FileTranslationTab::makeCard() {
  FileTranslationCard::Actions actions;
  actions.toggleExpanded = [this](const QString& id) {
    // A toggle in one step: removeOne() is false when the id was not in the list, and the id is
    // then added. The card shows the change when the update calls present().
    if (!expanded_.removeOne(id)) expanded_.append(id);
    scheduleUpdate();
  };
  // The coroutine starts at once and goes on by itself after its task is dropped. Its parameter is
  // a value, so it has its own copy of the item while the card's own may change.
  actions.save = [this](const FileTranslateItem& item) { (void)saveTranslated(item); };
  actions.retry = [this](const QString& id) {
    if (auto* sc = scope()) (void)sc->read(fileTranslationProvider.notifier()).retranslateFile(id);
  };
  actions.remove = [this](const QString& id) {
    if (auto* sc = scope()) sc->read(fileTranslationProvider.notifier()).removeFile(id);
  };
  actions.copyPath = [this](const QString& path) {
    QGuiApplication::clipboard()->setText(path);
    if (auto* f = fileTabFeedback(this)) {
      f->success(ttr(this, "translation.copied_path", "路径已复制：{path}", {{QStringLiteral("path"), path}}));
    }
  };
  return new FileTranslationCard(std::move(actions));
}

// Saves a finished translation in one of two ways: a file that already exists is just shown by its
// path, and a text held in the item is written to a place the user picks. With neither it ends
// quietly. The item is taken by value because the coroutine is suspended during the write, when
// the card it came from may be updated or removed.
QCoro::Task<> FileTranslationTab::saveTranslated(FileTranslateItem item) {
  auto* scope = this->scope();
  if (scope == nullptr) co_return;
  if (item.hasOutputFile()) {
    // The node agent wrote the file already: say where, write nothing.
    (void)showTranslationFileSavedDialog(this, *item.outputPath);
    co_return;
  }
  // Proposes a name derived from the source file, in the source file's folder. The picker gives no
  // path when the user cancels, and the coroutine then ends without a message.
  if (!item.translatedContent) co_return;
  const auto path = scope->read(translationPickersProvider)
                        .pickSaveFile(this, ttr(this, "translation.save_translation", "保存译文"),
                                      QFileInfo(item.path).dir().filePath(translatedFileName(item.name)));
  if (!path) co_return;
  // Never over the file being translated.
  if (QFileInfo(*path).canonicalFilePath() == QFileInfo(item.path).canonicalFilePath() && QFileInfo::exists(item.path)) {
    // Canonical paths see through links and "..", so another spelling of the source is recognised
    // too. They are empty for files that do not exist: with the source deleted and a new target,
    // both sides are empty and equal, and the exists() test in the condition is what lets that
    // save go on.
    if (auto* f = fileTabFeedback(this)) {
      f->localError(ttr(this, "translation.export_failed", "保存失败: {error}",
                        {{QStringLiteral("error"), ttr(this, "translation.save_over_input", "不能保存到原文件：{path}",
                                                       {{QStringLiteral("path"), *path}})}}));
    }
    co_return;
  }
  // The tab can be destroyed while the worker writes, so its life is watched from before the
  // suspension. The worker gets copies of the path and the text and touches no widget.
  QPointer self(this);
  std::exception_ptr failure;
  try {
    // A long text is written off the Qt thread: the window keeps answering while it goes to disk.
    co_await core::async::runOnWorker([target = *path, text = *item.translatedContent] { writeTranslationText(target, text); });
  } catch (...) {
    // Kept instead of reported on the spot, because reporting needs the tab and whether it still
    // exists is tested just after.
    failure = std::current_exception();
  }
  // From here on members may be used again. The feedback notifier is looked up afresh rather than
  // carried over the suspension, as the scope may have changed too.
  if (!self) co_return;
  auto* f = fileTabFeedback(this);
  if (f == nullptr) co_return;
  if (!failure) {
    f->success(ttr(this, "translation.saved_to", "已保存：{path}", {{QStringLiteral("path"), *path}}));
    co_return;
  }
  // Told inside the fixed text, with the cause's own next step when it is local.
  const auto caught = core::feedback::caughtFailure(this, failure);
  // The cause's text is placed inside the translated sentence, and the caught failure decides how
  // the whole is told; a plain message would lose what it knows about the cause.
  core::feedback::postFailure(
      *f, caught.told(ttr(this, "translation.export_failed", "保存失败: {error}", {{QStringLiteral("error"), caught.text}})));
}

namespace {

// The cues as rows of a list: number, timing, original and (once translated) the translation.
class SubtitleCueModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  // Takes the new cues with as little repainting as it can. A different number of cues resets the
  // model; the same number is compared row by row, so progress in a long file keeps the selection
  // and the scroll position. Another file with as many cues also takes the second way, and its
  // differing rows are replaced.
  void setEntries(const QList<SubtitleEntry>& entries) {
    if (entries.size() != entries_.size()) {
      beginResetModel();
      entries_ = entries;
      endResetModel();
      return;
    }
    // Only the cues that changed are measured and painted again.
    int from = -1;
    // Joins neighbouring changed rows into one signal. The loop runs one step past the last row to
    // close a run that reaches the end: with five cues and rows 1, 2 and 4 changed, it reports 1
    // to 2 at row 3 and 4 to 4 at row 5.
    for (int row = 0; row <= entries.size(); ++row) {
      const bool changed = row < entries.size() && !(entries.at(row) == entries_.at(row));
      if (changed) {
        // Stored before the signal is sent, since the view may read the row as soon as it hears of
        // the change.
        entries_[row] = entries.at(row);
        if (from < 0) from = row;
      } else if (from >= 0) {
        emit dataChanged(index(from), index(row - 1));
        from = -1;
      }
    }
  }
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
    // The list is flat: a valid parent is a cue, and cues have no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const auto& e = entries_.at(index.row());
    // The delegate paints from entry() and not from this text, which serves assistive technology
    // and the view's search by typing. The translation's line is added when the cue has one.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      return QString::number(e.index) + QStringLiteral("  ") + e.timing + u'\n' + original_ + QStringLiteral(": ") +
             e.originalText + (e.isTranslated ? u'\n' + translated_ + QStringLiteral(": ") + e.translatedText : QString());
    }
    return {};
  }
  // Does not check the row, which must come from a valid index of this model. The reference holds
  // until the next setEntries().
  [[nodiscard]] const SubtitleEntry& entry(int row) const { return entries_.at(row); }
  // The "original" and "translation" labels in the reader's language.
  void setLabels(const QString& original, const QString& translated) {
    if (original == original_ && translated == translated_) return;
    original_ = original;
    translated_ = translated;
    // The labels are part of each row, so all rows are reported. An empty list is left out because
    // it has no first or last index to name.
    if (!entries_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(entries_.size()) - 1));
  }
  [[nodiscard]] const QString& originalLabel() const { return original_; }
  [[nodiscard]] const QString& translatedLabel() const { return translated_; }

 private:
  QList<SubtitleEntry> entries_;
  QString original_;
  QString translated_;
};

// Paints a cue as a rounded card with its number, timing and two text columns, and measures its
// height in sizeHint(). The two methods repeat the same margins, font factor and column width, so
// a change in one has to be made in the other, or long texts are cut off or leave gaps.
class SubtitleCueDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cast needs the view to use SubtitleCueModel directly; a proxy model between them would
    // break it, here and in sizeHint().
    const auto* model = static_cast<const SubtitleCueModel*>(index.model());
    const auto& e = model->entry(index.row());
    const auto* w = option.widget;
    const auto& scheme = core::theme::ThemeContextX::scheme(w);
    // The painter is shared by the rows of the view, so the pen, brush and font set below must be
    // undone by restore() at the end. An early return between the two would leak them into the
    // next row.
    painter->save();
    const QRect r = option.rect.adjusted(4, 3, -4, -3);
    painter->setPen(core::theme::toQColor(scheme.outlineVariant));
    painter->setBrush(core::theme::toQColor(scheme.surfaceContainerLow));
    painter->drawRoundedRect(r, 8, 8);
    // A row 600 wide leaves a card of 592 and an inner width of 572 after both margins; sizeHint()
    // subtracts the same 8 and 20.
    const QRect inner = r.adjusted(10, 6, -10, -6);
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    const QFontMetrics smallMetrics(small);
    // The cue's number in a chip, its timing beside it, a tick once translated.
    const QString number = QString::number(e.index);
    // The chip grows with the digits of the number. Its height of 18 and the corner radius of 9
    // give it fully round ends.
    const QRect chip(inner.left(), inner.top(), smallMetrics.horizontalAdvance(number) + 14, 18);
    painter->setPen(Qt::NoPen);
    painter->setBrush(core::theme::toQColor(scheme.secondaryContainer));
    painter->drawRoundedRect(chip, 9, 9);
    painter->setFont(small);
    painter->setPen(core::theme::toQColor(scheme.onSecondaryContainer));
    painter->drawText(chip, Qt::AlignCenter, number);
    QFont mono = small;
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    painter->setFont(mono);
    painter->setPen(core::theme::toQColor(scheme.onSurfaceVariant));
    // The width leaves out the chip, the 8 pixel gap after it and about 32 pixels at the right
    // end, where the 16 pixel tick is drawn, so a long timing does not run into the tick.
    painter->drawText(QRect(chip.right() + 8, inner.top(), inner.width() - chip.width() - 40, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      e.timing);
    if (e.isTranslated) {
      // Asks for the pixmap at the device's own pixel ratio, so that the tick stays sharp on a
      // scaled screen.
      const QPixmap tick = core::theme::MaterialIcons::pixmap(QStringLiteral("check_circle"), 16,
                                                              core::theme::toQColor(scheme.primary), painter->device()->devicePixelRatioF());
      painter->drawPixmap(inner.right() - 16, inner.top() + 1, tick);
    }
    // Below the chip, which is 18 high, with 6 pixels between. The text starts one small line and
    // 2 pixels further down; sizeHint() counts the same steps.
    const int labelTop = inner.top() + 24;
    const int textTop = labelTop + smallMetrics.lineSpacing() + 2;
    const int half = inner.width() / 2;
    painter->setFont(small);
    painter->setPen(core::theme::toQColor(scheme.onSurfaceVariant));
    painter->drawText(QRect(inner.left(), labelTop, half - 8, smallMetrics.lineSpacing()), Qt::AlignLeft, model->originalLabel());
    painter->setFont(option.font);
    painter->setPen(core::theme::toQColor(scheme.onSurface));
    // The text is clipped to this rectangle, so the row has to be as tall as sizeHint() says. With
    // an inner width of 572 the column is 286 - 12 = 274 wide, the same as the right one and as
    // the width measured there.
    painter->drawText(QRect(inner.left(), textTop, half - 12, inner.bottom() - textTop), Qt::TextWordWrap, e.originalText);
    if (e.isTranslated) {
      painter->setPen(core::theme::toQColor(scheme.outlineVariant));
      painter->drawLine(inner.left() + half, labelTop, inner.left() + half, inner.bottom());
      painter->setFont(small);
      painter->setPen(core::theme::toQColor(scheme.primary));
      painter->drawText(QRect(inner.left() + half + 12, labelTop, half - 12, smallMetrics.lineSpacing()), Qt::AlignLeft,
                        model->translatedLabel());
      painter->setFont(option.font);
      painter->drawText(QRect(inner.left() + half + 12, textTop, half - 12, inner.bottom() - textTop), Qt::TextWordWrap,
                        e.translatedText);
    }
    painter->restore();
  }
  // As tall as the longer of the two texts wrapped in its half of the row: a long cue is read whole.
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const SubtitleCueModel*>(index.model());
    const auto& e = model->entry(index.row());
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Rows are laid out to the width of the viewport, which leaves out the scroll bar; the
    // option's rectangle serves when there is no view to ask.
    const int rowWidth = view != nullptr ? view->viewport()->width() : option.rect.width();
    // The row's card and its inner margins, as painted.
    const int inner = std::max(80, rowWidth - 8 - 20);
    // Half of the inner width less 12, as painted: 600 gives 572 and then 274. The lower limits
    // matter before the view has a real size, since a width of 0 would otherwise give a negative
    // column to wrap in.
    const int column = std::max(40, inner / 2 - 12);
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    // The distance from the top of the row to the text: card margin, inner margin, chip row, label
    // line and gap. With a small line of 14 it is 49.
    const int textTop = 3 + 6 + 24 + QFontMetrics(small).lineSpacing() + 2;
    const QFontMetrics metrics(option.font);
    const auto wrapped = [&metrics, column](const QString& text) {
      // The height of 1 << 20 is just a bound no cue reaches, so the wrapped text is measured in
      // full.
      return metrics.boundingRect(QRect(0, 0, column, 1 << 20), Qt::TextWordWrap, text).height();
    };
    int text = wrapped(e.originalText);
    if (e.isTranslated) text = std::max(text, wrapped(e.translatedText));
    // Keeps short cues from making very low rows. With a line spacing of 17 the least height is
    // 114.
    const int least = option.fontMetrics.lineSpacing() * 4 + 46;
    // Adds the bottom margins 6 and 3 and 8 pixels to spare. With the text at 49, a text 34 high
    // gives 100, so the least height of 114 is used; one 60 high gives 126. The width of 1 is a
    // token, because the list stretches its rows to the viewport.
    return {1, std::max(least, textTop + text + 6 + 3 + 8)};
  }
};

}  // namespace

// Builds the toolbar, progress bar, message band, drop box and cue list once. Which of them show,
// and most of their texts, is left to updateView(), as it depends on whether a file is loaded and
// a translation is running.
SubtitleTranslationTab::SubtitleTranslationTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_subtitle_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  toolbar->setSpacing(Spacing::md);
  toolbar->addStretch(1);
  auto* fileBlock = new QWidget(this);
  fileBlock->setObjectName(QStringLiteral("translation_subtitle_file_block"));
  fileBlock->setMaximumWidth(280);
  auto* fileRow = new QHBoxLayout(fileBlock);
  fileRow->setContentsMargins(Insets::none);
  fileRow->setSpacing(Spacing::sm);
  fileRow->addWidget(new core::widgets::ThemedIcon(fileBlock, QStringLiteral("subtitles"), 18, translationPrimary));
  fileName_ = core::widgets::plainLabel(QString(), fileBlock);
  fileName_->setObjectName(QStringLiteral("translation_subtitle_file"));
  fileRow->addWidget(fileName_, 1);
  another_ = core::widgets::themedPushButton(this, QStringLiteral("translation_subtitle_another"), {}, QStringLiteral("folder_open"), "outlined");
  cancel_ = core::widgets::themedPushButton(this, QStringLiteral("translation_subtitle_cancel"), {}, QStringLiteral("stop"), "outlined");
  // Its icon follows the state: translate, or a tick once every cue is translated.
  run_ = core::widgets::themedPushButton(this, QStringLiteral("translation_subtitle_run"), {}, {}, "filled");
  rest_ = core::widgets::themedPushButton(this, QStringLiteral("translation_subtitle_rest"), {}, QStringLiteral("translate"), "tonal");
  export_ = core::widgets::themedPushButton(this, QStringLiteral("translation_subtitle_export"), {}, QStringLiteral("save"), "tonal");
  toolbar->addWidget(fileBlock);
  toolbar->addWidget(another_);
  toolbar->addWidget(cancel_);
  toolbar->addWidget(rest_);
  toolbar->addWidget(run_);
  toolbar->addWidget(export_);
  column->addLayout(toolbar);
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("translation_subtitle_progress"));
  // The bar counts in thousandths, so that it moves in small steps over a long file: a progress of
  // 0.375 sets it to 375.
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  progress_ = bar;
  column->addWidget(bar);
  error_ = translationErrorBand(this, QStringLiteral("translation_subtitle_error"));
  // Within the page's side margins, as the toolbar above; no room while it is hidden.
  auto* errorRow = new QHBoxLayout;
  errorRow->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::xl, Spacing::none);
  errorRow->addWidget(error_);
  column->addLayout(errorRow);
  drop_ = new TranslationDropZone(this, QStringLiteral("translation_srt_drop"), QStringLiteral("subtitles"));
  // Takes the first of several dropped files, since the tab holds one subtitle file at a time. The
  // drop box does not call this with an empty list, so first() has something to return.
  drop_->onDrop = [this](const QStringList& paths) { loadFile(paths.first()); };
  connect(drop_->pickButton(), &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) {
      const auto picked = s->read(translationPickersProvider).pickFiles(this, {QStringLiteral("srt")}, false);
      if (!picked.isEmpty()) loadFile(picked.first());
    }
  });
  auto* dropHolder = new QWidget(this);
  auto* dropLayout = new QVBoxLayout(dropHolder);
  dropLayout->setContentsMargins(Insets::all(Spacing::xxl));
  dropLayout->addWidget(drop_);
  column->addWidget(dropHolder, 1);
  // The padded holder, kept as in the file tab, so that updateView() hides the box together with
  // its margins.
  drop_->setProperty("holder", QVariant::fromValue(static_cast<QObject*>(dropHolder)));
  auto* view = new QListView(this);
  view->setObjectName(QStringLiteral("translation_subtitle_list"));
  view->setAccessibleName(ttr(this, "translation.tab_subtitle", "字幕翻译"));
  // Rows as tall as their cue; laid out a batch at a time, so a long file never stalls the window.
  view->setUniformItemSizes(false);
  view->setLayoutMode(QListView::Batched);
  view->setBatchSize(50);
  // Lays the rows out again when the view changes width; the cues then wrap differently and need
  // new heights from the delegate.
  view->setResizeMode(QListView::Adjust);
  view->setWordWrap(true);
  // Cues wrap within the width; the list never scrolls sideways.
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setFrameShape(QFrame::NoFrame);
  // The view does not take ownership of a model or a delegate set on it, so both get the view as
  // their parent and are deleted with it. updateView() casts the model back to this type.
  view->setModel(new SubtitleCueModel(view));
  view->setItemDelegate(new SubtitleCueDelegate(view));
  list_ = view;
  column->addWidget(view, 1);
  // Clearing the state removes the cues, and the next update brings the drop box back in place of
  // the list, where another file can be chosen.
  connect(another_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(subtitleTranslationProvider.notifier()).clear();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(subtitleTranslationProvider.notifier()).cancelTranslation();
  });
  // Translates all cues, also those that already have a translation; the button for the rest
  // leaves those as they are.
  connect(run_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(subtitleTranslationProvider.notifier()).translateAll();
  });
  connect(rest_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(subtitleTranslationProvider.notifier()).translateRest();
  });
  connect(export_, &QPushButton::clicked, this, [this] { (void)exportSrt(); });
}

// Tests the suffix again because a drop can bring a file of any kind, while the picker is asked
// for srt files alone. "A.SRT" passes. Reading the file and reporting a bad one is left to the
// notifier.
void SubtitleTranslationTab::loadFile(const QString& path) {
  const QFileInfo info(path);
  if (info.suffix().toLower() != QLatin1String("srt")) {
    if (auto* f = fileTabFeedback(this)) f->info(ttr(this, "translation.error_srt_only", "当前仅支持 .srt 格式字幕文件"));
    return;
  }
  if (auto* s = scope()) (void)s->read(subtitleTranslationProvider.notifier()).loadSrtFile(path, info.fileName());
}

// Writes the translated cues to a file the user picks. The state is read once into a copy, so what
// is exported is what was complete when the button was pressed, even if the cues change while the
// file dialog is open.
QCoro::Task<> SubtitleTranslationTab::exportSrt() {
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto state = s->read(subtitleTranslationProvider);
  // A cue without its translation would be written as an empty line: nothing is exported then.
  if (!state.isAllTranslated()) {
    if (auto* f = fileTabFeedback(this)) {
      f->info(ttr(this, "translation.export_untranslated", "还有 {count} 条字幕没有译文，翻译完再导出",
                  {{QStringLiteral("count"), state.untranslatedIndexes().size()}}));
    }
    co_return;
  }
  // completeBaseName() cuts just the last suffix: "movie.en.srt" is proposed as
  // "movie.en_translated.srt". Without a known file name the proposal is
  // "subtitle_translated.srt".
  const QString base = state.loadedFileName ? QFileInfo(*state.loadedFileName).completeBaseName() : QStringLiteral("subtitle");
  const QString name = base + QStringLiteral("_translated.srt");
  // Proposed beside the subtitle file it came from.
  const QString suggested = state.loadedFilePath ? QFileInfo(*state.loadedFilePath).dir().filePath(name) : name;
  const auto path = s->read(translationPickersProvider)
                        .pickSaveFile(this, ttr(this, "translation.export_subtitle_dialog", "导出译文字幕"), suggested);
  if (!path) co_return;
  // The tab may be gone when the write ends, so it is watched from here and tested before any
  // member is used again.
  QPointer self(this);
  std::exception_ptr failure;
  try {
    // The subtitle text is put together here on the Qt thread, while the capture is made; the
    // worker receives finished strings and does not see the state.
    co_await core::async::runOnWorker([target = *path, text = state.toSrtContent()] { writeTranslationText(target, text); });
  } catch (...) {
    failure = std::current_exception();
  }
  // A failure is held until this test has passed, because telling it needs the tab. If the tab is
  // gone, the file may still have been written, and nothing is said.
  if (!self) co_return;
  auto* f = fileTabFeedback(this);
  if (f == nullptr) co_return;
  if (!failure) {
    f->success(ttr(this, "translation.exported_to", "已导出：{path}", {{QStringLiteral("path"), *path}}));
    co_return;
  }
  // A full disk or a folder that takes no file names its own next step.
  const auto caught = core::feedback::caughtFailure(this, failure);
  core::feedback::postFailure(
      *f, caught.told(ttr(this, "translation.export_failed", "导出失败: {error}", {{QStringLiteral("error"), caught.text}})));
}

// Derives the whole tab from the state. Without cues the drop box shows; with cues the list does,
// together with either the cancel button during a run or the translate button outside one.
void SubtitleTranslationTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(subtitleTranslationProvider);
  drop_->setTexts(ttr(table, "translation.drop_srt_hint", "拖拽 SRT 字幕文件到此处"),
                  ttr(table, "translation.drop_srt_release", "松开以加载字幕"),
                  ttr(table, "translation.srt_format_hint", "仅支持 .srt 格式，保留时间轴独立翻译每条字幕"),
                  ttr(table, "translation.select_srt_file", "选择 SRT 文件"));
  // The parent is the block that also holds the icon, so both come and go together.
  fileName_->parentWidget()->setVisible(s.loadedFileName.has_value());
  if (s.loadedFileName) {
    // The name from the file cannot reorder the count after it.
    core::widgets::setPlainText(fileName_, core::i18n::isolatedName(*s.loadedFileName) +
                                               ttr(table, "translation.entry_count", " · {count} 条",
                                                   {{QStringLiteral("count"), s.entries.size()}}));
  }
  another_->setVisible(s.hasEntries());
  another_->setText(ttr(table, "translation.select_another_file", "重新选文件"));
  cancel_->setVisible(s.hasEntries() && s.isTranslating);
  cancel_->setText(ttr(table, "translation.cancel", "取消"));
  run_->setVisible(s.hasEntries() && !s.isTranslating);
  // Once some cues hold a translation, this runs them all again.
  run_->setText(s.isAllTranslated() || s.isPartlyTranslated() ? ttr(table, "translation.retranslate", "重新翻译")
                                                              : ttr(table, "translation.start_translate", "开始翻译"));
  core::widgets::setThemedIcon(
      run_, s.isAllTranslated() ? QStringLiteral("check") : QStringLiteral("translate"),
      [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).onPrimary); },
      core::theme::IconSize::md);
  // Offered when a run has left a part of the cues without a translation, for example after it was
  // cancelled, so that finished cues need not be done again.
  rest_->setVisible(s.hasEntries() && !s.isTranslating && s.isPartlyTranslated());
  rest_->setText(ttr(table, "translation.translate_rest", "翻译剩余 {count} 条",
                     {{QStringLiteral("count"), s.untranslatedIndexes().size()}}));
  // Follows the same condition that exportSrt() tests, which checks it again for itself before it
  // writes.
  export_->setVisible(s.isAllTranslated());
  export_->setText(ttr(table, "translation.export_srt", "导出 SRT"));
  progress_->setVisible(s.isTranslating);
  static_cast<QProgressBar*>(progress_)->setValue(static_cast<int>(s.progress() * 1000));
  error_->setVisible(s.errorMessage.has_value());
  // The old text stays in the band when there is no message, which does no harm while the band is
  // hidden.
  if (s.errorMessage) error_->setText(*s.errorMessage);
  setTranslationBandWarning(error_, s.messageIsWarning);
  qobject_cast<QWidget*>(drop_->property("holder").value<QObject*>())->setVisible(!s.hasEntries());
  list_->setVisible(s.hasEntries());
  list_->setAccessibleName(ttr(table, "translation.tab_subtitle", "字幕翻译"));
  // Both casts hold because the constructor put a QListView into list_ and gave it this model.
  auto* model = static_cast<SubtitleCueModel*>(static_cast<QListView*>(list_)->model());
  // The labels come before the cues, so that rows added by setEntries() are painted with the right
  // words at once. Both setters compare first, so an update that changes neither repaints no row.
  model->setLabels(ttr(table, "translation.original_text", "原文"), ttr(table, "translation.translated_text", "译文"));
  model->setEntries(s.entries);
}

}  // namespace features::translation
