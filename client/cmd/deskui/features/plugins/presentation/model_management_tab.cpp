/*
 * Builds a two-tab panel in which analysis models are listed, downloaded, imported, activated and
 * deleted. Each tab's list view watches a provider of model records, passes the value through
 * newModels to drop pending and unchanged results, and syncs keyed cards and tiles so that widgets
 * survive a refresh. One tile class serves both kinds of model: kindOf turns a record into a Kind
 * of closures, and the tile asks that Kind for its look, texts and actions. A menu choice runs
 * through runEntry, often by way of a dialog, to the operation notifier found in the surrounding
 * scope. The outcome comes back through the progress and installed-override providers that each
 * tile watches, not through return values.
 */
#include "features/plugins/presentation/model_management_tab.h"

#include "core/feedback/app_feedback.h"
#include "core/file/format_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/analysis_model_providers.h"
#include "features/plugins/presentation/plugin_style.h"
#include "core/widgets/file_pick.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>

#include <type_traits>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

using ColorFn = std::function<QColor(const QWidget*)>;

// Returns a closure instead of a colour, so the lookup happens against the theme of whichever
// widget asks, at the time it asks. The same ColorFn can therefore be stored and still give the
// right colour after a theme change. Neutral leaves the switch and takes the final return.
ColorFn status(StatusTone tone) {
  return [tone](const QWidget* w) {
    const auto& v = ThemeContextX::statusVisual(w);
    switch (tone) {
      case StatusTone::success:
        return toQColor(v.success);
      case StatusTone::info:
        return toQColor(v.info);
      case StatusTone::warning:
        return toQColor(v.warning);
      case StatusTone::error:
        return toQColor(v.error);
      case StatusTone::neutral:
        break;
    }
    return toQColor(v.neutral);
  };
}
ColorFn primary() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); };
}

// Gives null when the widget has no scope around it, so each caller has to test the result. It is
// looked up at the moment of use and not stored, because a dialog may have been open between the
// click and the action.
AnalysisModelOperationNotifier* operations(QWidget* w) {
  auto* container = core::state::findScope(w);
  return container == nullptr ? nullptr : &container->read(analysisModelOperationProvider.notifier());
}

// Decides which actions a tile offers: none while a download runs, none for the installed model in
// use, two for another installed model, three for one that is not installed. The active flag
// counts only together with installed. The menus in setupTrailing spell out their own actions, so
// a new value has to be added there and in runEntry as well.
QStringList entriesFor(bool running, bool installed, bool active) {
  if (running) {
    return {};
  }
  if (installed) {
    return active ? QStringList() : QStringList{QStringLiteral("activate"), QStringLiteral("delete")};
  }
  return {QStringLiteral("download"), QStringLiteral("custom_download"), QStringLiteral("import")};
}

// Runs onImport after a confirmation only, with the state of the activation box; cancelling just
// closes the dialog. The path is shown and not opened here, so the caller has to keep it for the
// import itself.
void showImportDialog(QWidget* context, const QString& title, const QString& path, const QString& modelName,
                      const QString& language, const QString& hint, std::function<void(bool)> onImport) {
  auto* content = new QWidget(context);
  // An explicit hide keeps Qt from showing the content as a loose child of the context widget
  // before the dialog has taken it in. It also means that the content will not appear along with
  // its parent, so the show() at the end is required.
  content->hide();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  // Only the last part of the path is shown: "/home/a/model.whl" gives "model.whl", and a path
  // without a slash is shown whole. The split is on a forward slash, the separator Qt uses in its
  // own paths.
  column->addWidget(core::widgets::pageLabel(
      pmText(context, QStringLiteral("plugin_manager.analysis.import_file"), QStringLiteral("即将导入文件: {file}"),
             {{QStringLiteral("file"), path.section(QLatin1Char('/'), -1)}}),
      TextRole::bodyMedium, content, nullptr, true));
  auto* model = core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.analysis.import_model"),
                               QStringLiteral("关联模型: {model}"), {{QStringLiteral("model"), modelName}}),
                        TextRole::bodyMedium, content);
  QFont bold = model->font();
  bold.setBold(true);
  model->setFont(bold);
  column->addWidget(model);
  // Language detectors pass an empty language, and the row is then left out instead of showing a
  // label with no value.
  if (!language.isEmpty()) {
    column->addWidget(core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.analysis.import_language"),
                                     QStringLiteral("语言: {language}"), {{QStringLiteral("language"), language}}),
                              TextRole::bodySmall, content, "muted"));
  }
  column->addWidget(core::widgets::pageLabel(hint, TextRole::bodySmall, content, "muted", true));
  auto* activate = new QCheckBox(
      pmText(context, QStringLiteral("plugin_manager.analysis.import_activate"), QStringLiteral("导入后立即激活")),
      content);
  activate->setAccessibleName(activate->text());
  column->addWidget(activate);
  auto* cancel = pmDialogButton(pmText(context, QStringLiteral("common.cancel"), QStringLiteral("取消")), "text");
  auto* import = pmDialogButton(
      pmText(context, QStringLiteral("plugin_manager.analysis.import_confirm"), QStringLiteral("Import")), "filled",
      QStringLiteral("analysis_model_import_confirm"));
  auto* dialog = openPluginDialog(context, title, content, {cancel, import}, false, QStringLiteral("analysis_model_import_dialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // The box is read before accept(), so nothing that follows the closing touches a widget of the
  // dialog. The dialog is also the connection's context, which ends the connection when the dialog
  // is destroyed.
  QObject::connect(import, &QPushButton::clicked, dialog, [dialog, activate, onImport] {
    const bool setActive = activate->isChecked();
    dialog->accept();
    onImport(setActive);
  });
  content->show();
}

// The address is trimmed and must be https; a blank field starts nothing.
void showCustomDownloadDialog(QWidget* context, const QString& name, const QString& explanation,
                              std::function<void(const QString&)> onStart) {
  auto* content = new QWidget(context);
  content->hide();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  column->addWidget(
      core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.analysis.custom_url_prompt"),
                     QStringLiteral("请输入模型 \"{name}\" 的下载链接："), {{QStringLiteral("name"), name}}),
              TextRole::bodyMedium, content, nullptr, true));
  column->addWidget(
      core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.analysis.custom_url_label"), QStringLiteral("下载 URL")),
              TextRole::labelLarge, content));
  auto* field = new QLineEdit(content);
  field->setObjectName(QStringLiteral("analysis_model_custom_url"));
  field->setPlaceholderText(
      QStringLiteral("https://…"));  // visible-text-ok: the start of an address, the same in every language
  // The visible label above is a separate widget and is not set as the field's buddy, so the field
  // carries the same text as its own accessible name.
  field->setAccessibleName(
      pmText(context, QStringLiteral("plugin_manager.analysis.custom_url_label"), QStringLiteral("下载 URL")));
  column->addWidget(field);
  column->addWidget(core::widgets::pageLabel(explanation, TextRole::bodySmall, content, "muted", true));
  auto* unverified = core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.analysis.custom_url_unverified"),
                                    QStringLiteral("自定义地址的安装包不经 App 校验来源与完整性，请只使用可信的 https 地址。")),
                             TextRole::bodySmall, content, nullptr, true);
  // This notice is in view from the moment the dialog opens, whereas the https message below it
  // stays hidden until an address has been refused.
  unverified->setObjectName(QStringLiteral("analysis_model_custom_url_unverified"));
  colorLabel(unverified, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warningText); });
  column->addWidget(unverified);
  auto* invalid = core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.analysis.custom_url_https"),
                                 QStringLiteral("请输入以 https:// 开头的完整下载地址。")),
                          TextRole::bodySmall, content, "error", true);
  invalid->setObjectName(QStringLiteral("analysis_model_custom_url_invalid"));
  invalid->hide();
  column->addWidget(invalid);
  auto* cancel = pmDialogButton(pmText(context, QStringLiteral("common.cancel"), QStringLiteral("取消")), "text");
  auto* start = pmDialogButton(
      pmText(context, QStringLiteral("plugin_manager.analysis.custom_start"), QStringLiteral("开始下载")), "filled",
      QStringLiteral("analysis_model_custom_start"));
  auto* dialog = openPluginDialog(
      context,
      pmText(context, QStringLiteral("plugin_manager.analysis.custom_title"), QStringLiteral("从自定义 URL 下载")),
      content, {cancel, start}, false, QStringLiteral("analysis_model_custom_dialog"));
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // Both refusals leave the dialog open so the text can be corrected. Blank input, spaces
  // included, returns without a message; other input that acceptedCustomPackageUrl turns down
  // brings up the https message. onStart receives the accepted value and not the raw field text,
  // so whatever the check changes in the address reaches the download.
  QObject::connect(start, &QPushButton::clicked, dialog, [dialog, field, invalid, onStart] {
    if (core::utils::trimmed(field->text()).isEmpty()) {
      return;
    }
    const auto accepted = acceptedCustomPackageUrl(field->text());
    if (!accepted) {
      invalid->show();
      return;
    }
    dialog->accept();
    onStart(*accepted);
  });
  content->show();
}

// The danger confirmation of a model's deletion; only a confirmation runs remove.
void confirmModelDeletion(QWidget* tile, const QString& message, const QString& key,
                          std::function<void(AnalysisModelOperationNotifier&)> remove) {
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      tile, pmText(tile, QStringLiteral("plugin_manager.analysis.delete_title"), QStringLiteral("删除模型")), message,
      {.cancelLabel = pmText(tile, QStringLiteral("common.cancel"), QStringLiteral("取消")),
       .confirmLabel = pmText(tile, QStringLiteral("common.delete"), QStringLiteral("删除")),
       .confirmKey = key});
  // The dialog's finish arrives later through a signal, and the tile may have been removed by a
  // list refresh by then. The guarded pointer turns null in that case and nothing is deleted.
  QPointer<QWidget> self(tile);
  QObject::connect(dialog, &QDialog::finished, tile, [self, remove](int code) {
    // A result code that stands for no answer gives an empty optional, which value_or counts as a
    // refusal. The notifier is looked up only once the answer is a clear yes.
    if (self && core::widgets::AppDialog::resultOf(code).value_or(false)) {
      if (auto* o = operations(self)) {
        remove(*o);
      }
    }
  });
}

// Equal stretches above and below keep the icon, text and button in the vertical middle. A
// non-null action is reparented to the new box, which then owns it; a null action leaves the
// button out. The text is fixed at building, so a page kept for reuse keeps its first wording.
QWidget* centredMessage(QWidget* parent, const QString& icon, ColorFn color, const QString& text, QWidget* action) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(core::widgets::pageIcon(icon, 48, std::move(color), box), 0, Qt::AlignHCenter);
  column->addWidget(core::widgets::pageLabel(text, TextRole::titleSmall, box), 0, Qt::AlignHCenter);
  if (action != nullptr) {
    action->setParent(box);
    column->addWidget(action, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return box;
}

// The scroll area takes ownership of the inner widget. Both list views read that widget back
// through widget() to use it as the parent of new cards, so it has to stay the direct content of
// the scroll area.
QWidget* scrolled(QWidget* parent, QWidget* inner) {
  auto* scroll = pmScrollArea(parent);
  scroll->setWidget(inner);
  return scroll;
}

}  // namespace

ModelFilePicker nativeModelFilePicker() {
  return [](QWidget* parent, const QStringList& extensions) -> std::optional<QString> {
    QStringList patterns;
    for (const auto& extension : extensions) {
      patterns << QStringLiteral("*.") + extension;
    }
    const QString path = core::widgets::pickExistingFile(parent, QString(), QString(), patterns.join(QLatin1Char(' ')));
    if (path.isEmpty()) {
      return std::nullopt;
    }
    return path;
  };
}

// Builds three rows: bar and percentage, byte counts and speed, then the message with its icons.
// The labels start empty, and setProgress fills them at the end of the constructor, so the widget
// never exists without a progress record on it.
DownloadProgressWidget::DownloadProgressWidget(ModelDownloadProgress progress, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_download_progress"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::sm);
  auto* first = new QHBoxLayout;
  bar_ = new PluginProgressBar(8, this);
  first->addWidget(bar_, 1);
  percent_ = core::widgets::pageLabel(QString(), TextRole::labelLarge, this);
  QFont bold = percent_->font();
  bold.setBold(true);
  percent_->setFont(bold);
  first->addWidget(percent_);
  column->addLayout(first);
  auto* second = new QHBoxLayout;
  bytes_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary");
  second->addWidget(bytes_);
  second->addStretch(1);
  speed_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary");
  second->addWidget(speed_);
  column->addLayout(second);
  messageRow_ = new QWidget(this);
  auto* third = new QHBoxLayout(messageRow_);
  third->setContentsMargins(Insets::none);
  failedIcon_ = core::widgets::pageIcon(QStringLiteral("error"), 16, status(StatusTone::error), messageRow_);
  third->addWidget(failedIcon_);
  doneIcon_ = core::widgets::pageIcon(QStringLiteral("check"), 16, status(StatusTone::success), messageRow_);
  third->addWidget(doneIcon_);
  working_ = new PluginSpinner(14, messageRow_, 2);
  third->addWidget(working_);
  message_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, messageRow_, nullptr, true);
  // Caps the wrapped message at two lines plus two pixels, so a long one cannot stretch the tile.
  // With a line spacing of 16 the limit is 34 pixels.
  message_->setMaximumHeight(message_->fontMetrics().lineSpacing() * 2 + 2);
  third->addWidget(message_, 1);
  column->addWidget(messageRow_);
  // Registered after the bar and the percentage label exist, because applyColors uses both.
  core::theme::onThemeChange(this, [this] { applyColors(); });
  progress_.hasError = !progress.hasError;  // differs, so that the tone is set
  setProgress(progress);
}

// The bar takes its value and its colours in the same call, so this runs for each new progress as
// well as for a theme change. The record counts in percent and the bar in fractions: 42.5 becomes
// 0.425. The label's colour goes into its style sheet as #AARRGGBB, which keeps the alpha.
void DownloadProgressWidget::applyColors() {
  const ColorFn tone = progress_.hasError ? status(StatusTone::error) : primary();
  bar_->setValue(progress_.progress / 100.0, tone(bar_), toQColor(ThemeContextX::semantic(bar_).surfaceMuted));
  percent_->setStyleSheet(QStringLiteral("color: %1;").arg(tone(percent_).name(QColor::HexArgb)));
}

void DownloadProgressWidget::setProgress(const ModelDownloadProgress& progress) {
  // Has to be worked out before the next line overwrites progress_, or the two values would be the
  // same and the message would keep its old tone.
  const bool toneChanged = progress.hasError != progress_.hasError;
  progress_ = progress;
  const bool failed = progress_.hasError;
  core::widgets::setPlainText(percent_, core::utils::formatFixed(progress_.progress, 1) + QLatin1Char('%'));
  core::widgets::setPlainText(bytes_, core::file::formatBytes(progress_.downloadedBytes) + QStringLiteral(" / ") +
                                          core::file::formatBytes(progress_.totalBytes));
  // At zero speed the label is hidden and its old text stays in it; the next positive speed
  // overwrites that text before the label shows again.
  if (progress_.speed > 0) {
    core::widgets::setPlainText(speed_, core::file::formatBytes(progress_.speed) + QStringLiteral("/s"));
  }
  speed_->setVisible(progress_.speed > 0);
  messageRow_->setVisible(!progress_.message.isEmpty());
  // Exactly one of the three icons is chosen. An error wins over completion, so a record with both
  // flags set shows the error icon alone, and the spinner is left for the case where neither is
  // set.
  failedIcon_->setVisible(failed);
  doneIcon_->setVisible(!failed && progress_.completed);
  working_->setVisible(!failed && !progress_.completed);
  // The node agent's progress line: two lines show, so its start is all that is laid out.
  core::widgets::setPlainText(message_, core::widgets::textStart(progress_.message, 400, 2).text);
  // A changed dynamic property does not restyle a widget by itself; unpolish and polish make the
  // style read it again. An invalid QVariant removes the property, which brings back the label's
  // normal look. The work is skipped while the tone stays the same, as it does between most steps
  // of a download.
  if (toneChanged) {
    message_->setProperty("tone", failed ? QStringLiteral("error") : QVariant());
    message_->style()->unpolish(message_);
    message_->style()->polish(message_);
  }
  applyColors();
  // The background and border are drawn in paintEvent from hasError, so they need a repaint of
  // their own; changing the child labels does not promise one for the whole frame.
  update();
}

// Draws the frame behind the child widgets, in error or info colours. The half-pixel inset puts
// the one-pixel pen in the middle of the outermost pixels: a width of 200 is drawn from 0.5 to
// 199.5, so the line is neither cut off at the edge nor spread over two pixels.
void DownloadProgressWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& v = ThemeContextX::statusVisual(this);
  const bool failed = progress_.hasError;
  p.setPen(QPen(toQColor(failed ? v.errorBorder : v.infoBorder), 1));
  p.setBrush(toQColor(failed ? v.errorBackground : v.infoBackground));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

using ProgressFamily = std::remove_cvref_t<decltype(analysisModelDownloadProgressProvider)>;
using OverrideFamily = std::remove_cvref_t<decltype(analysisModelInstalledOverrideProvider)>;

// The parts of a tile, made once: each record and state is shown on them.
struct ModelListTile::Parts {
  QVBoxLayout* texts = nullptr;
  RoundedBox* leadBox = nullptr;
  PluginIcon* leadIcon = nullptr;
  // The lead box's colour closure reads this field each time it is asked for colours. To recolour
  // the box, assign here and call update() on the box.
  ColorFn leadColor;
  QLabel* name = nullptr;
  PluginChip* mark = nullptr;       // current, default or recommended
  PluginChip* installed = nullptr;  // beside the name, for language detectors
  QLabel* description = nullptr;
  QWidget* facts = nullptr;
  QLabel* version = nullptr;
  QLabel* size = nullptr;
  PluginChip* badge = nullptr;
  // Not a widget, so no Qt parent deletes it; the struct owns it, while the chips it manages are
  // children of facts.
  std::unique_ptr<core::widgets::KeyedRows> tags;
  QLabel* summary = nullptr;
  PluginSpinner* spinner = nullptr;
  QToolButton* menu = nullptr;
  QPushButton* pill = nullptr;
};

// What a tile shows and does for its kind of model.
struct ModelListTile::Kind {
  struct Leading {
    QString icon;
    ColorFn color;
  };
  // The per-kind parts of the menu's entries.
  struct Entries {
    QString name;
    // The name shown in the import dialog. It can differ from name for a model that has a separate
    // display name; language detectors use the same text for both.
    QString importName;
    // Empty for language detectors. It is passed on to importModel as it is, so an import of such
    // a model carries no language.
    QString language;
    AnalysisModelType type = AnalysisModelType::spacy;
    QString deleteMessage;
    QString deleteKey;
    QString customHint;
    QStringList extensions;
    QString importTitle;
    QString importHint;
    // These three take the notifier as an argument instead of holding it, so they can wait behind
    // a dialog and be run against whatever scope the tile has when the answer comes.
    std::function<void(AnalysisModelOperationNotifier&)> activate;
    std::function<void(AnalysisModelOperationNotifier&)> remove;
    std::function<void(AnalysisModelOperationNotifier&)> download;
    // Takes the tile where its neighbours take the notifier, because one kind of model answers
    // with a message on the screen and uses no notifier at all.
    std::function<void(QWidget* tile, const QString& url)> customDownload;
  };

  QString name;
  QMargins margins;
  // Where the download progress sits: below the whole row, else at the end of the texts.
  bool progressBelow = false;
  // Refers to a provider family that lives elsewhere; the tile applies it to id in updateView. The
  // pointer is dereferenced there without a test, so each frameOf has to set it, and the override
  // pointer below as well.
  const ProgressFamily* progress = nullptr;
  const OverrideFamily* installedOverride = nullptr;
  QString id;
  bool active = false;
  // Takes the override for this model, empty when there is none, and gives the installed state
  // that the tile shows. Everything else in the tile uses this result, so icon, texts and buttons
  // agree with each other.
  std::function<bool(std::optional<bool>)> shownInstalled;
  std::function<Leading(bool installed)> leading;
  // Sets the texts' parts for the record; the parts a kind does not use stay hidden.
  std::function<void(Parts& parts, QWidget* tile, bool installed, const ColorFn& color)> texts;
  std::function<Entries(QWidget* tile)> entries;
};

namespace {

using Leading = ModelListTile::Kind::Leading;
using Entries = ModelListTile::Kind::Entries;

// Sets the fields that depend on the family of models; kindOf adds the rest. The overloads of
// frameOf, shownInstalledOf, leadingOf, textsOf and entriesOf are picked by the record's type, so
// a further kind of model needs one of each.
ModelListTile::Kind frameOf(const AnalysisModel& model) {
  return {.name = QStringLiteral("analysis_model_tile_") + model.modelId, .margins = QMargins(12, 10, 12, 10),
          .progress = &analysisModelDownloadProgressProvider,
          .installedOverride = &analysisModelInstalledOverrideProvider};
}

ModelListTile::Kind frameOf(const FastTextModel& model) {
  return {.name = QStringLiteral("fasttext_model_tile_") + model.modelId, .margins = QMargins(14, 12, 14, 12),
          .progressBelow = true, .progress = &fastTextModelDownloadProgressProvider,
          .installedOverride = &fastTextModelInstalledOverrideProvider};
}

// Gives two differently named functions one name, so that the template kindOf can call either by
// the type of its record.
bool shownInstalledOf(const AnalysisModel& model, std::optional<bool> override) {
  return analysisModelShownInstalled(model, override);
}

bool shownInstalledOf(const FastTextModel& model, std::optional<bool> override) {
  return fastTextModelShownInstalled(model, override);
}

// Each closure holds its own copy of the record. A dialog opened from these entries therefore
// keeps acting on the model it was opened for, even if the list is refreshed meanwhile. Activation
// passes the language along with the id, which the language detectors' version does not.
Entries entriesOf(QWidget* tile, const AnalysisModel& model) {
  return {
      .name = model.name,
      .importName = model.effectiveDisplayName(),
      .language = model.language,
      .type = AnalysisModelType::spacy,
      .deleteMessage = pmText(tile, QStringLiteral("plugin_manager.analysis.delete_message_spacy"),
                              QStringLiteral("确定要删除模型 \"{name}\" 吗？删除后需要重新下载。"),
                              {{QStringLiteral("name"), model.name}}),
      .deleteKey = QStringLiteral("analysis_model_delete_confirm"),
      .customHint = pmText(tile, QStringLiteral("plugin_manager.analysis.custom_url_hint_spacy"),
                           QStringLiteral("指向 .whl 或 .tar.gz 文件的直接下载链接")),
      .extensions = {QStringLiteral("whl"), QStringLiteral("tar.gz"), QStringLiteral("zip")},
      .importTitle = pmText(tile, QStringLiteral("plugin_manager.analysis.import_title"), QStringLiteral("导入模型")),
      .importHint = pmText(tile, QStringLiteral("plugin_manager.analysis.import_hint_spacy"),
                           QStringLiteral("提示: 请确保导入的是适用于当前平台的 SpaCy 模型安装包 (.whl 或 .tar.gz)。")),
      .activate = [model](AnalysisModelOperationNotifier& o) { (void)o.setActiveModel(model.modelId, model.language); },
      .remove = [model](AnalysisModelOperationNotifier& o) { (void)o.deleteModel(model.modelId); },
      .download = [model](AnalysisModelOperationNotifier& o) { (void)o.downloadModel(model.modelId); },
      .customDownload =
          [model](QWidget* tile, const QString& url) {
            // Looks up the notifier again instead of taking the one from runEntry, because the
            // address dialog has been open in between.
            if (auto* o = operations(tile)) {
              (void)o->downloadModel(model.modelId, url);
            }
          },
  };
}

// The installed flag already takes the override into account, so it is asked before the record's
// own status. The status decides the icon only for a model that is not shown as installed, for
// instance to mark one that is downloading.
Leading leadingOf(const AnalysisModel& model, bool installed) {
  if (installed) {
    return model.isActive ? Leading{QStringLiteral("play_circle"), primary()}
                          : Leading{QStringLiteral("check_circle"), status(StatusTone::success)};
  }
  switch (model.status) {
    case AnalysisModelStatus::downloading:
      return {QStringLiteral("downloading"), status(StatusTone::warning)};
    case AnalysisModelStatus::downloaded:
      return {QStringLiteral("check_circle"), status(StatusTone::success)};
    case AnalysisModelStatus::loaded:
      return {QStringLiteral("memory"), status(StatusTone::info)};
    case AnalysisModelStatus::active:
      return {QStringLiteral("play_circle"), primary()};
    case AnalysisModelStatus::error:
      return {QStringLiteral("error"), status(StatusTone::error)};
    // Covers the remaining states with the neutral download icon, so a status value added later
    // also ends up here without a warning.
    default:
      return {QStringLiteral("cloud_download"), status(StatusTone::neutral)};
  }
}

// Leaves a label alone when its text is unchanged, since setting text makes Qt lay the row out
// again. Tiles are refilled whenever their record changes, mostly with the same texts.
void setTileText(QLabel* label, const QString& text) {
  if (label->text() != text) {
    core::widgets::setPlainText(label, text);
  }
}

void setBold(QLabel* label, bool bold) {
  QFont font = label->font();
  if (font.bold() != bold) {
    font.setBold(bold);
    label->setFont(font);
  }
}

// An empty text hides the chip and leaves its old text and colours in place. This is why callers
// can pass an empty palette along with an empty text: it is never applied.
void showMark(PluginChip* mark, const QString& text, PluginChip::Palette palette) {
  mark->setVisible(!text.isEmpty());
  if (!text.isEmpty()) {
    mark->setText(text);
    mark->setColors(std::move(palette));
  }
}

// Sets every part explicitly, including those to hide, because the same tile is filled again for
// later records and would otherwise keep leftovers from the previous one.
void textsOf(ModelListTile::Parts& parts, QWidget* tile, const AnalysisModel& model, bool installed,
             const ColorFn& color) {
  parts.texts->setSpacing(Spacing::xs);
  setTileText(parts.name, model.name);
  setBold(parts.name, false);
  // Being in use wins over being the default: a record with both flags gets only the "current"
  // mark, in the stronger palette.
  if (model.isActive) {
    showMark(parts.mark, pmText(tile, QStringLiteral("plugin_manager.analysis.current"), QStringLiteral("当前使用")),
             primaryContainerChipPalette());
  } else if (model.isDefault) {
    showMark(parts.mark, pmText(tile, QStringLiteral("plugin_manager.analysis.default"), QStringLiteral("Default")),
             statusChipPalette(StatusTone::neutral));
  } else {
    showMark(parts.mark, QString(), {});
  }
  parts.installed->hide();
  parts.description->setVisible(!model.description.isEmpty());
  setTileText(parts.description, model.description);
  parts.facts->show();
  setTileText(parts.version, pmText(tile, QStringLiteral("plugin_manager.analysis.version"),
                                    QStringLiteral("版本: {version}"), {{QStringLiteral("version"), model.version}}));
  setTileText(parts.size, pmText(tile, QStringLiteral("plugin_manager.analysis.size"), QStringLiteral("大小: {size}"),
                                 {{QStringLiteral("size"), model.formattedSize()}}));
  // The installed state is tested first, so a record flagged active but not shown as installed
  // still reads as not downloaded.
  const QString badge =
      installed ? (model.isActive
                       ? pmText(tile, QStringLiteral("plugin_manager.analysis.in_use"), QStringLiteral("使用中"))
                       : pmText(tile, QStringLiteral("plugin_manager.analysis.downloaded"), QStringLiteral("已下载")))
                : pmText(tile, QStringLiteral("plugin_manager.analysis.not_downloaded"), QStringLiteral("未下载"));
  parts.badge->setText(badge);
  // The badge borrows the lead icon's colour, at full strength and at 10 percent alpha, so the two
  // agree in tone. The invalid QColor fills the third slot.
  parts.badge->setColors(
      [color](const QWidget* w) { return PluginChip::Colors{color(w), withAlpha(color(w), 0.10), QColor()}; });
  const QStringList tags = model.featureTags();
  auto* facts = parts.facts;
  // The tag texts serve as keys, and the builder turns an index into a chip. The builder captures
  // tags by reference, so it must not be kept or called after this method has returned.
  parts.tags->setKeys(tags, [facts, &tags](qsizetype i) -> QWidget* {
    return new PluginChip(tags[i], statusChipPalette(StatusTone::info), facts);
  });
  parts.summary->hide();
}

// The counterpart for language detectors: the language is empty, the type is languageDetector, and
// the closures call the notifier's separate FastText methods. The type travels through the import
// dialog to importModel, which serves both kinds.
Entries entriesOf(QWidget* tile, const FastTextModel& model) {
  return {
      .name = model.displayName,
      .importName = model.displayName,
      .language = QString(),
      .type = AnalysisModelType::languageDetector,
      .deleteMessage = pmText(tile, QStringLiteral("plugin_manager.analysis.delete_message_fasttext"),
                              QStringLiteral("确定要删除模型 \"{name}\" 吗？"),
                              {{QStringLiteral("name"), model.displayName}}),
      .deleteKey = QStringLiteral("fasttext_model_delete_confirm"),
      .customHint = pmText(tile, QStringLiteral("plugin_manager.analysis.custom_url_hint_fasttext"),
                           QStringLiteral("指向 .bin 或 .ftz 等 FastText 模型文件的直接下载链接")),
      .extensions = {QStringLiteral("bin"), QStringLiteral("ftz"), QStringLiteral("gz")},
      .importTitle = pmText(tile, QStringLiteral("plugin_manager.analysis.import_title_fasttext"),
                            QStringLiteral("导入 FastText 模型")),
      .importHint = pmText(tile, QStringLiteral("plugin_manager.analysis.import_hint_fasttext"),
                           QStringLiteral("提示: 请确保导入的是 FastText 语言检测模型 (.bin 或 .ftz 格式)。")),
      .activate = [model](AnalysisModelOperationNotifier& o) { (void)o.setActiveFastTextModel(model.modelId); },
      .remove = [model](AnalysisModelOperationNotifier& o) { (void)o.deleteFastTextModel(model.modelId); },
      .download = [model](AnalysisModelOperationNotifier& o) { (void)o.downloadFastTextModel(model.modelId); },
      // The node agent takes no custom address for these yet: the tile says so instead.
      .customDownload =
          [](QWidget* tile, const QString&) {
            // The address is ignored here; the message goes to the feedback notifier of the tile's
            // scope, and without a scope nothing happens.
            if (auto* container = core::state::findScope(tile)) {
              container->read(core::feedback::appFeedbackProvider.notifier())
                  .info(pmText(
                      tile, QStringLiteral("plugin_manager.analysis.custom_url_unsupported_fasttext"),
                      QStringLiteral("当前版本暂不支持自定义 URL 下载 FastText 模型，请使用\"从本地文件导入\"功能")));
            }
          },
  };
}

// Uses no status, unlike the overload for the other kind, so there are three outcomes. Active
// counts only when the model is also installed; an active record shown as not installed gets the
// download icon.
Leading leadingOf(const FastTextModel& model, bool installed) {
  if (installed && model.isActive) {
    return {QStringLiteral("play_circle"), primary()};
  }
  return installed ? Leading{QStringLiteral("check_circle"), status(StatusTone::success)}
                   : Leading{QStringLiteral("cloud_download"), status(StatusTone::neutral)};
}

// Shows the installed state in a chip beside the name and puts size and language count on one
// summary line, so the facts row stays hidden. The lead colour is unnamed because nothing here
// uses it.
void textsOf(ModelListTile::Parts& parts, QWidget* tile, const FastTextModel& model, bool installed, const ColorFn&) {
  // A negative spacing is not a width: Qt then takes the spacing of the layout that holds this
  // one, here the middle column's.
  parts.texts->setSpacing(-1);
  setTileText(parts.name, model.displayName);
  setBold(parts.name, true);
  if (model.isActive) {
    showMark(parts.mark, pmText(tile, QStringLiteral("plugin_manager.analysis.current"), QStringLiteral("当前使用")),
             primaryContainerChipPalette());
  } else if (model.isDefault) {
    showMark(parts.mark, pmText(tile, QStringLiteral("plugin_manager.analysis.recommended"), QStringLiteral("推荐")),
             primaryContainerChipPalette());
  } else {
    showMark(parts.mark, QString(), {});
  }
  showMark(parts.installed,
           installed ? pmText(tile, QStringLiteral("plugin_manager.analysis.downloaded"), QStringLiteral("已下载"))
                     : pmText(tile, QStringLiteral("plugin_manager.analysis.not_downloaded"), QStringLiteral("未下载")),
           statusChipPalette(installed ? StatusTone::success : StatusTone::neutral));
  parts.description->show();
  setTileText(parts.description, model.description);
  parts.facts->hide();
  parts.summary->show();
  setTileText(parts.summary,
              pmText(tile, QStringLiteral("plugin_manager.analysis.size_languages"),
                     QStringLiteral("大小: {size} · 支持 {count} 种语言"),
                     {{QStringLiteral("size"), model.formattedSize()}, {QStringLiteral("count"), model.languagesCount}}));
}

// Binds a copy of the record into closures, with the overloads chosen at compile time by its type.
// ModelListTile can then work with either kind without knowing the record. Each closure has its
// own copy, so a changed record takes effect only through a new Kind handed to setKind.
template <class Model>
ModelListTile::Kind kindOf(Model model) {
  auto kind = frameOf(model);
  kind.id = model.modelId;
  kind.active = model.isActive;
  kind.shownInstalled = [model](std::optional<bool> override) { return shownInstalledOf(model, override); };
  kind.leading = [model](bool installed) { return leadingOf(model, installed); };
  kind.texts = [model](ModelListTile::Parts& parts, QWidget* tile, bool installed, const ColorFn& color) {
    textsOf(parts, tile, model, installed, color);
  };
  kind.entries = [model](QWidget* tile) { return entriesOf(tile, model); };
  return kind;
}

}  // namespace

// Creates every widget once and leaves the texts empty until the first updateView. The margins and
// the place of the progress view are read from the Kind here only; setKind does not apply them
// again, so a tile has to be given Kinds of the same family throughout.
ModelListTile::ModelListTile(Kind kind, ModelFilePicker picker, QWidget* parent)
    : ConsumerWidget(parent),
      kind_(std::make_unique<Kind>(std::move(kind))),
      parts_(std::make_unique<Parts>()),
      picker_(std::move(picker)) {
  setObjectName(kind_->name);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(kind_->margins);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  setupLeading(row);
  auto* middle = new QVBoxLayout;
  middle->setContentsMargins(Insets::none);
  middle->setSpacing(Spacing::xs);
  setupTexts(middle);
  row->addLayout(middle, 1);
  setupTrailing(row);
  column_->addLayout(row);
  progressView_ = new DownloadProgressWidget(ModelDownloadProgress{}, this);
  progressView_->hide();
  if (kind_->progressBelow) {
    column_->addWidget(progressView_);
  } else {
    middle->addWidget(progressView_);
  }
}

void ModelListTile::setupLeading(QHBoxLayout* row) {
  auto& p = *parts_;
  const auto look = kind_->leading(installed_);
  p.leadColor = look.color;
  // The closure goes through parts_ instead of copying look.color, so that showParts can change
  // the colour later without making a new box.
  p.leadBox = new RoundedBox([this](const QWidget* w) { return BoxColors{withAlpha(parts_->leadColor(w), 0.10), {}}; },
                             10, this);
  p.leadBox->setFixedSize(44, 44);
  auto* layout = new QVBoxLayout(p.leadBox);
  p.leadIcon = new PluginIcon(look.icon, 24, look.color, p.leadBox);
  layout->addWidget(p.leadIcon, 0, Qt::AlignCenter);
  row->addWidget(p.leadBox, 0, Qt::AlignTop);
}

// Makes the parts for both kinds of model, with the optional ones hidden. The textsOf overload of
// the tile's kind then decides which of them appear, so no widget has to be created or removed
// when a record changes.
void ModelListTile::setupTexts(QVBoxLayout* middle) {
  auto& p = *parts_;
  p.texts = new QVBoxLayout;
  p.texts->setContentsMargins(Insets::none);
  auto* title = new QHBoxLayout;
  p.name = core::widgets::pageLabel(QString(), TextRole::titleSmall, this);
  title->addWidget(p.name);
  p.mark = new PluginChip(QString(), primaryContainerChipPalette(), this);
  p.mark->hide();
  title->addWidget(p.mark);
  p.installed = new PluginChip(QString(), statusChipPalette(StatusTone::neutral), this);
  p.installed->hide();
  title->addWidget(p.installed);
  title->addStretch(1);
  p.texts->addLayout(title);
  p.description = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary", true);
  p.description->hide();
  p.texts->addWidget(p.description);
  p.facts = new QWidget(this);
  p.facts->hide();
  auto* wrap = new core::widgets::WrapLayout(p.facts, 8, 6);
  p.version = core::widgets::pageLabel(QString(), TextRole::bodySmall, p.facts, "secondary");
  wrap->addWidget(p.version);
  p.size = core::widgets::pageLabel(QString(), TextRole::bodySmall, p.facts, "secondary");
  wrap->addWidget(p.size);
  p.badge = new PluginChip(QString(), statusChipPalette(StatusTone::neutral), p.facts);
  wrap->addWidget(p.badge);
  // The tags share the wrap layout with version, size and badge, so they flow on in the same lines
  // and break with them when the tile is narrow.
  p.tags = std::make_unique<core::widgets::KeyedRows>(wrap);
  p.texts->addWidget(p.facts);
  p.summary = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "muted");
  p.summary->hide();
  p.texts->addWidget(p.summary);
  middle->addLayout(p.texts);
}

// The trailing control: a spinner while downloading, the menu when installed, else the pill.
void ModelListTile::setupTrailing(QHBoxLayout* row) {
  auto& p = *parts_;
  auto* trailing = new QHBoxLayout;
  trailing->setContentsMargins(Insets::none);
  QPointer<ModelListTile> self(this);
  // The menu actions share this closure. Its guarded pointer makes a late trigger do nothing once
  // the tile is gone, and it passes only the entry's value, so the record is read when the entry
  // runs and not when the menu was made.
  const auto run = [self](const QString& value) {
    if (self) {
      self->runEntry(value);
    }
  };
  p.spinner = new PluginSpinner(24, this, 2);
  p.spinner->hide();
  trailing->addWidget(p.spinner, 0, Qt::AlignTop);

  p.menu = new QToolButton(this);
  p.menu->setObjectName(QStringLiteral("analysis_model_menu"));
  p.menu->setProperty("variant", QStringLiteral("icon"));
  p.menu->setPopupMode(QToolButton::InstantPopup);
  // The three dots say there is a menu; Qt's arrow under them reads as a stray mark.
  p.menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
  p.menu->setAccessibleName(pmText(this, QStringLiteral("plugin_manager.analysis.more_actions"), QStringLiteral("更多操作")));
  // A local copy of the pointer, so the closures below capture the button itself and do not depend
  // on the reference p, which ends with this method.
  auto* button = p.menu;
  // The icon is drawn in one fixed colour, so it has to be made again whenever the theme changes.
  core::theme::onThemeChange(button, [button] {
    button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"),
                                                     toQColor(ThemeContextX::scheme(button).onSurfaceVariant), 20));
  });
  // setMenu does not take ownership, so the button is given as parent and deletes the menu along
  // with itself. The same holds for the pill's menu.
  auto* menu = new QMenu(button);
  // Built each time it opens, from the record shown then; the active model's menu has no entries.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu, run] {
    menu->clear();
    if (kind_->active) {
      return;
    }
    menu->addAction(pmText(menu, QStringLiteral("plugin_manager.analysis.activate"), QStringLiteral("设为当前使用")),
                    [run] { run(QStringLiteral("activate")); });
    menu->addAction(pmText(menu, QStringLiteral("common.delete"), QStringLiteral("删除")),
                    [run] { run(QStringLiteral("delete")); });
  });
  button->setMenu(menu);
  button->hide();
  trailing->addWidget(button, 0, Qt::AlignTop);

  p.pill = core::widgets::pageButton(pmText(this, QStringLiteral("plugin_manager.analysis.download"), QStringLiteral("下载")), "tonal",
                    this, QStringLiteral("download"));
  p.pill->setObjectName(QStringLiteral("analysis_model_download"));
  p.pill->setStyleSheet(QStringLiteral("QPushButton::menu-indicator{image:none;width:0px;}"));
  // Filled once, unlike the menu above, because its three entries are the same for each record.
  // The pill is visible only for a model that is not installed, which is the state these entries
  // belong to.
  auto* pillMenu = new QMenu(p.pill);
  pillMenu->addAction(
      pmText(this, QStringLiteral("plugin_manager.analysis.download_default"), QStringLiteral("下载 (默认源)")),
      [run] { run(QStringLiteral("download")); });
  pillMenu->addAction(
      pmText(this, QStringLiteral("plugin_manager.analysis.download_custom"), QStringLiteral("从自定义 URL 下载...")),
      [run] { run(QStringLiteral("custom_download")); });
  pillMenu->addAction(
      pmText(this, QStringLiteral("plugin_manager.analysis.import_local"), QStringLiteral("从本地文件导入...")),
      [run] { run(QStringLiteral("import")); });
  p.pill->setMenu(pillMenu);
  p.pill->hide();
  trailing->addWidget(p.pill, 0, Qt::AlignTop);
  row->addLayout(trailing);
}

// Defined here because Kind and Parts are complete types only in this file, and the unique_ptr
// members need the complete types to delete them.
ModelListTile::~ModelListTile() = default;

// With no progress record the tile counts as not running. The entries then depend on the installed
// state last shown and on the record's active flag.
QStringList ModelListTile::menuEntries() const {
  return entriesFor(progress_ && progress_->isRunning(), installed_, kind_->active);
}

// Carries out one entry by its value. Without a scope nothing happens, not even a dialog, and an
// unknown value is ignored.
void ModelListTile::runEntry(const QString& value) {
  auto* ops = operations(this);
  if (ops == nullptr) {
    return;
  }
  // A copy made for this one run. The dialogs take their texts and closures from it, so a later
  // setKind does not change what an open dialog will do.
  const auto e = kind_->entries(this);
  if (value == QLatin1String("activate")) {
    e.activate(*ops);
  } else if (value == QLatin1String("delete")) {
    confirmModelDeletion(this, e.deleteMessage, e.deleteKey, e.remove);
  } else if (value == QLatin1String("download")) {
    e.download(*ops);
  } else if (value == QLatin1String("custom_download")) {
    QPointer<ModelListTile> self(this);
    // The dialog may still be open when the list drops this tile, so its callback tests the
    // guarded pointer before using it.
    showCustomDownloadDialog(this, e.name, e.customHint, [self, start = e.customDownload](const QString& url) {
      if (self) {
        start(self, url);
      }
    });
  } else if (value == QLatin1String("import") && picker_) {
    const auto path = picker_(this, e.extensions);
    if (!path) {
      return;
    }
    QPointer<ModelListTile> self(this);
    // Id, language, type and path are copied into the callback, which fixes the target of the
    // import when the dialog opens. The scope is searched only on confirmation, and a tile that is
    // gone by then gives null and no import.
    showImportDialog(this, e.importTitle, *path, e.importName, e.language, e.importHint,
                     [self, id = kind_->id, language = e.language, type = e.type, path](bool setActive) {
                       if (auto* o = self ? operations(self) : nullptr) {
                         (void)o->importModel(*path, language, id, type, setActive);
                       }
                     });
  }
}

// Expects installed_ and progress_ to be set already. The texts and lead icon are refilled only
// for a new record or a changed installed state, so a step from 10 to 11 percent skips that block;
// the trailing control is set on each call.
void ModelListTile::showParts() {
  auto& p = *parts_;
  // A download's progress changes only the trailing control.
  if (textsStale_ || textsInstalled_ != installed_) {
    textsStale_ = false;
    textsInstalled_ = installed_;
    const auto look = kind_->leading(installed_);
    p.leadColor = look.color;
    p.leadIcon->setGlyph(look.icon, look.color);
    // The box holds no colour of its own and asks for leadColor when it paints, so the new colour
    // shows only after a repaint.
    p.leadBox->update();
    kind_->texts(p, this, installed_, look.color);
  }
  // The control that goes hands the focus to the one in its place.
  QWidget* focused = nullptr;
  // The focus has to be noted before the visibility changes below, because hiding a focused widget
  // makes Qt move the focus elsewhere and hasFocus() would then be false.
  for (QWidget* control : std::initializer_list<QWidget*>{p.menu, p.pill}) {
    if (control->hasFocus()) {
      focused = control;
    }
  }
  const bool downloading = running();
  // The three conditions exclude each other, and downloading comes first: an installed model that
  // is being downloaded again shows the spinner and no menu.
  p.spinner->setVisible(downloading);
  p.menu->setVisible(!downloading && installed_);
  p.pill->setVisible(!downloading && !installed_);
  // isHidden() tells whether the control itself was hidden, even while the whole tab is out of
  // view, where isVisible() would be false for both controls. When a download starts, both are
  // hidden and neither takes the focus.
  if (focused != nullptr && focused->isHidden()) {
    for (QWidget* control : std::initializer_list<QWidget*>{p.menu, p.pill}) {
      if (!control->isHidden()) {
        control->setFocus();
      }
    }
  }
}

// Shown for a progress record that is not completed. A failed download that is not marked
// completed therefore stays in view with its error message. When the view is hidden, its old
// figures stay until the next record replaces them.
void ModelListTile::showProgress() {
  const bool shown = progress_ && !progress_->completed;
  if (shown) {
    progressView_->setProgress(*progress_);
  }
  progressView_->setVisible(shown);
}

// Reads the progress and the override for this id and redraws if either changes what the tile
// shows. Both are watched before the early return, so each pass reads both.
void ModelListTile::updateView() {
  const auto progress = watch((*kind_->progress)(kind_->id));
  const auto override = watch((*kind_->installedOverride)(kind_->id));
  const bool installed = kind_->shownInstalled(override);
  // built_ forces the first pass through. Without it, a model that is not installed and has no
  // progress could match the initial member values, and its labels would stay empty.
  if (built_ && installed == installed_ && progress == progress_) {
    return;
  }
  built_ = true;
  installed_ = installed;
  progress_ = progress;
  showParts();
  showProgress();
}

void ModelListTile::setKind(Kind kind) {
  *kind_ = std::move(kind);
  setObjectName(kind_->name);
  // Forces the texts to be refilled even though the installed state may be the same. A tile that
  // has not been drawn yet leaves that to its first updateView.
  textsStale_ = true;
  if (built_) {
    showParts();
  }
  // The parts above were drawn with the installed state of the previous record. This later pass
  // works the state out again from the new Kind and watches the providers for its id.
  scheduleUpdate();
}

// The base class is initialised before model_, so kindOf copies the record first and the move
// afterwards takes what is left. Moving in the base's initialiser would leave model_ with an
// emptied record.
SpaCyModelListTile::SpaCyModelListTile(AnalysisModel model, ModelFilePicker picker, QWidget* parent)
    : ModelListTile(kindOf(model), std::move(picker), parent), model_(std::move(model)) {}

// An equal record returns at once, so refreshing a list in which one model changed refills one
// tile. model_ is what the next call is compared against, so it has to be updated together with
// the Kind.
void SpaCyModelListTile::setModel(const AnalysisModel& model) {
  if (model == model_) {
    return;
  }
  model_ = model;
  setKind(kindOf(model));
}

FastTextModelListTile::FastTextModelListTile(FastTextModel model, ModelFilePicker picker, QWidget* parent)
    : ModelListTile(kindOf(model), std::move(picker), parent), model_(std::move(model)) {}

void FastTextModelListTile::setModel(const FastTextModel& model) {
  if (model == model_) {
    return;
  }
  model_ = model;
  setKind(kindOf(model));
}

namespace {

// Hands the number's label back through the reference, empty, for the list view to fill later. The
// colour is used for the icon and again for the number, so it is copied and not moved into the
// first call.
QWidget* statFigure(QWidget* parent, const QString& icon, QLabel*& value, const QString& label, ColorFn color) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(Spacing::xxs);
  column->addWidget(core::widgets::pageIcon(icon, 22, color, box), 0, Qt::AlignHCenter);
  auto* number = core::widgets::pageLabel(QString(), TextRole::titleLarge, box);
  value = number;
  QFont bold = number->font();
  bold.setBold(true);
  number->setFont(bold);
  colorLabel(number, color);
  column->addWidget(number, 0, Qt::AlignHCenter);
  column->addWidget(core::widgets::pageLabel(label, TextRole::bodySmall, box, "secondary"), 0, Qt::AlignHCenter);
  return box;
}

// The scrolled content of a model list and the column its parts go into.
std::pair<QWidget*, QVBoxLayout*> listHolder(QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Spacing::none, Spacing::none, Spacing::xs, Spacing::none);
  column->setSpacing(Spacing::lg);
  return {holder, column};
}

// The card's colours are closures over the theme, as elsewhere, so a card needs no handler of its
// own for theme changes.
RoundedBox* modelCard(QWidget* parent) {
  return new RoundedBox(
      [](const QWidget* w) {
        const auto& sc = ThemeContextX::scheme(w);
        return BoxColors{toQColor(sc.surfaceContainerLow), toQColor(sc.outlineVariant)};
      },
      12, parent);
}

}  // namespace

ModelListView::ModelListView(const QString& name, ModelFilePicker picker, QWidget* parent)
    : ConsumerWidget(parent), picker_(std::move(picker)) {
  setObjectName(name);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
}

// Keeps at most one of the list's pages in view. Pages are made when first needed and then stay in
// the layout, hidden. The old page is hidden before the new one shows, so the two never share the
// space.
void ModelListView::showPage(QWidget* page) {
  if (page == shown_) {
    return;
  }
  if (shown_ != nullptr) {
    shown_->hide();
  }
  // indexOf gives -1 for a page that is not in the layout yet, so each page is added a single
  // time. Adding also gives the page its parent, which the skeleton does not have before.
  if (layout_->indexOf(page) < 0) {
    layout_->addWidget(page);
  }
  shown_ = page;
  page->show();
}

void ModelListView::showData(QWidget* data) { showPage(data); }

// The button calls whatever refresh_ holds when it is clicked, so the page can be built once and
// still use the callback of the latest call. The text is taken when the page is first built.
void ModelListView::showEmpty(const QString& text, std::function<void()> refresh) {
  refresh_ = std::move(refresh);
  if (empty_ == nullptr) {
    auto* again = core::widgets::pageButton(pmText(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")), "text", this,
                                            QStringLiteral("refresh"));
    connect(again, &QPushButton::clicked, this, [this] {
      if (refresh_) refresh_();
    });
    empty_ = centredMessage(this, QStringLiteral("folder_off"), status(StatusTone::neutral), text, again);
  }
  showPage(empty_);
}

// Shows the loading or failure page and returns true, or returns false for data, which the caller
// then has to show. shownKind_ records what is in view: 0 for data, 1 for the failure, 2 for
// loading.
bool ModelListView::showPending(AsyncKind kind, const std::function<void()>& retry) {
  if (kind == AsyncKind::loading) {
    shownKind_ = 2;
    if (skeleton_ == nullptr) {
      skeleton_ =
          core::widgets::buildShimmerSkeleton([] { return new core::widgets::ShimmerListTile(40, 160, 240); }, 4);
    }
    showPage(skeleton_);
    return true;
  }
  if (kind == AsyncKind::error) {
    shownKind_ = 1;
    // Stored on each failure, because the button is connected once and reads the member when it is
    // clicked.
    retry_ = retry;
    if (failure_ == nullptr) {
      auto* again = core::widgets::pageButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "filled",
                                              this, QStringLiteral("refresh"));
      connect(again, &QPushButton::clicked, this, [this] {
        if (retry_) retry_();
      });
      failure_ = centredMessage(this, QStringLiteral("error_outline"), status(StatusTone::error),
                                pmText(this, QStringLiteral("plugin_manager.analysis.load_failed"), QStringLiteral("Load failed")),
                                again);
    }
    showPage(failure_);
    return true;
  }
  return false;
}

// Returns a list only when the view has to be redrawn. It gives nullopt both for a pending value,
// whose page is then already shown, and for a list equal to the one in view. An empty list is
// still a result, so callers have to test for it themselves.
template <class Value, class Models>
std::optional<Models> ModelListView::newModels(const Value& value, std::optional<Models>& shown,
                                               const std::function<void()>& retry) {
  const auto kind = asyncKindOf(value);
  if (showPending(kind, retry)) {
    // A failure drops the remembered list, while loading keeps it.
    if (kind == AsyncKind::error) {
      shown.reset();
    }
    return std::nullopt;
  }
  auto models = value.requireValue();
  // Equality alone is not enough. If list A is shown, a reload brings the skeleton and A arrives
  // again, shownKind_ is 2 at that point, so A is returned and the caller puts the data page back.
  // Without the first test the skeleton would stay.
  if (shownKind_ == 0 && shown == models) {
    return std::nullopt;
  }
  shownKind_ = 0;
  shown = models;
  return models;
}

// One language's card: its head with the counts and a tile per model, kept across list changes.
class SpaCyModelGroupCard final : public QWidget {
 public:
  // Builds the frame of the card, with empty counts and no tiles; showModels fills both. The
  // language is fixed for the card's lifetime, which works because it is also the key the list
  // view syncs cards by.
  SpaCyModelGroupCard(const QString& language, ModelFilePicker picker, QWidget* parent)
      : QWidget(parent), picker_(std::move(picker)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* card = modelCard(this);
    outer->addWidget(card);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(Spacing::md, Spacing::mdPlus, Spacing::md, Spacing::md);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::none));
    head->addWidget(core::widgets::pageIcon(QStringLiteral("language"), 18, primary(), card));
    auto* key = core::widgets::pageLabel(language, TextRole::titleSmall, card);
    QFont bold = key->font();
    bold.setBold(true);
    key->setFont(bold);
    head->addWidget(key);
    count_ = new PluginChip(QString(), primaryContainerChipPalette(), card);
    head->addWidget(count_);
    downloaded_ = new PluginChip(QString(), statusChipPalette(StatusTone::success), card);
    head->addWidget(downloaded_);
    head->addStretch(1);
    inner->addLayout(head);
    auto* line = new QFrame(card);
    line->setProperty("surface", QStringLiteral("divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    inner->addWidget(line);
    auto* tiles = new QVBoxLayout;
    tiles->setContentsMargins(Insets::none);
    inner->addLayout(tiles);
    tiles_ = std::make_unique<core::widgets::KeyedRowList<SpaCyModelListTile>>(tiles);
    // Kept as the parent for tiles that showModels creates later.
    card_ = card;
  }

  void showModels(const QList<AnalysisModel>& models) {
    count_->setText(pmText(this, QStringLiteral("plugin_manager.analysis.group_model_count"), QStringLiteral("{count} 个模型"),
                           {{QStringLiteral("count"), static_cast<int>(models.size())}}));
    // Counted from the records themselves; the tiles' installed overrides play no part in it. With
    // three models of which one is downloaded, the chips read 3 and 1; with none downloaded, the
    // second chip is hidden.
    int downloaded = 0;
    for (const auto& m : models) {
      downloaded += m.isDownloaded() ? 1 : 0;
    }
    downloaded_->setText(pmText(this, QStringLiteral("plugin_manager.analysis.group_downloaded_count"),
                                QStringLiteral("{count} 已下载"), {{QStringLiteral("count"), downloaded}}));
    downloaded_->setVisible(downloaded > 0);
    // Matches tiles to models by id: an id already present keeps its tile and receives the new
    // record through setModel, so open progress and focus are not lost to a rebuild.
    tiles_->sync(
        models, [](const AnalysisModel& m) { return m.modelId; },
        [this](const AnalysisModel& m) { return new SpaCyModelListTile(m, picker_, card_); },
        [](SpaCyModelListTile& tile, const AnalysisModel& m) { tile.setModel(m); });
  }

 private:
  ModelFilePicker picker_;
  QWidget* card_ = nullptr;
  PluginChip* count_ = nullptr;
  PluginChip* downloaded_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<SpaCyModelListTile>> tiles_;
};

SpaCyModelListView::SpaCyModelListView(ModelFilePicker picker, QWidget* parent)
    : ModelListView(QStringLiteral("spacy_model_list"), std::move(picker), parent) {}

// Defined here, where SpaCyModelGroupCard is a complete type, since groups_ owns a row list of
// such cards.
SpaCyModelListView::~SpaCyModelListView() = default;

// Builds the data page on first use and returns the same one afterwards. It also creates figures_
// and groups_, which are not usable before the first call.
QWidget* SpaCyModelListView::list() {
  if (list_ != nullptr) {
    return list_;
  }
  const auto [holder, column] = listHolder(this);
  auto* top = new QHBoxLayout;
  auto* stats = new RoundedBox(
      [](const QWidget* w) { return BoxColors{withAlpha(toQColor(ThemeContextX::scheme(w).primaryContainer), 0.5), {}}; },
      12, holder);
  stats->setObjectName(QStringLiteral("spacy_model_stats"));
  auto* figures = new QHBoxLayout(stats);
  // Needs its four slots before the calls below, because statFigure writes through a reference to
  // an element. The order is available, downloaded, in use and disk space, and updateView fills
  // the labels by the same indexes.
  figures_ = QList<QLabel*>(4, nullptr);
  figures->addWidget(
      statFigure(stats, QStringLiteral("cloud_download"), figures_[0],
                 pmText(this, QStringLiteral("plugin_manager.analysis.stat_available"), QStringLiteral("Available")),
                 status(StatusTone::info)));
  figures->addWidget(
      statFigure(stats, QStringLiteral("check_circle"), figures_[1],
                 pmText(this, QStringLiteral("plugin_manager.analysis.downloaded"), QStringLiteral("已下载")),
                 status(StatusTone::success)));
  figures->addWidget(
      statFigure(stats, QStringLiteral("play_circle"), figures_[2],
                 pmText(this, QStringLiteral("plugin_manager.analysis.in_use"), QStringLiteral("使用中")),
                 status(StatusTone::warning)));
  figures->addWidget(
      statFigure(stats, QStringLiteral("storage"), figures_[3],
                 pmText(this, QStringLiteral("plugin_manager.analysis.stat_disk_space"), QStringLiteral("占用空间")),
                 [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }));
  top->addWidget(stats, 1);
  auto* again = core::widgets::pageButton(pmText(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")), "text", holder,
                         QStringLiteral("refresh"));
  connect(again, &QPushButton::clicked, this, [this] {
    // The scope is looked up on the click. Invalidation goes by the family's id, so it reaches the
    // provider for every argument and not just the one this view watches.
    if (auto* container = scope()) {
      container->invalidateFamily(analysisModelsProvider.id());
    }
  });
  top->addWidget(again, 0, Qt::AlignVCenter);
  column->addLayout(top);
  auto* groups = new QVBoxLayout;
  groups->setContentsMargins(Insets::none);
  groups->setSpacing(Spacing::lg);
  column->addLayout(groups);
  // Takes up the spare height, so a short list stays at the top of the scroll area. The cards go
  // into the inner groups layout, which keeps the row sync away from the statistics row and this
  // stretch.
  column->addStretch(1);
  groups_ = std::make_unique<core::widgets::KeyedRowList<SpaCyModelGroupCard>>(groups);
  list_ = scrolled(this, holder);
  return list_;
}

// Watches the list for no particular language and draws it only if newModels hands one out. The
// same refresh closure serves the retry button of the failure page and the button of the empty
// page.
void SpaCyModelListView::updateView() {
  const auto value = watch(analysisModelsProvider(std::nullopt));
  auto* container = scope();
  const auto refresh = [container] {
    if (container != nullptr) {
      container->invalidateFamily(analysisModelsProvider.id());
    }
  };
  const auto fresh = newModels(value, shownModels_, refresh);
  if (!fresh) {
    return;
  }
  const auto& models = *fresh;
  // An empty list gets its own page and returns before list() is called, so the data page is not
  // built for it. A data page from earlier keeps its old cards while hidden and is synced when
  // models come back.
  if (models.isEmpty()) {
    showEmpty(pmText(this, QStringLiteral("plugin_manager.analysis.no_models"), QStringLiteral("暂无可用模型")), refresh);
    return;
  }
  // Has to come before figures_ and groups_ are used, because the first call creates them.
  auto* shown = list();
  const auto s = analysisModelStats(models);
  core::widgets::setPlainText(figures_[0], QString::number(s.available));
  core::widgets::setPlainText(figures_[1], QString::number(s.downloaded));
  core::widgets::setPlainText(figures_[2], QString::number(s.active));
  core::widgets::setPlainText(figures_[3], core::file::formatBytes(s.downloadedBytes));
  auto* holder = static_cast<QScrollArea*>(shown)->widget();
  // One card per group, matched by the group's key, which is also the card's heading. The page is
  // shown after the sync, so it appears with its content in place.
  groups_->sync(
      groupAnalysisModels(models), [](const auto& group) { return group.key; },
      [this, holder](const auto& group) { return new SpaCyModelGroupCard(group.key, picker_, holder); },
      [](SpaCyModelGroupCard& card, const auto& group) { card.showModels(group.models); });
  showData(shown);
}

FastTextModelListView::FastTextModelListView(ModelFilePicker picker, QWidget* parent)
    : ModelListView(QStringLiteral("fasttext_model_list"), std::move(picker), parent) {}

FastTextModelListView::~FastTextModelListView() = default;

QWidget* FastTextModelListView::list() {
  if (list_ != nullptr) {
    return list_;
  }
  const auto [holder, column] = listHolder(this);
  auto* info = new RoundedBox(
      [](const QWidget* w) {
        const auto& v = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(v.infoBackground), toQColor(v.infoBorder)};
      },
      10, holder);
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  infoRow->addWidget(core::widgets::pageIcon(QStringLiteral("info_outline"), 18, status(StatusTone::info), info));
  auto* infoText =
      core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.analysis.fasttext_info"),
                     QStringLiteral("FastText 模型用于自动检测文本语言。推荐下载压缩版，精度足够且体积小。")),
              TextRole::bodySmall, info, nullptr, true);
  colorLabel(infoText, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).infoText); });
  infoRow->addWidget(infoText, 1);
  column->addWidget(info);
  auto* cards = new QVBoxLayout;
  cards->setContentsMargins(Insets::none);
  cards->setSpacing(Spacing::lg);
  column->addLayout(cards);
  column->addStretch(1);
  // The rows are plain widgets because each row is the card around a tile, not the tile itself.
  cards_ = std::make_unique<core::widgets::KeyedRowList<QWidget>>(cards);
  list_ = scrolled(this, holder);
  return list_;
}

// Has no page for an empty list: the sync then leaves no cards, and the data page shows the
// information box alone. The retry closure invalidates one provider, as this list takes no
// argument.
void FastTextModelListView::updateView() {
  auto* container = scope();
  const auto fresh = newModels(watch(fastTextModelsProvider), shownModels_, [container] {
    if (container != nullptr) {
      container->invalidate(fastTextModelsProvider);
    }
  });
  if (!fresh) {
    return;
  }
  auto* shown = list();
  auto* holder = static_cast<QScrollArea*>(shown)->widget();
  // A known id keeps its card, and the update step finds the tile inside it with findChild. The
  // result is used without a test, so each card has to keep a tile of that type among its
  // children.
  cards_->sync(
      *fresh, [](const FastTextModel& m) { return m.modelId; },
      [this, holder](const FastTextModel& m) -> QWidget* {
        auto* card = modelCard(holder);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(Insets::none);
        inner->addWidget(new FastTextModelListTile(m, picker_, card));
        return card;
      },
      [](QWidget& card, const FastTextModel& m) { card.findChild<FastTextModelListTile*>()->setModel(m); });
  showData(shown);
}

// The tab view receives factories instead of finished views, each with its own copy of the picker,
// so it can create a list when it needs it. The tabs are added without text; their labels and
// icons are set by the two handlers below.
ModelManagementTab::ModelManagementTab(InstalledPlugin plugin, ModelFilePicker picker, QWidget* parent)
    : QWidget(parent), plugin_(std::move(plugin)) {
  setObjectName(QStringLiteral("analysis_model_management_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  tabs_ = new core::widgets::LazyTabView(this);
  tabs_->addTab(QString(), [picker] { return new SpaCyModelListView(picker); });
  tabs_->addTab(QString(), [picker] { return new FastTextModelListView(picker); });
  // Titles are set by index, so 0 and 1 have to follow the order of the addTab calls above, and
  // the same goes for the icons below. The texts given here are the fallback when the table has no
  // entry for the key.
  core::i18n::followTexts(tabs_, [this](const std::optional<core::i18n::I18nService>& table) {
    tabs_->setTabText(
        0, core::i18n::tr(table, QStringLiteral("plugin_manager.analysis.spacy_tab"), QStringLiteral("SpaCy 模型")));
    tabs_->setTabText(1, core::i18n::tr(table, QStringLiteral("plugin_manager.analysis.fasttext_tab"),
                                        QStringLiteral("FastText 语言检测")));
  });
  // The tab icons are drawn in one fixed colour, so they are made again on each theme change.
  core::theme::onThemeChange(tabs_, [this] {
    const QColor c = toQColor(ThemeContextX::scheme(tabs_).onSurfaceVariant);
    tabs_->tabBar()->setTabIcon(0, core::theme::MaterialIcons::icon(QStringLiteral("model_training"), c, 18));
    tabs_->tabBar()->setTabIcon(1, core::theme::MaterialIcons::icon(QStringLiteral("language"), c, 18));
  });
  column->addWidget(tabs_);
}

}  // namespace features::plugin_manager
