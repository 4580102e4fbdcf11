#include "features/translation/presentation/pages/tabs/file_translation_tabs.h"

#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_pickers.h"
#include "features/translation/presentation/translation_text.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::translation {

namespace {

core::feedback::AppFeedbackNotifier* fileTabFeedback(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope != nullptr ? &scope->read(core::feedback::appFeedbackProvider.notifier()) : nullptr;
}

QPushButton* fileTabButton(QWidget* parent, const char* key, const char* variant, const QString& icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setAutoDefault(false);
  const bool filled = qstrcmp(variant, "filled") == 0;
  core::theme::onThemeChange(button, [button, icon, filled] {
    const auto& scheme = core::theme::ThemeContextX::scheme(button);
    button->setIcon(core::theme::MaterialIcons::icon(icon, core::theme::toQColor(filled ? scheme.onPrimary : scheme.primary), 18));
  });
  return button;
}

QToolButton* fileTabIconButton(QWidget* parent, const QString& key, const QString& icon, const QString& tip, bool error = false) {
  auto* button = new QToolButton(parent);
  button->setObjectName(key);
  button->setAutoRaise(true);
  button->setAccessibleName(tip);
  core::widgets::setPlainToolTip(button, tip);
  core::theme::setVariant(button, "variant", "icon");
  core::theme::onThemeChange(button, [button, icon, error] {
    const auto& scheme = core::theme::ThemeContextX::scheme(button);
    button->setIcon(core::theme::MaterialIcons::icon(icon, core::theme::toQColor(error ? scheme.error : scheme.primary), 18));
  });
  return button;
}

QLabel* fileTabIcon(QWidget* parent, const QString& icon, int size) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  core::theme::onThemeChange(label, [label, icon, size] {
    const auto& scheme = core::theme::ThemeContextX::scheme(label);
    label->setPixmap(core::theme::MaterialIcons::pixmap(icon, size, core::theme::toQColor(scheme.primary), label->devicePixelRatioF()));
  });
  return label;
}

QString fileIconFor(const QString& name) {
  const QString ext = QFileInfo(name).suffix().toLower();
  if (ext == QLatin1String("md") || ext == QLatin1String("markdown")) return QStringLiteral("article");
  if (ext == QLatin1String("html")) return QStringLiteral("html");
  if (ext == QLatin1String("csv")) return QStringLiteral("table_chart");
  if (ext == QLatin1String("json")) return QStringLiteral("data_object");
  if (ext == QLatin1String("xml")) return QStringLiteral("code");
  if (ext == QLatin1String("srt") || ext == QLatin1String("vtt")) return QStringLiteral("subtitles");
  return QStringLiteral("description");
}

void clearFileTabLayout(QLayout* layout) {
  while (auto* item = layout->takeAt(0)) {
    if (auto* w = item->widget()) w->deleteLater();
    delete item;
  }
}

}  // namespace

// A box that takes dropped files and offers a picker button.
class TranslationDropZone final : public QFrame {
 public:
  TranslationDropZone(QWidget* parent, const QString& key, const QString& icon, const QString& title, const QString& dragTitle,
                      const QString& hint, const QString& button)
      : QFrame(parent), icon_(icon), title_(title), dragTitle_(dragTitle) {
    setObjectName(key);
    setAcceptDrops(true);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(10);
    column->addStretch(1);
    iconLabel_ = fileTabIcon(this, icon, 40);
    column->addWidget(iconLabel_, 0, Qt::AlignHCenter);
    titleLabel_ = core::widgets::plainLabel(title, this);
    core::theme::setTextRole(titleLabel_, core::theme::TextRole::titleMedium);
    column->addWidget(titleLabel_, 0, Qt::AlignHCenter);
    auto* hintLabel = core::widgets::plainLabel(hint, this);
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(hintLabel, "tone", "secondary");
    column->addWidget(hintLabel);
    pick_ = fileTabButton(this, (key.toStdString() + "_pick").c_str(), "tonal", QStringLiteral("folder_open"));
    pick_->setObjectName(key + QStringLiteral("_pick"));
    pick_->setText(button);
    column->addWidget(pick_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    core::theme::onThemeChange(this, [this] { restyle(); });
  }

  std::function<void(const QStringList&)> onDrop;
  [[nodiscard]] QPushButton* pickButton() const { return pick_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    setDragging(true);
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { setDragging(false); }
  void dropEvent(QDropEvent* event) override {
    setDragging(false);
    QStringList paths;
    for (const auto& url : event->mimeData()->urls()) {
      if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    if (!paths.isEmpty() && onDrop) onDrop(paths);
    event->acceptProposedAction();
  }

 private:
  void setDragging(bool dragging) {
    dragging_ = dragging;
    core::widgets::setPlainText(titleLabel_, dragging ? dragTitle_ : title_);
    restyle();
  }
  void restyle() {
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const auto& semantic = core::theme::ThemeContextX::semantic(this);
    const QColor border = core::theme::toQColor(dragging_ ? scheme.primary : semantic.border);
    QColor fill = dragging_ ? core::theme::toQColor(scheme.primary) : core::theme::toQColor(semantic.surfaceMuted);
    if (dragging_) fill.setAlphaF(0.08);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px dashed %4; border-radius: 12px; }")
                      .arg(objectName(), fill.name(QColor::HexArgb))
                      .arg(dragging_ ? 2 : 1)
                      .arg(border.name()));
  }

  QString icon_;
  QString title_;
  QString dragTitle_;
  bool dragging_ = false;
  QLabel* iconLabel_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QPushButton* pick_ = nullptr;
};

namespace {

// visible-text-ok: the fixed labels of the output formats, shown through the format drop-down
const char* outputFormatLabel(FileOutputFormat format) {
  switch (format) {
    case FileOutputFormat::same:
      // visible-text-ok: fixed label
      return "与源文件相同";
    case FileOutputFormat::markdown:
      return "Markdown (.md)";
    case FileOutputFormat::txt:
      // visible-text-ok: fixed label
      return "纯文本 (.txt)";
    case FileOutputFormat::html:
      return "HTML (.html)";
    case FileOutputFormat::docx:
      return "Word (.docx)";
    case FileOutputFormat::pdf:
      return "PDF (.pdf)";
  }
  return "";
}

constexpr FileOutputFormat kOutputFormats[] = {FileOutputFormat::same, FileOutputFormat::markdown, FileOutputFormat::txt,
                                               FileOutputFormat::html, FileOutputFormat::docx,     FileOutputFormat::pdf};

// The output settings of every file request.
class FileOutputConfigPanel final : public core::state::ConsumerWidget {
 public:
  explicit FileOutputConfigPanel(QWidget* parent) : ConsumerWidget(parent) {
    setObjectName(QStringLiteral("translation_output_config"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    title_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
    column->addWidget(title_);
    auto* row = new QHBoxLayout;
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("translation_output_format"));
    // visible-text-ok: the fixed format labels
    for (const auto f : kOutputFormats) format_->addItem(QString::fromUtf8(outputFormatLabel(f)));
    row->addWidget(format_, 2);
    dir_ = new QPushButton(this);
    dir_->setObjectName(QStringLiteral("translation_output_directory"));
    dir_->setProperty("variant", QStringLiteral("outlined"));
    row->addWidget(dir_, 3);
    clearDir_ = fileTabIconButton(this, QStringLiteral("translation_output_directory_clear"), QStringLiteral("close"),
                                  ttr(this, "translation.use_default_dir", "使用默认目录"));
    row->addWidget(clearDir_);
    column->addLayout(row);
    auto* switches = new QHBoxLayout;
    layout_ = new QCheckBox(this);
    layout_->setObjectName(QStringLiteral("translation_preserve_layout"));
    code_ = new QCheckBox(this);
    code_->setObjectName(QStringLiteral("translation_translate_code_blocks"));
    switches->addWidget(layout_);
    switches->addWidget(code_);
    switches->addStretch(1);
    column->addLayout(switches);
    connect(format_, &QComboBox::activated, this, [this](int index) {
      if (index < 0 || index >= 6) return;
      change([index](FileTranslationOutputConfig& c) { c.format = kOutputFormats[index]; });
    });
    connect(layout_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& c) { c.preserveLayout = on; }); });
    connect(code_, &QCheckBox::toggled, this, [this](bool on) { change([on](auto& c) { c.translateCodeBlocks = on; }); });
    connect(clearDir_, &QToolButton::clicked, this, [this] { change([](auto& c) { c.outputDir.clear(); }); });
    connect(dir_, &QPushButton::clicked, this, [this] {
      auto* s = scope();
      if (s == nullptr) return;
      const auto folder = s->read(translationPickersProvider)
                              .pickFolder(this, ttr(this, "translation.select_output_directory", "选择输出目录"));
      if (folder) change([&folder](auto& c) { c.outputDir = *folder; });
    });
  }

 protected:
  void updateView() override {
    const auto table = watch(core::i18n::effectiveI18nProvider);
    const auto config = watch(fileTranslationProvider).outputConfig;
    core::widgets::setPlainText(title_, ttr(table, "translation.output_config", "输出配置"));
    format_->setAccessibleName(ttr(table, "translation.output_format", "输出格式"));
    const QSignalBlocker b1(format_);
    format_->setCurrentIndex(static_cast<int>(config.format));
    dir_->setText(config.outputDir.isEmpty() ? ttr(table, "translation.default_output_dir", "默认（translated/ 子目录）")
                                             : config.outputDir);
    dir_->setAccessibleName(ttr(table, "translation.output_directory", "输出目录"));
    clearDir_->setVisible(!config.outputDir.isEmpty());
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
  void change(const std::function<void(FileTranslationOutputConfig&)>& edit) {
    auto* s = scope();
    if (s == nullptr) return;
    auto config = s->read(fileTranslationProvider).outputConfig;
    edit(config);
    s->read(fileTranslationProvider.notifier()).setOutputConfig(config);
  }

  QLabel* title_ = nullptr;
  QComboBox* format_ = nullptr;
  QPushButton* dir_ = nullptr;
  QToolButton* clearDir_ = nullptr;
  QCheckBox* layout_ = nullptr;
  QCheckBox* code_ = nullptr;
};

}  // namespace

FileTranslationTab::FileTranslationTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_file_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(16, 8, 16, 8);
  toolbar->setSpacing(8);
  toolbar->addStretch(1);
  outputToggle_ = fileTabIconButton(this, QStringLiteral("translation_output_config_toggle"), QStringLiteral("tune"),
                                    ttr(this, "translation.output_config", "输出配置"));
  stats_ = core::widgets::plainLabel(QString(), this);
  core::theme::setVariant(stats_, "tone", "muted");
  clear_ = fileTabButton(this, "translation_files_clear", "outlined", QStringLiteral("cleaning_services"));
  translateAll_ = fileTabButton(this, "translation_files_translate_all", "filled", QStringLiteral("translate"));
  toolbar->addWidget(outputToggle_);
  toolbar->addWidget(stats_);
  toolbar->addWidget(clear_);
  toolbar->addWidget(translateAll_);
  column->addLayout(toolbar);
  outputPanel_ = new FileOutputConfigPanel(this);
  outputPanel_->hide();
  column->addWidget(outputPanel_);
  const QString formats = translationFileExtensions().join(QStringLiteral("  "));
  drop_ = new TranslationDropZone(this, QStringLiteral("translation_file_drop"), QStringLiteral("upload_file"),
                                  // visible-text-ok: the drop zone's fixed titles
                                  QStringLiteral("拖拽文件到此处"), QStringLiteral("松开以添加文件"),
                                  // visible-text-ok: fixed prefix before the extensions
                                  QStringLiteral("支持格式：") + formats, ttr(this, "common.select_file", "选择文件"));
  drop_->onDrop = [this](const QStringList& paths) { addPaths(paths); };
  connect(drop_->pickButton(), &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) addPaths(s->read(translationPickersProvider).pickFiles(this, translationFileExtensions(), true));
  });
  auto* dropHolder = new QWidget(this);
  auto* dropLayout = new QVBoxLayout(dropHolder);
  dropLayout->setContentsMargins(24, 24, 24, 24);
  dropLayout->addWidget(drop_);
  column->addWidget(dropHolder, 1);
  drop_->setProperty("holder", QVariant::fromValue(static_cast<QObject*>(dropHolder)));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("translation_file_list"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  cards_ = new QVBoxLayout(holder);
  cards_->setContentsMargins(16, 8, 16, 8);
  cards_->setSpacing(8);
  scroll->setWidget(holder);
  list_ = scroll;
  column->addWidget(scroll, 1);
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

void FileTranslationTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(fileTranslationProvider);
  outputPanel_->setVisible(panelShown_);
  stats_->setVisible(s.hasFiles());
  clear_->setVisible(s.hasFiles());
  translateAll_->setVisible(s.hasFiles());
  core::widgets::setPlainText(stats_, ttr(table, "translation.file_stats", "{fileCount} 个文件 · 完成 {doneCount} · 失败 {errorCount}",
                                          {{QStringLiteral("fileCount"), s.files.size()},
                                           {QStringLiteral("doneCount"), s.doneCount()},
                                           {QStringLiteral("errorCount"), s.errorCount()}}));
  clear_->setText(ttr(table, "common.clear", "清除"));
  translateAll_->setEnabled(!s.isTranslatingAll);
  translateAll_->setText(s.isTranslatingAll ? ttr(table, "translation.translating", "翻译中…")
                                            : ttr(table, "translation.translate_all", "翻译全部"));
  qobject_cast<QWidget*>(drop_->property("holder").value<QObject*>())->setVisible(!s.hasFiles());
  list_->setVisible(s.hasFiles());
  clearFileTabLayout(cards_);
  auto* parent = cards_->parentWidget();
  for (const auto& item : s.files) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("translation_file_card"));
    card->setFrameShape(QFrame::StyledPanel);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 8, 12, 8);
    auto* row = new QHBoxLayout;
    row->addWidget(fileTabIcon(card, fileIconFor(item.name), 24));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(core::widgets::plainLabel(item.name, card));
    QString status;
    switch (item.status) {
      case FileTranslateStatus::idle:
        status = ttr(table, "translation.status_waiting", "等待翻译");
        break;
      case FileTranslateStatus::translating:
        status = ttr(table, "translation.translating", "翻译中…");
        break;
      case FileTranslateStatus::done:
        status = ttr(table, "translation.status_done", "翻译完成");
        break;
      case FileTranslateStatus::error:
        status = item.errorMessage.value_or(ttr(table, "translation.status_failed", "翻译失败"));
        break;
    }
    auto* statusLabel = core::widgets::plainLabel(status, card);
    statusLabel->setObjectName(QStringLiteral("translation_file_status"));
    core::theme::setTextRole(statusLabel, core::theme::TextRole::bodySmall);
    core::theme::setVariant(statusLabel, "tone",
                            item.status == FileTranslateStatus::error ? "error"
                            : item.status == FileTranslateStatus::done ? "primary"
                                                                        : "muted");
    texts->addWidget(statusLabel);
    if (item.status == FileTranslateStatus::done && item.hasOutputFile()) {
      auto* pathButton = new QPushButton(*item.outputPath, card);
      pathButton->setObjectName(QStringLiteral("translation_file_output_path"));
      pathButton->setProperty("variant", QStringLiteral("text"));
      const QString path = *item.outputPath;
      connect(pathButton, &QPushButton::clicked, this, [this, path] {
        QGuiApplication::clipboard()->setText(path);
        if (auto* f = fileTabFeedback(this)) {
          f->success(ttr(this, "translation.copied_path", "路径已复制：{path}", {{QStringLiteral("path"), path}}));
        }
      });
      texts->addWidget(pathButton, 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    const QString id = item.id;
    const bool expanded = expanded_.contains(id);
    if (item.status == FileTranslateStatus::done) {
      auto* expand = fileTabIconButton(card, QStringLiteral("translation_file_expand"),
                                       expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                       expanded ? ttr(table, "translation.collapse", "收起")
                                                : ttr(table, "translation.view_translation", "查看译文"));
      connect(expand, &QToolButton::clicked, this, [this, id] {
        if (!expanded_.removeOne(id)) expanded_.append(id);
        scheduleUpdate();
      });
      row->addWidget(expand);
      auto* save = fileTabIconButton(card, QStringLiteral("translation_file_save"), QStringLiteral("save"),
                                     ttr(table, "translation.save_translation", "保存译文"));
      const FileTranslateItem copy = item;
      connect(save, &QToolButton::clicked, this, [this, copy] {
        auto* scope = this->scope();
        if (scope == nullptr) return;
        if (copy.hasOutputFile()) {
          if (auto* f = fileTabFeedback(this)) {
            f->success(ttr(this, "translation.file_saved", "文件已保存") + QStringLiteral(": ") + *copy.outputPath);
          }
          return;
        }
        if (!copy.translatedContent) return;
        const auto path = scope->read(translationPickersProvider)
                              .pickSaveFile(this, ttr(this, "translation.save_translation", "保存译文"),
                                            translatedFileName(copy.name));
        if (!path) return;
        try {
          // Never over the file being translated.
          if (QFileInfo(*path).canonicalFilePath() == QFileInfo(copy.path).canonicalFilePath() &&
              QFileInfo::exists(copy.path)) {
            throw std::runtime_error("would replace the input");
          }
          writeTranslationText(*path, *copy.translatedContent);
          if (auto* f = fileTabFeedback(this)) f->success(ttr(this, "translation.saved_to", "已保存：{path}", {{QStringLiteral("path"), *path}}));
        } catch (...) {
          if (auto* f = fileTabFeedback(this)) {
            f->error(ttr(this, "translation.export_failed", "保存失败: {error}",
                         {{QStringLiteral("error"), core::services::publicErrorMessage(std::current_exception())}}));
          }
        }
      });
      row->addWidget(save);
    }
    if (item.status == FileTranslateStatus::error) {
      auto* retry = fileTabIconButton(card, QStringLiteral("translation_file_retry"), QStringLiteral("refresh"),
                                      ttr(table, "translation.retranslate", "重新翻译"), true);
      connect(retry, &QToolButton::clicked, this, [this, id] {
        if (auto* sc = scope()) (void)sc->read(fileTranslationProvider.notifier()).retranslateFile(id);
      });
      row->addWidget(retry);
    }
    auto* remove = fileTabIconButton(card, QStringLiteral("translation_file_remove"), QStringLiteral("close"),
                                     ttr(table, "common.remove", "移除"));
    connect(remove, &QToolButton::clicked, this, [this, id] {
      if (auto* sc = scope()) sc->read(fileTranslationProvider.notifier()).removeFile(id);
    });
    row->addWidget(remove);
    cardColumn->addLayout(row);
    if (expanded && item.status == FileTranslateStatus::done && item.translatedContent) {
      auto* text = core::widgets::plainLabel(*item.translatedContent, card);
      text->setWordWrap(true);
      text->setTextInteractionFlags(Qt::TextSelectableByMouse);
      auto* box = new QScrollArea(card);
      box->setWidgetResizable(true);
      box->setMaximumHeight(200);
      box->setWidget(text);
      cardColumn->addWidget(box);
    }
    cards_->addWidget(card);
  }
  cards_->addStretch(1);
}

namespace {

// The cues as rows of a list: number, timing, original and (once translated) the translation.
class SubtitleCueModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setEntries(const QList<SubtitleEntry>& entries) {
    if (entries.size() != entries_.size()) {
      beginResetModel();
      entries_ = entries;
      endResetModel();
      return;
    }
    entries_ = entries;
    if (!entries_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(entries_.size()) - 1));
  }
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= entries_.size()) return {};
    const auto& e = entries_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
      return QString::number(e.index) + QStringLiteral("  ") + e.timing + u'\n' + e.originalText +
             (e.isTranslated ? QStringLiteral("\n→ ") + e.translatedText : QString());
    }
    return {};
  }
  [[nodiscard]] const SubtitleEntry& entry(int row) const { return entries_.at(row); }

 private:
  QList<SubtitleEntry> entries_;
};

class SubtitleCueDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const SubtitleCueModel*>(index.model());
    const auto& e = model->entry(index.row());
    const auto* w = option.widget;
    const auto& scheme = core::theme::ThemeContextX::scheme(w);
    painter->save();
    const QRect r = option.rect.adjusted(4, 3, -4, -3);
    painter->setPen(core::theme::toQColor(scheme.outlineVariant));
    painter->setBrush(core::theme::toQColor(scheme.surfaceContainerLow));
    painter->drawRoundedRect(r, 8, 8);
    const QRect inner = r.adjusted(10, 6, -10, -6);
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    painter->setPen(core::theme::toQColor(scheme.primary));
    painter->drawText(QRect(inner.left(), inner.top(), 60, 18), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#%1").arg(e.index));
    painter->setPen(core::theme::toQColor(scheme.onSurfaceVariant));
    painter->drawText(QRect(inner.left() + 60, inner.top(), inner.width() - 80, 18), Qt::AlignLeft | Qt::AlignVCenter, e.timing);
    painter->setFont(option.font);
    const int top = inner.top() + 22;
    const int half = inner.width() / 2;
    painter->setPen(core::theme::toQColor(scheme.onSurface));
    painter->drawText(QRect(inner.left(), top, half - 8, inner.bottom() - top), Qt::TextWordWrap, e.originalText);
    if (e.isTranslated) {
      painter->setPen(core::theme::toQColor(scheme.primary));
      painter->drawLine(inner.left() + half, top, inner.left() + half, top + 40);
      painter->drawText(QRect(inner.left() + half + 8, top, half - 8, inner.bottom() - top), Qt::TextWordWrap, e.translatedText);
    }
    painter->restore();
  }
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), option.fontMetrics.lineSpacing() * 3 + 40};
  }
};

}  // namespace

SubtitleTranslationTab::SubtitleTranslationTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_subtitle_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* toolbar = new QHBoxLayout;
  toolbar->setContentsMargins(16, 8, 16, 8);
  toolbar->setSpacing(8);
  toolbar->addStretch(1);
  fileName_ = core::widgets::plainLabel(QString(), this);
  fileName_->setObjectName(QStringLiteral("translation_subtitle_file"));
  fileName_->setMaximumWidth(280);
  another_ = fileTabButton(this, "translation_subtitle_another", "outlined", QStringLiteral("folder_open"));
  run_ = fileTabButton(this, "translation_subtitle_run", "filled", QStringLiteral("translate"));
  export_ = fileTabButton(this, "translation_subtitle_export", "tonal", QStringLiteral("save"));
  toolbar->addWidget(fileName_);
  toolbar->addWidget(another_);
  toolbar->addWidget(run_);
  toolbar->addWidget(export_);
  column->addLayout(toolbar);
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QStringLiteral("translation_subtitle_progress"));
  bar->setRange(0, 1000);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  progress_ = bar;
  column->addWidget(bar);
  error_ = core::widgets::plainLabel(QString(), this);
  error_->setObjectName(QStringLiteral("translation_subtitle_error"));
  error_->setWordWrap(true);
  error_->setContentsMargins(16, 8, 16, 8);
  core::theme::setVariant(error_, "tone", "error");
  column->addWidget(error_);
  drop_ = new TranslationDropZone(this, QStringLiteral("translation_srt_drop"), QStringLiteral("subtitles"),
                                  ttr(this, "translation.drop_srt_hint", "拖拽 SRT 字幕文件到此处"),
                                  ttr(this, "translation.drop_srt_release", "松开以加载字幕"),
                                  ttr(this, "translation.srt_format_hint", "仅支持 .srt 格式，保留时间轴独立翻译每条字幕"),
                                  ttr(this, "translation.select_srt_file", "选择 SRT 文件"));
  drop_->onDrop = [this](const QStringList& paths) { loadFile(paths.first()); };
  connect(drop_->pickButton(), &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) {
      const auto picked = s->read(translationPickersProvider).pickFiles(this, {QStringLiteral("srt")}, false);
      if (!picked.isEmpty()) loadFile(picked.first());
    }
  });
  auto* dropHolder = new QWidget(this);
  auto* dropLayout = new QVBoxLayout(dropHolder);
  dropLayout->setContentsMargins(24, 24, 24, 24);
  dropLayout->addWidget(drop_);
  column->addWidget(dropHolder, 1);
  drop_->setProperty("holder", QVariant::fromValue(static_cast<QObject*>(dropHolder)));
  auto* view = new QListView(this);
  view->setObjectName(QStringLiteral("translation_subtitle_list"));
  view->setAccessibleName(ttr(this, "translation.tab_subtitle", "字幕翻译"));
  view->setUniformItemSizes(true);
  view->setFrameShape(QFrame::NoFrame);
  view->setModel(new SubtitleCueModel(view));
  view->setItemDelegate(new SubtitleCueDelegate(view));
  list_ = view;
  column->addWidget(view, 1);
  connect(another_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(subtitleTranslationProvider.notifier()).clear();
  });
  connect(run_, &QPushButton::clicked, this, [this] {
    auto* s = scope();
    if (s == nullptr) return;
    auto& notifier = s->read(subtitleTranslationProvider.notifier());
    if (s->read(subtitleTranslationProvider).isTranslating) {
      notifier.cancelTranslation();
    } else {
      (void)notifier.translateAll();
    }
  });
  connect(export_, &QPushButton::clicked, this, [this] { exportSrt(); });
}

void SubtitleTranslationTab::loadFile(const QString& path) {
  const QFileInfo info(path);
  if (info.suffix().toLower() != QLatin1String("srt")) {
    if (auto* f = fileTabFeedback(this)) f->info(ttr(this, "translation.error_srt_only", "当前仅支持 .srt 格式字幕文件"));
    return;
  }
  if (auto* s = scope()) (void)s->read(subtitleTranslationProvider.notifier()).loadSrtFile(path, info.fileName());
}

void SubtitleTranslationTab::exportSrt() {
  auto* s = scope();
  if (s == nullptr) return;
  const auto state = s->read(subtitleTranslationProvider);
  const QString base = state.loadedFileName ? QFileInfo(*state.loadedFileName).completeBaseName() : QStringLiteral("subtitle");
  const auto path = s->read(translationPickersProvider)
                        .pickSaveFile(this, ttr(this, "translation.export_subtitle_dialog", "导出译文字幕"),
                                      base + QStringLiteral("_translated.srt"));
  if (!path) return;
  try {
    writeTranslationText(*path, state.toSrtContent());
    if (auto* f = fileTabFeedback(this)) f->success(ttr(this, "translation.exported_to", "已导出：{path}", {{QStringLiteral("path"), *path}}));
  } catch (...) {
    if (auto* f = fileTabFeedback(this)) {
      f->error(ttr(this, "translation.export_failed", "导出失败: {error}",
                   {{QStringLiteral("error"), core::services::publicErrorMessage(std::current_exception())}}));
    }
  }
}

void SubtitleTranslationTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(subtitleTranslationProvider);
  fileName_->setVisible(s.loadedFileName.has_value());
  if (s.loadedFileName) {
    core::widgets::setPlainText(fileName_, *s.loadedFileName + ttr(table, "translation.entry_count", " · {count} 条",
                                                                   {{QStringLiteral("count"), s.entries.size()}}));
  }
  another_->setVisible(s.hasEntries());
  another_->setText(ttr(table, "translation.select_another_file", "重新选文件"));
  run_->setVisible(s.hasEntries());
  run_->setText(s.isTranslating       ? ttr(table, "translation.cancel", "取消")
                : s.isAllTranslated() ? ttr(table, "translation.retranslate", "重新翻译")
                                      : ttr(table, "translation.start_translate", "开始翻译"));
  export_->setVisible(s.isAllTranslated());
  export_->setText(ttr(table, "translation.export_srt", "导出 SRT"));
  progress_->setVisible(s.isTranslating);
  static_cast<QProgressBar*>(progress_)->setValue(static_cast<int>(s.progress() * 1000));
  error_->setVisible(s.errorMessage.has_value());
  if (s.errorMessage) core::widgets::setPlainText(error_, *s.errorMessage);
  qobject_cast<QWidget*>(drop_->property("holder").value<QObject*>())->setVisible(!s.hasEntries());
  list_->setVisible(s.hasEntries());
  static_cast<SubtitleCueModel*>(static_cast<QListView*>(list_)->model())->setEntries(s.entries);
}

}  // namespace features::translation
