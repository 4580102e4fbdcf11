/*
 * Lets the user paste a chapter's text or read it from a file, choose how it joins the existing
 * lines, and send it to the gateway. Clicks, text changes, file reads and the saving state all end
 * in refresh(), which derives the hint, the visible parts and the import button from mode_,
 * fileName_ and the text. Files are read on a worker thread by readFile(), which must cope with
 * the dialog having gone or a newer file having been picked. doImport() trims and checks the text,
 * then saves; success calls the callback, reports the counts and closes, while a failure leaves
 * the dialog open.
 */
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/progress_ring.h"
#include "features/voice_production/domain/models/chapter_text.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

// One import mode. mode is the value sent to the gateway and also part of the button's object
// name, while key and hintKey are translation keys passed together with the texts label and hint.
struct ImportModeRow {
  const char* mode;
  const char* key;
  const char* label;
  const char* icon;
  const char* hintKey;
  const char* hint;
};
// The constructor makes one button for each row and refresh() takes the hint from here. A new row
// thus brings its own button and hint, but the test for "raw_only" in refresh() is separate and
// decides whether the role field shows.
constexpr ImportModeRow kImportModes[] = {
    {"replace", "novel.import_mode_replace", "替换", "swap_horiz", "novel.import_mode_replace_hint",
     "清空现有台词行，将文本按段落拆分为新台词行"},
    {"append", "novel.import_mode_append", "追加", "playlist_add", "novel.import_mode_append_hint",
     "保留现有台词行，将文本追加到末尾"},
    {"raw_only", "novel.import_mode_raw_only", "仅存草稿", "notes", "novel.import_mode_raw_only_hint",
     "仅保存原始草稿文本，不生成台词行（可后续手动分行）"},
};

// Made apart from the dialog because the base class needs the content before the constructor body
// can fill it.
QWidget* importContent(QWidget* parent) {
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  return content;
}

// tooLarge leaves the switch and shares the final return, so the function yields a text whatever
// value comes in.
QString importProblemText(const QWidget* context, ChapterTextProblem problem) {
  switch (problem) {
    case ChapterTextProblem::unreadable:
      return vpTr(context, "novel.read_file_failed", "无法读取该文件");
    case ChapterTextProblem::notText:
      return vpTr(context, "novel.file_not_text", "该文件不是可识别的文本（支持 UTF-8、UTF-16 和 GB18030）");
    case ChapterTextProblem::tooLarge:
      break;
  }
  return vpTr(context, "novel.text_too_large", "文本超过 4 MB，请拆分后分次导入");
}

}  // namespace

// Passes on a fresh content widget, so the private constructor can give it to the base class and
// still have it at hand to fill.
ImportChapterTextDialog::ImportChapterTextDialog(QWidget* parent, QString projectId, QString chapterId,
                                                 std::function<void()> onImported)
    : ImportChapterTextDialog(parent, std::move(projectId), std::move(chapterId), std::move(onImported),
                              importContent(parent)) {}

// The options are built in a lambda that runs before the base class exists, so translations go
// through parent and not through this.
ImportChapterTextDialog::ImportChapterTextDialog(QWidget* parent, QString projectId, QString chapterId,
                                                 std::function<void()> onImported, QWidget* content)
    : ResponsiveDialog(parent, [&] {
        Options o;
        o.title = core::widgets::dialogTitleRow(QStringLiteral("upload_file"),
                                                vpTr(parent, "novel.import_chapter_text", "导入章节文本"));
        o.content = content;
        auto* cancel = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_import_text_cancel"),
                                                       vpTr(parent, "common.cancel", "取消"), {}, "text");
        core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
        // The constructor body finds this button and the cancel button again by object name, since
        // these local pointers are out of reach there. The names must match in both places.
        auto* go = new core::widgets::BusyButton(vpTr(parent, "common.import", "导入"));
        go->setObjectName(QStringLiteral("voice_import_text_import"));
        go->setProperty("variant", QStringLiteral("filled"));
        // Keeps Enter, for instance in the role field, from pressing this button as an automatic
        // default.
        go->setAutoDefault(false);
        o.actions = {cancel, go};
        o.semanticLabel = vpTr(parent, "novel.import_chapter_text", "导入章节文本");
        o.scrollable = true;
        return o;
      }()),
      projectId_(std::move(projectId)),
      chapterId_(std::move(chapterId)),
      onImported_(std::move(onImported)) {
  setObjectName(QStringLiteral("voice_import_text_dialog"));
  // Valid because importContent() gives the widget a QVBoxLayout; another layout type there would
  // break this cast.
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  column->addWidget(vpText(content, vpTr(parent, "novel.import_mode", "导入方式"), core::theme::TextRole::labelLarge,
                           VpTone::textSecondary));
  auto* modeRow = new QHBoxLayout;
  modeRow->setSpacing(Spacing::none);
  for (const auto& m : kImportModes) {
    auto* button =
        core::widgets::themedPushButton(content, QStringLiteral("voice_import_mode_") + QLatin1String(m.mode),
                                        vpTr(parent, m.key, m.label), QString::fromLatin1(m.icon), "chip");
    // The buttons share no group. A click on the checked one unchecks it for a moment, and
    // setMode() then checks it again.
    button->setCheckable(true);
    button->setProperty("importMode", QString::fromLatin1(m.mode));
    // The handler keeps its own copy of the string, which outlives this loop.
    const QString mode = QString::fromLatin1(m.mode);
    connect(button, &QPushButton::clicked, this, [this, mode] { setMode(mode); });
    modes.append(button);
    modeRow->addWidget(button, 1);
  }
  column->addLayout(modeRow);
  hint_ = vpText(content, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted, 2);
  column->addWidget(hint_);
  fileChip_ = new QWidget(content);
  fileChip_->setObjectName(QStringLiteral("voice_import_file_chip"));
  styleVpCard(fileChip_, VpTone::surfaceHighest, std::nullopt, 0, 8);
  auto* chipRow = new QHBoxLayout(fileChip_);
  chipRow->setContentsMargins(Spacing::md, Spacing::xxs, Spacing::xxs, Spacing::xxs);
  chipRow->addWidget(vpIcon(fileChip_, QStringLiteral("description"), 16, VpTone::textSecondary));
  chipRow->addWidget(vpText(fileChip_, QString(), core::theme::TextRole::labelMedium, VpTone::textSecondary), 1);
  auto* removeFile = vpIconButton(fileChip_, QStringLiteral("voice_import_file_remove"), QStringLiteral("close"),
                                  vpTr(parent, "novel.remove_file", "移除文件"), VpTone::onSurfaceVariant, 16);
  // Removing the file also empties the text, including edits made after it was read. The name is
  // cleared first so that a refresh caused by the text change already finds it empty.
  connect(removeFile, &QToolButton::clicked, this, [this] {
    fileName_.clear();
    text->clear();
    refresh();
  });
  chipRow->addWidget(removeFile);
  // Maximum keeps the chip from growing wider than its content needs.
  fileChip_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  column->addWidget(fileChip_);

  auto* textRow = new QHBoxLayout;
  text = new QPlainTextEdit(content);
  text->setObjectName(QStringLiteral("voice_import_text"));
  text->setAccessibleName(vpTr(parent, "novel.text_content", "文本内容"));
  text->setPlaceholderText(vpTr(parent, "novel.paste_or_read_hint", "粘贴章节内容，或点击下方按钮从文件读取…"));
  // Room for about ten lines in the current font, so the minimum follows the font size.
  text->setMinimumHeight(text->fontMetrics().lineSpacing() * 10 + 16);
  textRow->addWidget(text, 1);
  auto* read = vpIconButton(content, QStringLiteral("voice_import_read_file"), QStringLiteral("upload"),
                            vpTr(parent, "novel.read_from_file", "从文件读取"), VpTone::primary);
  connect(read, &QToolButton::clicked, this, [this] {
    auto* s = vpScope(this);
    if (s == nullptr) return;
    const auto picked = s->read(vpPickersProvider)
                            .pickFile(this, vpTr(this, "novel.select_text_file", "选择文本文件"),
                                      {QStringLiteral("txt"), QStringLiteral("md")});
    // The read goes on by itself after this handler returns; a cancelled pick starts none.
    if (picked && !picked->isEmpty()) (void)readFile(*picked);
  });
  textRow->addWidget(read, 0, Qt::AlignTop);
  column->addLayout(textRow);
  // refresh() uses roleRow_ and import, which are set further down, so nothing in this constructor
  // may change the text before they exist.
  connect(text, &QPlainTextEdit::textChanged, this, [this] { refresh(); });

  roleRow_ = new QWidget(content);
  auto* roleColumn = new QVBoxLayout(roleRow_);
  roleColumn->setContentsMargins(Insets::none);
  defaultRole = new core::widgets::AppTextField(roleRow_);
  defaultRole->setKey(QStringLiteral("voice_import_default_role"));
  defaultRole->setLabel(vpTr(parent, "novel.default_role", "默认角色"));
  defaultRole->setPlaceholder(vpTr(parent, "novel.default_role_hint", "导入行的初始角色名（可后续批量修改）"));
  defaultRole->setText(QString::fromLatin1(kNarrationRole));
  roleColumn->addWidget(defaultRole);
  column->addWidget(roleRow_);

  import = findChild<core::widgets::BusyButton*>(QStringLiteral("voice_import_text_import"));
  connect(import, &QPushButton::clicked, this, [this] { (void)doImport(); });
  // Entering and leaving the saving state both reach refresh(), which sets the busy mark and, once
  // saving is over, judges the button by the text again.
  connect(this, &ResponsiveDialog::savingChanged, this, [this] { refresh(); });
  connect(findChild<QPushButton*>(QStringLiteral("voice_import_text_cancel")), &QPushButton::clicked, this, [this] { reject(); });
  // Comes last because it runs refresh(), which touches the widgets made above. It gives the first
  // checked button, hint and visibility.
  setMode(mode_);
}

// Every button is set from the comparison, which makes the choice exclusive. A mode that matches
// no button would leave them all unchecked.
void ImportChapterTextDialog::setMode(const QString& mode) {
  mode_ = mode;
  for (auto* b : modes) b->setChecked(b->property("importMode").toString() == mode);
  refresh();
}

// Can be called at any time after construction and as often as needed, since it reads the state
// and changes only widgets.
void ImportChapterTextDialog::refresh() {
  for (const auto& m : kImportModes) {
    if (mode_ == QLatin1String(m.mode)) {
      auto* hint = static_cast<core::widgets::ElidedText*>(hint_);
      hint->setText(vpTr(this, m.hintKey, m.hint));
      // The accessible name is set along with the text, so a screen reader gets the new hint too.
      hint->setAccessibleName(hint->text());
    }
  }
  // raw_only creates no lines, so there is nothing to give a role to. The field keeps its value
  // while hidden.
  roleRow_->setVisible(mode_ != QLatin1String("raw_only"));
  fileChip_->setVisible(!fileName_.isEmpty());
  // The chip's label has no member of its own and is found by its type, so a second text of that
  // type in the chip could be taken instead.
  if (auto* name = fileChip_->findChild<core::widgets::ElidedText*>()) {
    name->setText(fileName_);
    name->setAccessibleName(fileName_);
  }
  import->setBusy(saving());
  // While the frame saves it keeps the button off itself, and gives back what this set.
  if (!saving()) import->setEnabled(hasVisibleText(text->toPlainText()));
}

// path is taken by value because the coroutine outlives the caller's string.
QCoro::Task<void> ImportChapterTextDialog::readFile(QString path) {
  QPointer<ImportChapterTextDialog> self(this);
  // Numbers the reads so that the latest pick wins. If file A gets 1 and file B gets 2, A's result
  // is dropped when it arrives, whichever finishes first.
  const int number = ++readNumber_;
  const auto read = co_await core::async::runOnWorker([path] { return readChapterTextFile(path); });
  // self has to be tested first: after the dialog is deleted, readNumber_ no longer exists.
  if (!self || number != readNumber_) co_return;
  // A file that cannot be used leaves the text and the earlier file name as they were.
  if (read.problem) {
    if (auto* feedback = vpFeedback(self)) feedback->warning(importProblemText(self, *read.problem));
    co_return;
  }
  // Set before the text, because setPlainText() can trigger refresh() through textChanged, and the
  // chip should then show the new name.
  fileName_ = QFileInfo(path).fileName();
  text->setPlainText(read.text);
  refresh();
}

// Sends the trimmed text, so the size check below does not count blank space around it. Empty text
// ends here without a message, as refresh() already ties the button to visible text.
QCoro::Task<void> ImportChapterTextDialog::doImport() {
  const QString body = core::utils::trimmed(text->toPlainText());
  if (body.isEmpty()) co_return;
  if (chapterTextTooLarge(body)) {
    if (auto* feedback = vpFeedback(this)) feedback->warning(importProblemText(this, ChapterTextProblem::tooLarge));
    co_return;
  }
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  QString role = core::utils::trimmed(defaultRole->text());
  // A blank role falls back to the narrator's, so the gateway does not receive an empty one.
  if (role.isEmpty()) role = QString::fromLatin1(kNarrationRole);
  // The frame holds the dialog open until the answer and keeps the text on a failure.
  co_await runSave<ChapterTextImport>(
      core::async::bindFrame(
          [](VoiceProductionGateway* gateway, QString projectId, QString chapterId, QString body, QString role,
             QString mode) -> QCoro::Task<ChapterTextImport> {
            // As a captureless coroutine, this lambda works on by-value parameters held in its
            // frame. Changing the mode or role during the wait does not alter what was sent.
            co_return co_await gateway->importChapterText(projectId, chapterId, body, role, mode);
          },
          s->read(voiceProductionGatewayProvider), projectId_, chapterId_, body, role, mode_),
      [this](ChapterTextImport imported) {
        // The callback may be empty, and calling an empty std::function would throw.
        if (onImported_) onImported_();
        if (auto* feedback = vpFeedback(this)) {
          feedback->success(vpTr(this, "novel.import_success", "导入完成：{chars} 字，生成 {lines} 行",
                                 {{"chars", imported.charsImported}, {"lines", imported.linesCreated}}));
        }
        // Closing comes last, since the steps before it still use the dialog's members and look up
        // feedback through it.
        done(core::widgets::AppDialog::kConfirmed);
      },
      [this](std::exception_ptr failure) {
        // done() is not called on this path, so the user can correct the text or try again.
        if (auto* feedback = vpFeedback(this)) {
          feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                          vpTr(this, "novel.import_failed", "导入失败: {error}", {{"error", vpFailureText(this, failure)}}));
        }
      });
}

// Returns without waiting for the import. The dialog keeps onImported until it is destroyed, so
// whatever the callback captures must live that long.
void openImportChapterTextDialog(QWidget* context, QString projectId, QString chapterId, std::function<void()> onImported) {
  auto* dialog = new ImportChapterTextDialog(context, std::move(projectId), std::move(chapterId), std::move(onImported));
  // Closing deletes the dialog, possibly while a file is still being read; readFile() holds a
  // QPointer for that case.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  dialog->open();
}

}  // namespace features::voice_production
