/*
 * Lists the files of the current chat as tiles and lets the user preview, open, locate or copy the
 * path of each. The toolbar button and the panel both watch messageListProvider and derive their
 * files through currentFiles, so they agree on what exists. The button flips the shared visibility
 * flag, while the panel reports its close button through a callback and hides itself when no file
 * is left. An action on a tile goes through runAction, which first has the artifact id resolved to
 * a path and then acts on that path.
 */
#include "features/agent/workbench/presentation/project_files/chat_project_files.h"

#include "core/feedback/reveal_in_folder.h"
#include "core/file/file_utils_service.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/session/message_list.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/conversation/artifacts/artifact_paths.h"
#include "features/agent/workbench/presentation/conversation/artifacts/document_preview_page.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_rules.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::MaterialIcons;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// The key is plain ASCII, but the fallback holds Chinese text and has to be decoded as UTF-8.
QString t(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// A message list that has no value yet counts as having no files, so the button is disabled and
// the panel hidden until messages arrive.
QList<ArtifactInfo> currentFiles(const core::state::AsyncValue<QList<ChatMessage>>& messages) {
  return messages.hasValue() ? collectSessionFiles(*messages.valuePtr()) : QList<ArtifactInfo>{};
}

QColor kindColor(FileKindColor color) {
  switch (color) {
    case FileKindColor::red:
      return QColor(0xE5, 0x39, 0x35);
    case FileKindColor::blue:
      return QColor(0x1E, 0x88, 0xE5);
    case FileKindColor::green:
      return QColor(0x43, 0xA0, 0x47);
    case FileKindColor::deepOrange:
      return QColor(0xF4, 0x51, 0x1E);
    case FileKindColor::teal:
      return QColor(0x00, 0x89, 0x7B);
    case FileKindColor::purple:
      return QColor(0x8E, 0x24, 0xAA);
    case FileKindColor::indigo:
      return QColor(0x39, 0x49, 0xAB);
    case FileKindColor::brown:
      return QColor(0x6D, 0x4C, 0x41);
    case FileKindColor::cyan:
      return QColor(0x00, 0xAC, 0xC1);
    case FileKindColor::blueGrey:
      // Shares the return below the switch, which also covers a value outside the enumerators.
      break;
  }
  return QColor(0x54, 0x6E, 0x7A);
}

// Looks the path up by artifact id and returns an empty string if the widget has no provider
// scope. A failure of the service comes out as an exception. The artifact is taken by reference
// across a suspension, so a caller must keep it alive until the await ends; the callers here await
// at once on a copy in their own frame.
QCoro::Task<QString> resolvePath(QWidget* context, const ArtifactInfo& artifact, bool folder) {
  auto* scope = core::state::findScope(context);
  if (!scope) co_return QString();
  co_return co_await scope->read(chatToolbarServicesProvider).resolveArtifactPath(artifact.artifactId, folder);
}

// The action number is the position in the tile's menu: 0 opens, 1 opens the directory, 2 reveals
// the file, 3 copies its path. Context and artifact are held by value because the coroutine can
// outlast the call, and the tile may be destroyed or given other data meanwhile. Callers drop the
// returned task, so exceptions have to end in here.
QCoro::Task<> runAction(QPointer<QWidget> context, ArtifactInfo artifact, int action) {
  try {
    if (action == 0) {
      co_await openSessionFile(context, artifact);
    } else if (action == 1) {
      const QString path = co_await resolvePath(context, artifact, true);
      if (!path.isEmpty()) (void)co_await core::file::FileUtilsService::instance().openDirectory(path);
    } else {
      const QString path = co_await resolvePath(context, artifact, false);
      // With no path the clipboard keeps its old content instead of being emptied.
      if (path.isEmpty()) co_return;
      if (action == 2) {
        (void)co_await core::feedback::revealInFolder(context, path);
      } else {
        QApplication::clipboard()->setText(path);
      }
    }
  } catch (...) {
    // A path the node agent will not resolve leaves the file where it is; nothing to show.
  }
}

}  // namespace

// One file: its kind, title, path and size, and its actions. A tile of a file with an id opens
// it on a click, Space or Enter, and through the accessibility tree. Made once per file.
class FileTile final : public QFrame {
 public:
  // Builds the empty layout; show() fills in the texts and the icon. usable is fixed for the
  // tile's lifetime, which works because a file that gains an id also gets a different fileKey and
  // thus counts as a new row.
  FileTile(bool usable, bool compact, QWidget* parent) : QFrame(parent), usable_(usable) {
    if (usable) {
      core::widgets::setAccessiblePress(this, [this] { open(); });
      setFocusPolicy(Qt::TabFocus);
      setCursor(Qt::PointingHandCursor);
    } else {
      // Without an id there is nothing to open, so the tile is announced as a list item and takes
      // no keyboard focus.
      core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    }
    const auto& scheme = ThemeContextX::scheme(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::md, Spacing::xs, Spacing::md);
    row->setSpacing(Spacing::md);
    icon_ = new QLabel(this);
    icon_->setFixedSize(32, 32);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    name_ = new core::widgets::ElidedText(QString(), this);
    name_->setTextRole(core::theme::TextRole::titleSmall);
    name_->setMaxLines(1);
    column->addWidget(name_);
    const QString mutedCss = QStringLiteral("color: %1;").arg(toQColor(scheme.onSurfaceVariant).name());
    relative_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(relative_, core::theme::TextRole::bodySmall);
    relative_->setStyleSheet(mutedCss);
    relative_->setWordWrap(!compact);
    // Ignored lets the layout make the label narrower than its text, so a long path cannot widen
    // the tile.
    relative_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    relative_->hide();
    column->addWidget(relative_);
    meta_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(meta_, core::theme::TextRole::labelSmall);
    meta_->setStyleSheet(mutedCss);
    column->addWidget(meta_);
    row->addLayout(column, 1);
    more_ = new QToolButton(this);
    more_->setObjectName(QStringLiteral("llm_session_file_actions"));
    more_->setAutoRaise(true);
    more_->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), toQColor(scheme.onSurfaceVariant), 18));
    more_->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow Qt draws on a tool button that has a menu.
    more_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(more_);
    // The count of four ties together actions_, the labels in show() and the action numbers of
    // runAction; change them together and in the same order.
    for (int i = 0; i < 4; ++i) {
      actions_[i] = menu->addAction(QString());
      actions_[i]->setEnabled(usable);
      // artifact_ is read when the action fires, not when it is connected, so it is the file most
      // recently passed to show().
      connect(actions_[i], &QAction::triggered, this, [this, i] { runAction(QPointer<QWidget>(this), artifact_, i); });
    }
    more_->setMenu(menu);
    row->addWidget(more_, 0, Qt::AlignTop);
  }

  // Fills the tile from the artifact and may be called again for the same tile when its data
  // changes. It hides QWidget::show() for calls made through a FileTile.
  void show(const ArtifactInfo& artifact) {
    artifact_ = artifact;
    setObjectName(QStringLiteral("llm_session_file_") + artifact.artifactId);
    const QString openPath = sessionFileOpenPath(artifact);
    const QString relative = artifact.path.isEmpty() ? artifact.draftPath : artifact.path;
    QString title = artifact.title;
    // The title falls back to the file name of the open path, then to a translated "untitled"
    // text, so the tile and its accessible name are not left blank.
    if (title.isEmpty()) title = sessionFileBasename(openPath);
    if (title.isEmpty()) title = t(this, "llm.session_files.untitled_file", "未命名文件");
    // The kind follows the extension of the open path; the displayed path is used only when that
    // one is empty.
    const auto mark = sessionFileKindMark(sessionFileExtension(openPath.isEmpty() ? relative : openPath));
    // The two properties remember the mark drawn last, so the pixmap and style sheet are rebuilt
    // only when the icon or its color changes.
    if (icon_->property("kindIcon").toString() != mark.icon || icon_->property("kindColor").toInt() != int(mark.color)) {
      icon_->setProperty("kindIcon", mark.icon);
      icon_->setProperty("kindColor", int(mark.color));
      const QColor color = kindColor(mark.color);
      QColor fill = color;
      fill.setAlphaF(0.12);
      QColor border = color;
      border.setAlphaF(0.35);
      icon_->setPixmap(MaterialIcons::pixmap(mark.icon, 18, color, devicePixelRatioF()));
      // HexArgb keeps the alpha in the color name; the plain name() would drop it and paint an
      // opaque box.
      icon_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 6px;")
                               .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    }
    name_->setText(title);
    if (relative_->text() != relative) core::widgets::setPlainText(relative_, relative);
    relative_->setVisible(!relative.isEmpty());
    const QString meta = sessionFileMetaText(artifact, t(this, "llm.session_files.unconfirmed", "未确认"));
    if (meta_->text() != meta) core::widgets::setPlainText(meta_, meta);
    more_->setToolTip(t(this, "llm.session_files.actions", "文件操作"));
    more_->setAccessibleName(more_->toolTip() + QStringLiteral(" ") + title);
    // Only the first label varies: it promises a preview when the artifact can be previewed, and
    // otherwise an open.
    const QString labels[] = {conversation::canPreviewArtifact(artifact) ? t(this, "llm.session_files.preview", "预览")
                                                                         : t(this, "llm.session_files.open", "打开"),
                              t(this, "document.preview.open_directory", "打开目录"),
                              t(this, "llm.session_files.reveal_file", "定位文件"),
                              t(this, "document.preview.copy_path", "复制路径")};
    for (int i = 0; i < 4; ++i) actions_[i]->setText(labels[i]);
    // Title "a.txt" with meta "2 KB" is announced as "a.txt · 2 KB"; with no meta the title stands
    // alone, without a separator.
    const QString described = meta.isEmpty() ? title : title + QStringLiteral(" · ") + meta;
    name_->setAccessibleName(described);
    setAccessibleName(described);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acting on release, and only inside the tile, lets the user cancel a click by dragging away.
    // usable_ needs no test here because open() ignores a file without an id.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos())) open();
    QFrame::mouseReleaseEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Qt reports the main Return key and the keypad Enter as different keys. Other keys, and all
    // keys on a tile without an id, go to the base class.
    if (usable_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
      open();
      return;
    }
    QFrame::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The color is read from the theme at every paint, so a repaint is enough to pick up a theme
    // change.
    painter.setPen(toQColor(ThemeContextX::scheme(this).outlineVariant));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centers the one-pixel pen on whole pixels and keeps the border inside
    // the tile.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    QFrame::paintEvent(event);
  }

 private:
  void open() {
    // Goes through runAction rather than straight to openSessionFile, so that a failed path lookup
    // is caught.
    if (!artifact_.artifactId.isEmpty()) runAction(QPointer<QWidget>(this), artifact_, 0);
  }

  bool usable_;
  ArtifactInfo artifact_;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  QLabel* relative_ = nullptr;
  QLabel* meta_ = nullptr;
  QToolButton* more_ = nullptr;
  QAction* actions_[4] = {};
};

namespace {

// A file with an id is known by it; one still without is known by its path.
QString fileKey(const ArtifactInfo& artifact) {
  // The prefixes keep the two kinds of key apart: id "7" gives "id:7", while a path "7" gives
  // "path:7".
  if (!artifact.artifactId.isEmpty()) return QStringLiteral("id:") + artifact.artifactId;
  return QStringLiteral("path:") + (artifact.path.isEmpty() ? artifact.draftPath : artifact.path);
}

// Starts without text; the panel's updateView() writes the number.
QLabel* countPill(QWidget* parent) {
  auto* pill = new QLabel(parent);
  QFont bold = pill->font();
  bold.setBold(true);
  pill->setFont(bold);
  pill->setContentsMargins(8, 1, 8, 1);
  const auto& scheme = ThemeContextX::scheme(parent);
  pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px;")
                          .arg(toQColor(scheme.primaryContainer).name(), toQColor(scheme.onPrimaryContainer).name()));
  return pill;
}

}  // namespace

// Resolves the path, then tries in turn the built-in preview and the system's handler, with a
// confirmation before the latter for files that run when opened. Nothing happens for a file
// without an id or with an unresolved path. Exceptions from the lookup pass to the caller.
QCoro::Task<> openSessionFile(QWidget* context, ArtifactInfo artifact) {
  if (artifact.artifactId.isEmpty()) co_return;
  // The widget can be destroyed while the path is being resolved, so it is tested again before its
  // window is used.
  QPointer<QWidget> guard(context);
  const QString path = co_await resolvePath(context, artifact, false);
  if (!guard || path.isEmpty()) co_return;
  // The preview check and the page need the path just resolved, not the one the message carried.
  const ArtifactInfo resolved = conversation::artifactWithResolvedPath(artifact, path);
  if (conversation::DocumentArtifactPreviewPage::canPreview(resolved)) {
    // Parented to the window, not to the tile, so the page stays open when the tile goes away.
    // Qt::Window makes it a separate window despite having a parent, and it deletes itself on
    // close.
    auto* page = new conversation::DocumentArtifactPreviewPage(resolved, guard->window());
    page->setWindowFlag(Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    // A 1000 by 800 window gives a page of 800 by 640.
    page->resize(guard->window()->size() * 0.8);
    page->show();
    co_return;
  }
  // A file the agent wrote must not start a program behind the user's back.
  if (sessionFileRunsWhenOpened(path)) {
    // The check uses the resolved path, and the file name shown in the question comes from it too,
    // so the user confirms the file that will really be opened.
    auto* dialog = core::widgets::AppDialog::confirmDanger(
        guard->window(), t(guard, "llm.session_files.run_warning_title", "打开可执行文件？"),
        core::i18n::tr(guard, QStringLiteral("llm.session_files.run_warning_message"),
                       QStringLiteral("{name} 是程序或启动器，打开它会在本机运行代码。只有信任它时才继续。"),
                       core::i18n::I18nArgs{{QStringLiteral("name"), sessionFileBasename(path)}}),
        {.cancelLabel = t(guard, "common.cancel", "取消"),
         .confirmLabel = t(guard, "llm.session_files.run_warning_confirm", "仍然打开"),
         .confirmKey = QStringLiteral("llm_session_file_run_confirm")});
    // Only an explicit true goes on. The widget is not used after this point, so it may disappear
    // while the dialog is open.
    if (co_await core::widgets::AppDialog::result(dialog) != true) co_return;
  }
  // If opening by path reports failure, the same file is tried once more as a file URL.
  if (!co_await core::file::FileUtilsService::instance().openFile(path)) {
    (void)co_await core::file::FileUtilsService::instance().openUrl(QUrl::fromLocalFile(path).toString());
  }
}

ChatProjectFilesButton::ChatProjectFilesButton(bool compact, QWidget* parent) : ConsumerWidget(parent), compact_(compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("llm_session_files_button"));
  button_->setAutoRaise(true);
  button_->setIconSize(QSize(20, 20));
  button_->setMinimumSize(36, 36);
  button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  connect(button_, &QToolButton::clicked, this, [this] {
    // A click without a provider scope does nothing. The button keeps no open state of its own: it
    // flips the shared flag, and updateView() then redraws from it.
    if (auto* s = scope()) {
      auto& flag = s->read(chatProjectFilesVisibleProvider.notifier());
      flag.setState(!flag.state());
    }
  });
  row->addWidget(button_);
  badge_ = nullptr;
}

void ChatProjectFilesButton::setCompact(bool compact) {
  compact_ = compact;
  // Compact mode affects only what updateView() derives, so a scheduled refresh applies it.
  scheduleUpdate();
}

// Derives icon, tooltip, enabled state and text from the file count and the visibility flag, both
// of which are watched, so a change of either brings a new update.
void ChatProjectFilesButton::updateView() {
  count_ = static_cast<int>(currentFiles(watch(messageListProvider)).size());
  const bool visible = watch(chatProjectFilesVisibleProvider);
  if (count_ == 0 && visible) {
    // Turns the flag off once the last file is gone, so that files arriving later do not find it
    // still on. The write waits for the event loop because this update is itself watching that
    // provider. The count is tested again since files may have returned by then, and passing this
    // as context drops the timer if the button is destroyed.
    QTimer::singleShot(0, this, [this] {
      if (auto* s = scope(); s && count_ == 0) s->read(chatProjectFilesVisibleProvider.notifier()).setState(false);
    });
  }
  const auto& scheme = ThemeContextX::scheme(this);
  // With no files the button looks off even while the flag is still waiting to be cleared.
  const bool on = visible && count_ > 0;
  button_->setIcon(MaterialIcons::icon(on ? QStringLiteral("folder_open") : QStringLiteral("folder_copy"),
                                       toQColor(on ? scheme.primary : scheme.onSurfaceVariant), 20));
  button_->setToolTip(count_ == 0 ? t(this, "llm.session_files.empty", "本次聊天暂无文件")
                      : visible   ? t(this, "llm.session_files.hide", "隐藏文件")
                                  : t(this, "llm.session_files.show", "显示文件"));
  button_->setAccessibleName(button_->toolTip());
  button_->setEnabled(count_ > 0);
  // Three files show "3" beside the icon, or the icon alone in compact mode. The style below
  // follows from the text, so no room is kept for an empty one.
  button_->setText(count_ > 0 && !compact_ ? QString::number(count_) : QString());
  button_->setToolButtonStyle(button_->text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// Builds the header and an empty tile list. compact is chosen here for good, since it decides the
// type of the list's layout. The panel starts hidden, and updateView() shows it once there are
// files.
ChatProjectFilesPanel::ChatProjectFilesPanel(bool compact, std::function<void()> close, QWidget* parent)
    : ConsumerWidget(parent), compact_(compact), close_(std::move(close)) {
  setObjectName(QStringLiteral("llm_session_files_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::md);
  auto* header = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("llm_session_files_icon"));
  header->addWidget(icon);
  auto* title = new QLabel(this);
  title->setObjectName(QStringLiteral("llm_session_files_title"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title);
  count_ = countPill(this);
  header->addWidget(count_);
  header->addStretch(1);
  auto* closeButton = new QToolButton(this);
  closeButton->setObjectName(QStringLiteral("llm_session_files_close"));
  closeButton->setAutoRaise(true);
  connect(closeButton, &QToolButton::clicked, this, [this] {
    // The panel does not hide itself here; what closing means is left to the callback, which may
    // be empty.
    if (close_) close_();
  });
  header->addWidget(closeButton);
  column->addLayout(header);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  // Compact mode lays the tiles out in a row that scrolls sideways, the other mode in a column
  // that scrolls down; the scroll bar across that direction is switched off.
  if (compact_) {
    list_ = new QHBoxLayout(body);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    list_ = new QVBoxLayout(body);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  list_->setContentsMargins(Insets::none);
  list_->setSpacing(Spacing::md);
  tiles_ = std::make_unique<core::widgets::KeyedRowList<FileTile>>(list_);
  // Takes up the spare room, so that a few tiles are not stretched to fill the panel.
  list_->addStretch(1);
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
  // Texts and theme-colored icons are set together here and not in the constructor body, so
  // running the callback again refreshes both. The captured widgets are children of the panel.
  core::i18n::followTexts(this, [this, icon, title, closeButton](const auto&) {
    const auto& scheme = ThemeContextX::scheme(this);
    MaterialIcons::setOn(icon, QStringLiteral("folder_open"), 20, toQColor(scheme.primary));
    title->setText(t(this, "llm.session_files.title", "本次聊天文件"));
    closeButton->setIcon(MaterialIcons::icon(QStringLiteral("close"), toQColor(scheme.onSurfaceVariant), 18));
    closeButton->setToolTip(t(this, "llm.session_files.hide", "隐藏文件"));
    closeButton->setAccessibleName(closeButton->toolTip());
  });
  hide();
}

// Defined here because tiles_ owns a list of FileTile, which is a complete type only in this file.
ChatProjectFilesPanel::~ChatProjectFilesPanel() = default;

void ChatProjectFilesPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& scheme = ThemeContextX::scheme(this);
  painter.fillRect(rect(), toQColor(scheme.surface));
  painter.setPen(toQColor(scheme.outlineVariant));
  // Draws a line only on the edge facing the conversation: the top one in compact mode, the left
  // one otherwise.
  if (compact_) {
    painter.drawLine(0, 0, width(), 0);
  } else {
    painter.drawLine(0, 0, 0, height());
  }
}

// Brings the tiles in line with the session's files, and hides the panel when there are none.
void ChatProjectFilesPanel::updateView() {
  const auto files = currentFiles(watch(messageListProvider));
  shown_ = static_cast<int>(files.size());
  // An unchanged list needs no work. An empty one still goes on, because on the first run it
  // equals the initial files_ and the panel must be hidden all the same.
  if (files == files_ && !files.isEmpty()) return;
  files_ = files;
  if (files.isEmpty()) {
    tiles_->clear();
    hide();
    return;
  }
  count_->setText(QString::number(files.size()));
  // Follows the panel's width within limits: 300 gives 268, 200 gives 180 and 500 gives 320. Only
  // compact tiles use it.
  const int tileWidth = std::clamp(width() - 32, 180, 320);
  // The three functions give a file's key, make its tile and fill it. Whether a tile can be opened
  // is settled on creation, by the file having an id.
  tiles_->sync(
      files, [](const ArtifactInfo& artifact) { return fileKey(artifact); },
      [this](const ArtifactInfo& artifact) { return new FileTile(!artifact.artifactId.isEmpty(), compact_, this); },
      [&](FileTile& tile, const ArtifactInfo& artifact) {
        if (compact_) tile.setFixedWidth(tileWidth);
        tile.show(artifact);
      });
  if (compact_) {
    // Larger fonts get a taller strip, within limits: 9 points stay at 128, 12 points give 153,
    // and 13 points would give 166 but stop at 156.
    const double scale = std::max(1.0, fontInfo().pointSizeF() / 10.0);
    setFixedHeight(std::clamp(static_cast<int>(128 * scale), 128, 156));
  }
  show();
}

}  // namespace features::agent
