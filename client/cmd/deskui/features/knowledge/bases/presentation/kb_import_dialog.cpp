/*
 * Lets a user gather files and folders and submit them to a knowledge base after agreeing to where
 * their content is processed. Picked or dropped files are scanned into the list files_, the single
 * record from which the rows, totals and buttons are refreshed; a chosen folder, or a drop
 * containing one, skips the list and goes straight to runImport(). Both routes meet in
 * runImport(), which obtains consent, closes the dialog and then uploads using only the state
 * container. Much of the work is coroutines started from signal handlers and left to run, so a
 * widget can vanish while one is suspended; QPointer guards are checked after such waits before
 * the widget is touched again.
 */
#include "features/knowledge/bases/presentation/kb_import_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/file_pick.h"
#include "core/widgets/keyed_list_model.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/knowledge/bases/domain/import_flow.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <memory>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Gives an empty Texts when the widget sits under no scope, so callers can pass the result on
// without checking for a container first.
Texts textsOf(const QWidget* context) {
  auto* scope = core::state::findScope(context);
  return scope != nullptr ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt;
}

// Builds a single filter entry from the importable extensions: with pdf and txt the part in
// brackets becomes "(*.pdf *.txt)". The filter does not bind the user to those types, which is why
// listPickedFiles() compares the answer with the list afterwards.
QStringList nativePickFiles(QWidget* parent) {
  QStringList patterns;
  for (const auto& e : importAllowedExtensions()) patterns.append(QStringLiteral("*.") + e);
  const QString filter = core::i18n::tr(parent, QStringLiteral("kb.import.file_filter"), QString::fromUtf8("可导入的文件")) +
                         QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  return core::widgets::pickExistingFiles(parent, QString(), QString(), filter);
}

QString nativePickFolder(QWidget* parent) { return core::widgets::pickExistingFolder(parent); }

// The unspecified case leaves the switch instead of returning, so it shares the "unknown" text
// with any number outside the enum. The user is then told that the purpose is unknown rather than
// shown a blank.
QString purposeText(ImportDataProcessingPurpose purpose, const Texts& texts) {
  switch (purpose) {
    case ImportDataProcessingPurpose::textEmbedding: return ui::tr(texts, "kb.import.remote_consent.embedding", "建立可搜索内容");
    case ImportDataProcessingPurpose::vlmOcr: return ui::tr(texts, "kb.import.remote_consent.vlm_ocr", "AI 图片文字识别");
    case ImportDataProcessingPurpose::unspecified: break;
  }
  return ui::tr(texts, "kb.import.remote_consent.unknown_purpose", "处理用途未知");
}

// Follows the same pattern as purposeText(): an unspecified boundary, or one outside the enum, is
// shown as an unknown location and not as the local device.
QString boundaryText(DataProcessingBoundary boundary, const Texts& texts) {
  switch (boundary) {
    case DataProcessingBoundary::localDevice: return ui::tr(texts, "kb.import.boundary.local", "本机");
    case DataProcessingBoundary::lan: return ui::tr(texts, "kb.import.boundary.lan", "局域网");
    case DataProcessingBoundary::dhtP2p: return ui::tr(texts, "kb.import.boundary.p2p", "点对点网络");
    case DataProcessingBoundary::cloud: return ui::tr(texts, "kb.import.boundary.cloud", "云端");
    case DataProcessingBoundary::unspecified: break;
  }
  return ui::tr(texts, "kb.import.boundary.unknown", "位置未知");
}

}  // namespace

// Hands out a mutable reference to one shared set of functions, made on first use. The dialog
// looks the functions up at each call, so replacing a member affects dialogs that are already
// open. The scan member serves both the visible list and the upload service in runImport().
ImportPickers& importPickers() {
  static ImportPickers pickers{nativePickFiles, nativePickFolder, scanImportPaths};
  return pickers;
}

// Shows one row per target and resolves to true only when the dialog ends with Accepted; any other
// way of closing it counts as refusal. The targets come by value so that they live in the
// coroutine frame while the dialog is open.
QCoro::Task<bool> showImportDataProcessingConsentDialog(QWidget* context, QList<ImportDataProcessingTarget> targets) {
  const Texts texts = textsOf(context);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* message = ui::label(ui::tr(texts, "kb.import.remote_consent.message",
                                   "以下处理会把本次导入文件的正文或页面内容发送到所列位置。授权仅绑定本次导入，不代表以后自动同意，也不因积分或 Provider 配置而默认同意。"),
                            TextRole::bodyMedium, content, "secondary");
  message->setWordWrap(true);
  column->addWidget(message);
  column->addSpacing(4);
  for (const auto& target : targets) {
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::md);
    // The name is optional, so the id stands in for it and the user still sees which provider gets
    // the content.
    const QString provider = target.providerName.isEmpty() ? target.providerId : target.providerName;
    auto* text = ui::label(purposeText(target.purpose, texts) + QStringLiteral(" · ") + provider, TextRole::bodyMedium, content);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // Everything except localDevice is treated as remote, including an unspecified boundary. A LAN
    // target therefore gets the warning colours just like a cloud one, and an unknown location
    // does not pass for local.
    const bool remote = target.boundary != DataProcessingBoundary::localDevice;
    row->addWidget(ui::pill(boundaryText(target.boundary, texts), content,
                            [remote](const QWidget* w) {
                              return remote ? toQColor(ThemeContextX::statusVisual(w).warningText)
                                            : toQColor(ThemeContextX::statusVisual(w).successText);
                            },
                            [remote](const QWidget* w) {
                              return remote ? toQColor(ThemeContextX::statusVisual(w).warningBackground)
                                            : toQColor(ThemeContextX::statusVisual(w).successBackground);
                            }));
    column->addLayout(row);
  }
  auto* reject = new QPushButton(ui::tr(texts, "kb.import.remote_consent.reject", "拒绝并取消"));
  reject->setObjectName(QStringLiteral("kb_import_remote_consent_reject"));
  core::theme::setVariant(reject, "variant", "text");
  auto* approve = new QPushButton(ui::tr(texts, "kb.import.remote_consent.approve", "仅批准本次导入"));
  approve->setObjectName(QStringLiteral("kb_import_remote_consent_approve"));
  core::theme::setVariant(approve, "variant", "filled");
  core::widgets::setDialogActionRole(reject, core::widgets::DialogActionRole::cancel);
  core::widgets::setDialogActionRole(approve, core::widgets::DialogActionRole::approve);
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("privacy_tip"),
                                          ui::tr(texts, "kb.import.remote_consent.title", "确认本次远端数据处理"));
  o.content = content;
  o.actions = {reject, approve};
  // A click beside the dialog must not decide about consent, so the barrier does not close it.
  o.barrierDismissible = false;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_import_remote_consent_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(reject, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  QObject::connect(approve, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  // open() returns at once, and the coroutine then suspends until the dialog is finished. With
  // WA_DeleteOnClose the dialog goes away afterwards, so from there on only the result code is
  // used.
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog);
  co_return code == QDialog::Accepted;
}

// Resolves to true for the authorised outcome alone. Refusal, failure and a missing scope all give
// false, so a caller can treat false as "do not upload"; a failure additionally shows an error
// dialog first, provided the context still exists. The ids are taken by value because they are
// needed across several suspensions.
QCoro::Task<bool> requestImportConsent(QWidget* context, QString knowledgeBaseId, QString operationId) {
  auto* container = core::state::findScope(context);
  if (container == nullptr) co_return false;
  QPointer<QWidget> guard(context);
  const auto gateway = container->read(kbIngestGatewayProvider);
  // The lambda is itself a coroutine, and captures would live in the lambda object rather than in
  // the coroutine frame. The guard is therefore passed as a parameter, which the frame copies and
  // keeps valid after a suspension.
  const ImportConsentAsker ask = core::async::bindFrame(
      [](auto guard, QList<ImportDataProcessingTarget> targets) -> QCoro::Task<bool> {
        // A dialog that went away meanwhile approves nothing.
        if (!guard) co_return false;
        co_return co_await showImportDataProcessingConsentDialog(guard, std::move(targets));
      },
      guard);
  const auto outcome = co_await requestImportDataProcessingConsent(*gateway, knowledgeBaseId, operationId, ask);
  // The guard is tested again because the widget may have been destroyed while the consent request
  // was pending; without it there is nothing to attach the error dialog to.
  if (outcome == ImportConsentOutcome::failed && guard) {
    const Texts texts = textsOf(guard);
    auto* info = core::widgets::AppDialog::info(
        guard, ui::tr(texts, "kb.import.remote_consent.error_title", "无法确认数据处理授权"),
        ui::tr(texts, "kb.import.remote_consent.error_message",
               "Node Agent 未能保存本次授权状态。为保护文件内容，导入尚未开始，请稍后重试。"));
    info->setObjectName(QStringLiteral("kb_import_remote_consent_error"));
    co_await core::widgets::AppDialog::result(info);
  }
  co_return outcome == ImportConsentOutcome::authorised;
}

// Builds both faces, idle and scanning, with empty labels and leaves texts, colours and visibility
// to refresh(). The theme and language callbacks are registered after the children exist, since
// refresh() dereferences all of them.
ImportDropZone::ImportDropZone(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("kb_import_drop_zone"));
  setAcceptDrops(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // Gives assistive technology the same action as a click or a key, through press(), so the block
  // during a scan applies there too.
  core::widgets::setAccessiblePress(this, [this] { press(); });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::md);
  column->addStretch(1);

  // Both faces are made once: a drag or a scan only switches between them.
  scanningPart_ = new QWidget(this);
  auto* scanning = new QVBoxLayout(scanningPart_);
  scanning->setContentsMargins(Insets::none);
  scanning->setSpacing(Spacing::md);
  scanning->addWidget(new core::widgets::ProgressRing(28, false, scanningPart_), 0, Qt::AlignHCenter);
  scanning->addSpacing(8);
  scanningText_ = ui::label(QString(), TextRole::bodyMedium, scanningPart_);
  scanning->addWidget(scanningText_, 0, Qt::AlignHCenter);
  column->addWidget(scanningPart_);

  idlePart_ = new QWidget(this);
  auto* idle = new QVBoxLayout(idlePart_);
  idle->setContentsMargins(Insets::none);
  idle->setSpacing(Spacing::md);
  icon_ = new QLabel(idlePart_);
  icon_->setFixedSize(44, 44);
  idle->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = ui::label(QString(), TextRole::titleSmall, idlePart_);
  idle->addWidget(title_, 0, Qt::AlignHCenter);
  formats_ = ui::label(QString(), TextRole::bodySmall, idlePart_, "muted");
  idle->addWidget(formats_, 0, Qt::AlignHCenter);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(Spacing::lg);
  buttons->addStretch(1);
  pickFiles_ = new QPushButton(idlePart_);
  pickFiles_->setObjectName(QStringLiteral("kb_import_pick_files"));
  ui::setButtonIcon(pickFiles_, QStringLiteral("file_open"), ui::primary);
  connect(pickFiles_, &QPushButton::clicked, this, [this] { emit pickFiles(); });
  pickFolder_ = new QPushButton(idlePart_);
  pickFolder_->setObjectName(QStringLiteral("kb_import_pick_folder"));
  ui::setButtonIcon(pickFolder_, QStringLiteral("folder_open"), ui::primary);
  connect(pickFolder_, &QPushButton::clicked, this, [this] { emit pickFolder(); });
  buttons->addWidget(pickFiles_);
  buttons->addWidget(pickFolder_);
  buttons->addStretch(1);
  idle->addSpacing(8);
  idle->addLayout(buttons);
  column->addWidget(idlePart_);
  column->addStretch(1);

  core::theme::onThemeChange(this, [this] { refresh(); });
  core::i18n::followTexts(this, [this](const Texts&) { refresh(); });
  refresh();
}

// Returns early when nothing changes, so repeated calls cause no restyling and no second move of
// the keyboard focus.
void ImportDropZone::setScanning(bool scanning) {
  if (scanning_ == scanning) return;
  scanning_ = scanning;
  refresh();
}

// Common end of mouse, keyboard and accessible activation. It does nothing during a scan, so
// activating the zone then opens no second picker.
void ImportDropZone::press() {
  if (!scanning_) emit pickFiles();
}

// Recomputes the whole appearance from drag_, scanning_, the theme and the texts. It keeps no
// state of its own and can be called repeatedly, which is why a theme change, a language change
// and setScanning() can all end here.
void ImportDropZone::refresh() {
  const Texts texts = textsOf(this);
  setAccessibleName(ui::tr(texts, "kb.import.drop_accessible", "导入文件"));
  setAccessibleDescription(ui::tr(texts, "kb.import.drop_accessible_hint", "点击选择文件，或拖放文件和文件夹"));
  const auto& s = ThemeContextX::scheme(this);
  // The rule names the zone's object name, so the dashed border and background stay on the frame
  // and do not spread to the labels and buttons inside it. Changing the name set in the
  // constructor would lose the styling.
  setStyleSheet(drag_.dragging() ? QStringLiteral("#kb_import_drop_zone { background: %1; border: 2px dashed %2; border-radius: 12px; }")
                                .arg(ui::css(ui::withAlpha(toQColor(s.primaryContainer), 80)), ui::css(toQColor(s.primary)))
                          : QStringLiteral("#kb_import_drop_zone { background: %1; border: 1px dashed %2; border-radius: 12px; }")
                                .arg(ui::css(ui::withAlpha(toQColor(s.surfaceContainerHighest), 128)),
                                     ui::css(ui::withAlpha(toQColor(s.outline), 80))));
  scanningText_->setText(ui::tr(texts, "kb.import.scanning", "正在扫描文件…"));
  core::theme::MaterialIcons::setOn(icon_, drag_.dragging() ? QStringLiteral("download") : QStringLiteral("cloud_upload"), 44,
                                    drag_.dragging() ? ui::primary(icon_) : ui::outline(icon_));
  title_->setText(drag_.dragging() ? ui::tr(texts, "kb.import.drop_release", "松开即可添加")
                            : ui::tr(texts, "kb.import.drop_title", "将文件或文件夹拖放到此处"));
  // The variant is set only when the tone really differs. On the first idle refresh the property
  // does not exist yet, reads as an empty string and equals "", so nothing is set; a drag then
  // changes it to "primary", and the end of the drag back to "".
  if (title_->property("tone").toString() != QLatin1String(drag_.dragging() ? "primary" : "")) {
    core::theme::setVariant(title_, "tone", drag_.dragging() ? "primary" : "");
  }
  formats_->setText(ui::tr(texts, "kb.import.drop_formats", "支持 PDF、Word、Excel、PPT、图片、文本等格式"));
  pickFiles_->setText(ui::tr(texts, "kb.import.select_files", "选择文件"));
  pickFolder_->setText(ui::tr(texts, "kb.import.select_folder", "选择文件夹"));
  // A picker button that hides for the scan leaves the focus on the zone, not somewhere else in the window.
  if (scanning_ && idlePart_->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
  // Visibility changes after the focus check above, because hiding a focused button makes Qt move
  // the focus elsewhere by itself. Exactly one of the two faces is visible afterwards.
  scanningPart_->setVisible(scanning_);
  idlePart_->setVisible(!scanning_);
}

void ImportDropZone::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void ImportDropZone::dragLeaveEvent(QDragLeaveEvent*) { drag_.leave(); }

// A drop that yields no paths emits nothing, so receivers of pathsDropped() can rely on a
// non-empty list.
void ImportDropZone::dropEvent(QDropEvent* event) {
  const QStringList paths = drag_.drop(event);
  if (!paths.isEmpty()) emit pathsDropped(paths);
}

// Acts on release and only inside the zone, so a user can press, move the pointer out and let go
// without opening the picker.
void ImportDropZone::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
  QFrame::mouseReleaseEvent(event);
}

void ImportDropZone::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Holding the key down sends repeated events; only the first one presses. The repeats are
      // still accepted, because a Return passed on to the surrounding dialog could trigger its
      // default button.
      if (!event->isAutoRepeat()) press();
      event->accept();
      return;
    default: break;
  }
  QFrame::keyPressEvent(event);
}

// The capacity strip, zone, scan error and list join column_ in the order in which they are built,
// which is also their order on screen. refreshActions() comes last because it writes to the list
// widgets and to both buttons.
KBImportDialog::KBImportDialog(QString knowledgeBaseId, QString knowledgeBaseName, QWidget* parent)
    : ConsumerWidget(parent), knowledgeBaseId_(std::move(knowledgeBaseId)), knowledgeBaseName_(std::move(knowledgeBaseName)) {
  setObjectName(QStringLiteral("kb_import_dialog"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::lg);
  setupCapacity();
  zone_ = new ImportDropZone(this);
  // Picked files only join the list and wait for the import button, whereas a picked folder starts
  // its import at once. The returned tasks are discarded on purpose: a QCoro task starts
  // immediately and keeps running without its handle, so the coroutines guard against the dialog's
  // end themselves.
  connect(zone_, &ImportDropZone::pickFiles, this, [this] {
    const QStringList picked = importPickers().pickFiles(this);
    if (!picked.isEmpty()) (void)listPickedFiles(picked);
  });
  connect(zone_, &ImportDropZone::pickFolder, this, [this] {
    const QString folder = importPickers().pickFolder(this);
    if (!folder.isEmpty()) (void)startFolderImport({folder});
  });
  connect(zone_, &ImportDropZone::pathsDropped, this, [this](const QStringList& paths) { (void)handleDroppedPaths(paths); });
  column_->addWidget(zone_, 3);
  scanError_ = ui::label(QString(), TextRole::bodySmall, this, "error");
  scanError_->setObjectName(QStringLiteral("kb_import_scan_error"));
  scanError_->setWordWrap(true);
  scanError_->hide();
  column_->addWidget(scanError_);
  setupList();

  // Both buttons are made without a parent and are not placed in column_. The code that shows the
  // form takes them through cancelButton() and importButton() and puts them in the frame's action
  // row.
  cancel_ = new QPushButton;
  cancel_->setObjectName(QStringLiteral("kb_import_cancel"));
  core::theme::setVariant(cancel_, "variant", "text");
  connect(cancel_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  import_ = new QPushButton;
  import_->setObjectName(QStringLiteral("kb_import_start"));
  core::theme::setVariant(import_, "variant", "filled");
  connect(import_, &QPushButton::clicked, this, [this] { (void)startUploadSelected(); });
  refreshActions();
}

void KBImportDialog::setupCapacity() {
  // The three states of the limits are made once; a new value only sets the summary.
  capacity_ = new QWidget(this);
  auto* slot = new QVBoxLayout(capacity_);
  slot->setContentsMargins(Insets::none);
  capacityLoading_ = new QProgressBar(capacity_);
  capacityLoading_->setObjectName(QStringLiteral("kb-import-capacity-loading"));
  // A range of 0 to 0 turns the bar into a busy indicator with no percentage, as the loading time
  // of the limits is unknown.
  capacityLoading_->setRange(0, 0);
  capacityLoading_->setTextVisible(false);
  capacityLoading_->setFixedHeight(2);
  slot->addWidget(capacityLoading_);
  capacityError_ = ui::label(QString(), TextRole::bodySmall, capacity_, "error");
  capacityError_->setObjectName(QStringLiteral("kb-import-capacity-unavailable"));
  capacityError_->setWordWrap(true);
  capacityError_->hide();
  slot->addWidget(capacityError_);
  capacityCard_ = new QFrame(capacity_);
  capacityCard_->setObjectName(QStringLiteral("kb-import-capacity-limits"));
  core::theme::setVariant(capacityCard_, "surface", "card");
  auto* row = new QHBoxLayout(capacityCard_);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::md);
  row->addWidget(core::widgets::pageIcon(QStringLiteral("info_outline"), 18, ui::primary, capacityCard_), 0,
                 Qt::AlignTop);
  capacityText_ = ui::label(QString(), TextRole::bodySmall, capacityCard_, "secondary");
  capacityText_->setWordWrap(true);
  row->addWidget(capacityText_, 1);
  capacityCard_->hide();
  slot->addWidget(capacityCard_);
  column_->addWidget(capacity_);
}

void KBImportDialog::setupList() {
  listBox_ = new QWidget(this);
  auto* box = new QVBoxLayout(listBox_);
  box->setContentsMargins(Insets::none);
  box->setSpacing(Spacing::md);
  auto* toolbar = new QHBoxLayout;
  toolbar->setSpacing(Spacing::md);
  all_ = new QCheckBox(listBox_);
  all_->setObjectName(QStringLiteral("kb_import_select_all"));
  all_->setTristate(true);
  // Qt has already moved the box to its next state when clicked arrives, so the handler decides
  // from files_ and refreshActions() then sets the box to match. With 2 of 5 files selected, a
  // click clears both. The clicked signal is used because setCheckState() does not emit it, so the
  // refresh cannot call back into this handler.
  connect(all_, &QCheckBox::clicked, this, [this] {
    // From none selected everything gets selected; from some or all, nothing.
    setAllSelected(selectionState(files_) == 0);
  });
  toolbar->addWidget(all_);
  selectedText_ = ui::label(QString(), TextRole::bodyMedium, listBox_);
  selectedText_->setObjectName(QStringLiteral("kb_import_selected_text"));
  toolbar->addWidget(selectedText_, 1);
  selectedSize_ = ui::label(QString(), TextRole::bodySmall, listBox_, "muted");
  selectedSize_->setObjectName(QStringLiteral("kb_import_selected_size"));
  toolbar->addWidget(selectedSize_);
  // The theme callback keeps the iconName pointer and reads it on later theme changes, so callers
  // must pass string literals or text that lives as long as the button.
  const auto toolButton = [&](const char* name, const char* iconName) {
    auto* b = new QToolButton(listBox_);
    b->setObjectName(QString::fromLatin1(name));
    core::theme::setVariant(b, "variant", "icon");
    core::theme::onThemeChange(b, [b, iconName] {
      b->setIcon(core::theme::MaterialIcons::icon(QString::fromLatin1(iconName), ui::onSurface(b), 20));
    });
    toolbar->addWidget(b);
    return b;
  };
  removeSelected_ = toolButton("kb_import_remove_selected", "delete_outline");
  connect(removeSelected_, &QToolButton::clicked, this, [this] { removeSelected(); });
  clear_ = toolButton("kb_import_clear", "clear_all");
  connect(clear_, &QToolButton::clicked, this, [this] { clearAll(); });
  box->addLayout(toolbar);
  list_ = new QListView(listBox_);
  list_->setObjectName(QStringLiteral("kb_import_file_list"));
  // The view measures one row and uses its size for all, which saves work on long lists but
  // requires that rows do not differ in height.
  list_->setUniformItemSizes(true);
  list_->setFrameShape(QFrame::NoFrame);
  // The files waiting, found by path: a new scan or a removal moves, adds and takes rows, so the
  // view keeps its scroll position, current row and the screen reader's place.
  auto icons = std::make_shared<QHash<QString, QIcon>>();
  model_ = new core::widgets::KeyedListModel<PendingFile>(
      [](const PendingFile& f) { return f.path; },
      [this, icons](const PendingFile& f, int role) -> QVariant {
        switch (role) {
          case Qt::DisplayRole:
            return f.name + QStringLiteral("    ") + formatKnowledgeSize(f.size) + QStringLiteral("  ·  ") + f.extension.toUpper();
          case Qt::DecorationRole: {
            const QString name = pendingFileIcon(f.extension);
            auto found = icons->constFind(name);
            if (found == icons->cend()) found = icons->insert(name, core::theme::MaterialIcons::icon(name, ui::primary(list_), 20));
            return *found;
          }
          case Qt::CheckStateRole: return static_cast<int>(f.selected ? Qt::Checked : Qt::Unchecked);
          case Qt::ToolTipRole: return core::widgets::plainToolTip(f.path);
          default: return {};
        }
      },
      list_);
  // Rows can be ticked but not selected, so the check mark is the one notion of "selected" here.
  // The setter returns false for other roles and for an unchanged value, which leaves the list
  // untouched.
  model_->setEditing([](const PendingFile&) { return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable; },
                     [this](const PendingFile& f, const QVariant& value, int role) {
                       const bool selected = value.toInt() == Qt::Checked;
                       if (role != Qt::CheckStateRole || f.selected == selected) return false;
                       // The dialog's list is the one truth: it comes back through setItems().
                       const QString path = f.path;
                       // Matches by path, the same key the model uses, and not by row number. Only
                       // files_ is changed here; refreshList() then carries the new state to the
                       // row, the totals and the import button together.
                       for (auto& file : files_) {
                         if (file.path == path) file.selected = selected;
                       }
                       refreshList();
                       return true;
                     });
  list_->setModel(model_);
  core::theme::onThemeChange(list_, [this, icons] {
    const auto& s = ThemeContextX::scheme(list_);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; color: %1; border: 1px solid %2; border-radius: 8px; }"
                                        "QListView::item { padding: 4px 6px; border-bottom: 1px solid %3; }")
                             .arg(ui::css(toQColor(s.onSurface)), ui::css(ui::withAlpha(toQColor(s.outline), 50)),
                                  ui::css(ui::withAlpha(toQColor(s.outline), 25))));
    icons->clear();  // the icons take the new colour; the rows stay
    model_->refreshRole(Qt::DecorationRole);
  });
  box->addWidget(list_, 1);
  listBox_->hide();
  column_->addWidget(listBox_, 2);
}

// Shows exactly one of three states. An available value wins and shows the card, even if an error
// is also present; an error without a value shows only once loading is over, so a retry shows the
// busy bar again. The limits only inform: the import button does not depend on them.
void KBImportDialog::updateView() {
  texts_ = watch(core::i18n::effectiveI18nProvider);
  const auto limits = watch(knowledgeImportLimitsProvider);
  const bool data = limits.hasValue();
  const bool error = !data && limits.hasError() && !limits.isLoading();
  capacityLoading_->setVisible(!data && !error);
  capacityError_->setVisible(error);
  capacityCard_->setVisible(data);
  capacityError_->setText(ui::tr(texts_, "kb.import.capacity_unavailable", "暂时无法读取导入容量限制，请稍后重试。"));
  // requireValue() is reached only behind the data check, since there is no value to read while
  // loading or after a failure.
  if (data) capacityText_->setText(importCapacitySummary(limits.requireValue(), texts_));
  refreshActions();
}

// Must run after every change to files_; otherwise the rows, the totals and the import button
// disagree with what would be uploaded.
void KBImportDialog::refreshList() {
  model_->setItems(files_);
  listBox_->setVisible(!files_.isEmpty());
  // With no files the list is hidden and the zone takes the free height. With files the zone drops
  // to 1 against the list's 2, so roughly a third of the shared space remains for further drops.
  column_->setStretchFactor(zone_, files_.isEmpty() ? 3 : 1);
  refreshActions();
}

// Derives counts, sizes and button states from files_ on each call instead of keeping running
// totals. With 5 files of which 2 are ticked, the text is filled with 2 and 5, the select-all box
// is partially checked and the import button counts 2.
void KBImportDialog::refreshActions() {
  qint64 bytes = 0;
  int selected = 0;
  for (const auto& f : files_) {
    if (f.selected) {
      ++selected;
      bytes += f.size;
    }
  }
  const int state = selectionState(files_);
  // selectionState() is read as 0 for none and 2 for all; any other value shows the partial mark.
  all_->setCheckState(state == 0 ? Qt::Unchecked : state == 2 ? Qt::Checked : Qt::PartiallyChecked);
  all_->setAccessibleName(ui::tr(texts_, "kb.import.select_all", "全选"));
  selectedText_->setText(ui::tr(texts_, "kb.import.selected_files", "已选择 {selected} / {total} 个文件",
                                {{QStringLiteral("selected"), QVariant(QString::number(selected))},
                                 {QStringLiteral("total"), QVariant(QString::number(files_.size()))}}));
  selectedSize_->setText(QStringLiteral("(") + formatKnowledgeSize(bytes) + QLatin1Char(')'));
  removeSelected_->setEnabled(selected > 0);
  removeSelected_->setToolTip(ui::tr(texts_, "kb.import.remove_selected", "移除选中的文件"));
  // The button has an icon but no text, so the tooltip doubles as its accessible name and has to
  // be set first.
  removeSelected_->setAccessibleName(removeSelected_->toolTip());
  clear_->setEnabled(!files_.isEmpty());
  clear_->setToolTip(ui::tr(texts_, "kb.import.clear_list", "清空列表"));
  clear_->setAccessibleName(clear_->toolTip());
  list_->setAccessibleName(ui::tr(texts_, "kb.import.file_list", "待导入的文件"));
  cancel_->setText(ui::tr(texts_, "common.cancel", "取消"));
  import_->setText(ui::tr(texts_, "kb.import.start_count", "导入 {count} 个文件",
                          {{QStringLiteral("count"), QVariant(QString::number(selected))}}));
  // importing_ keeps the button disabled while consent is pending, even though the selection can
  // still change meanwhile.
  import_->setEnabled(selected > 0 && !importing_);
}

void KBImportDialog::setAllSelected(bool selected) {
  for (auto& f : files_) f.selected = selected;
  refreshList();
}

// An index outside the list is ignored, so a stale row number changes nothing.
void KBImportDialog::toggle(int index) {
  if (index < 0 || index >= files_.size()) return;
  files_[index].selected = !files_[index].selected;
  refreshList();
}

void KBImportDialog::removeSelected() {
  files_.removeIf([](const PendingFile& f) { return f.selected; });
  refreshList();
}

void KBImportDialog::clearAll() {
  files_.clear();
  refreshList();
}

// Runs the shared scan into a queue and merges what it delivered into files_. The list, the zone
// and the error label are updated only after the scan has ended, and not at all if the dialog was
// destroyed meanwhile.
QCoro::Task<void> KBImportDialog::scanPathsToList(QStringList paths) {
  QPointer<KBImportDialog> self(this);
  scanning_ = true;
  zone_->setScanning(true);
  scanError_->hide();
  // The queue is shared with the scan, so it stays alive for both sides whichever finishes with it
  // first.
  auto queue = std::make_shared<LocalPathQueue>();
  bool failed = false;
  try {
    co_await importPickers().scan(paths, queue);
  } catch (...) {
    // The failure is only noted here, so the entries already queued still go through the merge
    // below before the error is shown.
    failed = true;
  }
  if (!self) co_return;
  // Whatever the listing found before a failure stays listed.
  QList<PendingFile> found;
  for (const auto& entry : queue->take(queue->available())) {
    found.append(pendingFileFor(entry.filePath, QFileInfo(entry.filePath).size()));
  }
  files_ = mergePendingFiles(files_, found);
  scanning_ = false;
  zone_->setScanning(false);
  if (failed) {
    // The count is what this scan found before it stopped, taken before merging, and not the
    // length of the whole list: 3 entries found while 10 were already listed reports 3.
    scanError_->setText(ui::tr(texts_, "kb.import.scan_failed",
                               "部分文件夹无法读取，已列出此前找到的 {count} 个文件。",
                               {{QStringLiteral("count"), QVariant(QString::number(found.size()))}}));
    scanError_->show();
  }
  refreshList();
}

// Scans the picked paths, then warns about each picked file that is missing from the list. A file
// listed by an earlier scan counts as listed, because the check covers all of files_. Paths are
// compared as exact text, so the scan has to return them in the spelling the picker gave.
QCoro::Task<void> KBImportDialog::listPickedFiles(QStringList paths) {
  QPointer<KBImportDialog> self(this);
  co_await scanPathsToList(paths);
  if (!self) co_return;
  // The picker also answers names typed into it: one that is gone or not importable is named.
  QStringList notListed;
  for (const QString& path : paths) {
    if (QFileInfo(path).isDir()) continue;
    const bool listed = std::any_of(files_.begin(), files_.end(), [&](const PendingFile& f) { return f.path == path; });
    if (!listed) notListed.append(QFileInfo(path).fileName());
  }
  auto* container = notListed.isEmpty() ? nullptr : scope();
  if (container == nullptr) co_return;
  container->read(core::feedback::appFeedbackProvider.notifier())
      .warning(ui::tr(texts_, "kb.import.not_listed", "{count} 个所选文件未列出（文件不存在或类型不可导入）：{files}",
                      {{QStringLiteral("count"), QVariant(QString::number(notListed.size()))},
                       {QStringLiteral("files"), QVariant(notListed.join(QStringLiteral(", ")))}}));
}

// One folder is enough to send the whole drop, loose files included, into an immediate import.
// Dropping a.pdf together with a folder lists neither, while dropping a.pdf alone puts it in the
// list.
QCoro::Task<void> KBImportDialog::handleDroppedPaths(QStringList paths) {
  const bool anyFolder = std::any_of(paths.begin(), paths.end(), [](const QString& p) { return QFileInfo(p).isDir(); });
  if (anyFolder) {
    co_await startFolderImport(paths);
  } else {
    co_await scanPathsToList(paths);
  }
}

// Takes a copy of the ticked entries, so changes to the list during the consent dialog do not
// alter what gets uploaded.
QCoro::Task<void> KBImportDialog::startUploadSelected() {
  QList<PendingFile> selected;
  for (const auto& f : files_) {
    if (f.selected) selected.append(f);
  }
  if (selected.isEmpty()) co_return;
  const QStringList noDirectories;
  co_await runImport(ImportSource::selectedFiles, selected, noDirectories);
}

QCoro::Task<void> KBImportDialog::startFolderImport(QStringList paths) {
  if (paths.isEmpty()) co_return;
  const QList<PendingFile> noFiles;
  co_await runImport(ImportSource::folder, noFiles, paths);
}

// Runs in two phases: up to closeRequested() it works with the dialog, and after that only with
// the container and its own locals. Parameters are taken by value for that reason. The container
// is held as a plain pointer, so the scope has to outlive the upload.
QCoro::Task<void> KBImportDialog::runImport(ImportSource source, QList<PendingFile> files, QStringList directories) {
  // A second import is turned away while the first waits for consent. This matters for folders and
  // drops, which reach this point without the disabled import button.
  if (importing_) co_return;
  auto* container = scope();
  if (container == nullptr) co_return;
  QPointer<KBImportDialog> self(this);
  importing_ = true;
  refreshActions();
  // Every import has its own id, also after a refused consent; its one retry repeats it.
  const QString operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Copied from the member because it is still needed for the provider keys after the dialog has
  // been destroyed.
  const QString kbId = knowledgeBaseId_;
  const bool authorised = co_await requestImportConsent(this, kbId, operationId);
  if (!self) co_return;
  // Cleared on both answers. After a refusal the dialog stays open with its list and selection
  // intact, and the user can start again.
  importing_ = false;
  refreshActions();
  if (!authorised) co_return;
  // Read from the container instead of texts_, as the outcome message is built when the dialog's
  // members may no longer exist.
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  emit closeRequested();
  // From here on only the container: the dialog is gone.
  ImportUploadService uploads(container->read(kbIngestGatewayProvider), importPickers().scan);
  // The submission state goes from 0 to nothing. For selected files it stays at 0 until the upload
  // returns; for folders onSent replaces it with the number sent so far. Resetting it to nullopt
  // afterwards marks that no submission is running.
  container->read(importSubmissionProvider(kbId).notifier()).setState(0);
  UploadResult result;
  if (source == ImportSource::selectedFiles) {
    result = co_await uploads.submitFiles(files, kbId, operationId);
  } else {
    const std::function<void(int)> onSent = [container, kbId](int sent) {
      container->read(importSubmissionProvider(kbId).notifier()).setState(sent);
    };
    result = co_await uploads.streamSubmitDirectory(directories, kbId, operationId, onSent);
  }
  container->read(importSubmissionProvider(kbId).notifier()).setState(std::nullopt);
  // Without a usable batch id the previously active batch stays as it was, and the first-task step
  // is not marked.
  if (result.batchTaskId && !result.batchTaskId->isEmpty()) {
    container->read(activeIngestBatchIdProvider(kbId).notifier()).setState(result.batchTaskId);
    // The first-task card's first step.
    (void)container->read(first_task::firstTaskProgressControllerProvider.notifier()).markImportSubmitted();
  }
  // Both providers are refreshed whatever the result, since part of the files may have been
  // submitted even when the outcome is a warning.
  container->invalidate(kbFileListProvider(kbId));
  container->invalidate(ingestProgressProvider(kbId));
  const auto message = importOutcomeMessage(source, result, texts);
  if (message.severity == core::feedback::AppFeedbackSeverity::success) {
    feedback.success(message.text);
  } else {
    feedback.warning(message.text);
  }
}

// Completes when the dialog closes, not when the upload ends, and does not tell the caller whether
// an import was started. Cancelling and starting both arrive as closeRequested(), and the result
// code is not used.
QCoro::Task<void> showKBImportDialog(QWidget* context, QString knowledgeBaseId, QString knowledgeBaseName) {
  auto* form = new KBImportDialog(knowledgeBaseId, knowledgeBaseName);
  const int width = static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context));
  // The fixed size keeps the window from growing when files arrive; the zone and the list divide
  // the same height through their stretch factors instead.
  form->setFixedSize(width, 480);
  const QString title = core::i18n::tr(context, QStringLiteral("kb.import.dialog_title"), QString::fromUtf8("导入文档到 \"{name}\""),
                                       {{QStringLiteral("name"), QVariant(knowledgeBaseName)}});
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("upload_file"), title);
  o.content = form;
  o.actions = {form->cancelButton(), form->importButton()};
  o.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_import_dialog_frame"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(form, &KBImportDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
