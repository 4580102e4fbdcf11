/*
 * Builds the drop zone for a single file, an empty state with two pick buttons, and the dialog
 * that lists formats as chips. The zone stacks two pages, and setFile() chooses between them by
 * whether a path is present. Taps, drops and the clear button run the owner's callbacks; the file
 * on display changes when the owner answers with setFile(). Drag state, path and preview loading
 * all feed restyle(), which paints from those fields, so a change to one of them needs a restyle()
 * call to show. DropPickEmptyState keeps no drag state of its own and is told what to show through
 * present().
 */
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"

#include "core/feedback/app_feedback.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/file_drop.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/convert/domain/convert_naming.h"

#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::convert_tools {

namespace {

// Shows the text in the case it is given: the drop zone passes upper-cased extensions, while the
// formats dialog passes its entries unchanged.
QWidget* formatChip(QWidget* parent, const QString& text) {
  auto* chip = new CtBox(parent, Tone::primaryContainer, Tone::none, 8);
  chip->setLook(Tone::primaryContainer, Tone::none, 0.6);
  auto* row = ctRow(chip, 0, {8, 3, 8, 3});
  auto* label = ctLabel(chip, core::theme::TextRole::labelSmall, Tone::onSurface, false);
  core::widgets::setPlainText(label, text);
  row->addWidget(label);
  return chip;
}

}  // namespace

// Both pages and the clear button are built before the theme hook, setTexts() and setFile() at the
// end, because those calls use the child widgets without null checks. Controls added here that
// restyle() or setTexts() touch must be created before that point too.
FileDropZone::FileDropZone(const QString& objectName, Options options, QWidget* parent)
    : ClickableBox(parent, Tone::surfaceHigh, Tone::divider, 16),
      options_(std::move(options)),
      drag_(core::widgets::DragCarries::anything, [this](bool) { restyle(); }) {
  setObjectName(objectName);
  setAcceptDrops(true);
  // The callback is looked up in options_ at tap time, and an empty one makes the tap do nothing.
  setOnTap([this] {
    if (options_.onTap) options_.onTap();
  });
  auto* column = ctColumn(this, 0, {20, 16, 20, 16});
  states_ = new QStackedWidget(this);
  column->addWidget(states_);

  auto* empty = new QWidget(states_);
  auto* emptyColumn = ctColumn(empty, 10);
  emptyColumn->addStretch(1);
  auto* tile = new CtBox(empty, Tone::primary, Tone::none, 16);
  tile->setLook(Tone::primary, Tone::none, 0.1);
  tile->setFixedSize(80, 80);
  auto* tileRow = ctRow(tile, 0, {16, 16, 16, 16});
  tileRow->addWidget(ctIcon(tile, options_.icon, 48, Tone::primary));
  emptyColumn->addWidget(tile, 0, Qt::AlignHCenter);
  emptyTitle_ = ctLabel(empty, core::theme::TextRole::titleMedium, Tone::onSurface);
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptySubtitle_ = ctLabel(empty, core::theme::TextRole::bodySmall, Tone::muted);
  emptySubtitle_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle_);
  emptyColumn->addWidget(emptySubtitle_);
  // With no accepted extensions there is no chip row at all. Otherwise an entry such as "png"
  // appears as "PNG"; the list used for checking drops keeps its own case.
  if (!options_.acceptedExtensions.isEmpty()) {
    chips_ = new QWidget(empty);
    auto* wrap = new core::widgets::WrapLayout(chips_, 6, 6);
    wrap->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
    for (const auto& extension : options_.acceptedExtensions) wrap->addWidget(formatChip(chips_, extension.toUpper()));
    emptyColumn->addWidget(chips_);
  }
  emptyColumn->addStretch(1);
  states_->addWidget(empty);

  auto* chosen = new QWidget(states_);
  auto* chosenColumn = ctColumn(chosen, 10);
  chosenColumn->addStretch(1);
  preview_ = new QLabel(chosen);
  // Child object names are derived from the zone's own, so a zone named "source" has
  // "source_preview", "source_change" and "source_clear". Zones with distinct names therefore keep
  // distinct child names.
  preview_->setObjectName(objectName + QStringLiteral("_preview"));
  preview_->setFixedSize(120, 120);
  preview_->setAlignment(Qt::AlignCenter);
  chosenColumn->addWidget(preview_, 0, Qt::AlignHCenter);
  fileName_ = ctLabel(chosen, core::theme::TextRole::titleSmall, Tone::onSurface);
  fileName_->setAlignment(Qt::AlignCenter);
  // Caps the name at two lines plus 4 pixels: a line spacing of 18 gives 18 * 2 + 4 = 40. The cap
  // is computed once, from the font the label has at this moment.
  fileName_->setMaximumHeight(fileName_->fontMetrics().lineSpacing() * 2 + 4);
  chosenColumn->addWidget(fileName_);
  change_ = ctButton(chosen, objectName + QStringLiteral("_change"), "outlined", QStringLiteral("swap_horiz"));
  // A button consumes its own left clicks, so it needs this connection to reach the same callback
  // as a tap on the zone.
  connect(change_, &QPushButton::clicked, this, [this] {
    if (options_.onTap) options_.onTap();
  });
  chosenColumn->addWidget(change_, 0, Qt::AlignHCenter);
  chosenColumn->addStretch(1);
  states_->addWidget(chosen);

  clear_ = new QToolButton(this);
  clear_->setObjectName(objectName + QStringLiteral("_clear"));
  core::theme::setVariant(clear_, "variant", "icon");
  connect(clear_, &QToolButton::clicked, this, [this] {
    if (onClear_) onClear_();
  });
  core::theme::onThemeChange(this, [this] { restyle(); });
  setTexts(options_.title, options_.subtitle);
  setFile(std::nullopt);
}

// Can be called again at any time, for example to refresh the wording: besides the two given texts
// it looks up the fixed ones anew. It leaves the file and the visible page alone.
void FileDropZone::setTexts(const QString& title, const QString& subtitle) {
  options_.title = title;
  options_.subtitle = subtitle;
  emptyTitle_->setText(title);
  emptySubtitle_->setText(subtitle);
  setAccessibleName(title);
  setAccessibleDescription(ct(this, "convert_tools.drop_zone_hint", QStringLiteral("点击选择文件，或将文件拖放到此处")));
  change_->setText(ct(this, "convert_tools.change_file", QStringLiteral("更换文件")));
  clear_->setToolTip(ct(this, "convert_tools.clear_file", QStringLiteral("清除")));
  // The clear button has an icon and no text, so the tooltip doubles as the name that screen
  // readers announce.
  clear_->setAccessibleName(clear_->toolTip());
}

// Replaces the path and the clear callback together; a callback from an earlier call does not
// survive. An empty path returns the zone to its first page, and a file given without a callback
// is shown without a clear button.
void FileDropZone::setFile(const std::optional<QString>& filePath, std::function<void()> onClear) {
  filePath_ = filePath;
  onClear_ = std::move(onClear);
  // The indexes follow the order in which the constructor added the pages: 0 is the empty page, 1
  // the chosen file.
  states_->setCurrentIndex(filePath ? 1 : 0);
  clear_->setVisible(filePath && onClear_);
  if (filePath) {
    core::widgets::setPlainText(fileName_, lastSegment(*filePath));
    showPreviewOf(*filePath);
  }
  // Runs after showPreviewOf(), so that a load just started is already visible to restyle() as
  // loading.
  restyle();
}

// Starts a load when the path differs from the last one. The remembered path is not reset when the
// file is cleared, so choosing the same file again reuses the picture already held.
void FileDropZone::showPreviewOf(const QString& path) {
  if (path == previewPath_) return;
  previewPath_ = path;
  // Dropped before the new load, so the previous file's picture cannot be painted under the new
  // name.
  previewImage_ = QImage();
  if (!options_.showPreview) return;
  // On a worker, at thumbnail size; the zone shows a plain picture icon until it answers.
  previewLoad_.load(path, [this](const QImage& image) {
    previewImage_ = image;
    restyle();
  });
}

void FileDropZone::restyle() {
  // Dragging is tested first, so a zone that already holds a file still shows the drop highlight
  // while something is dragged over it.
  if (drag_.dragging()) {
    setLook(Tone::primaryContainer, Tone::primary, 0.5, 1, 2);
  } else if (filePath_) {
    setLook(Tone::primary, Tone::outline, 0.04, 0.5, 1);
  } else {
    setLook(Tone::surfaceHigh, Tone::divider, 1, 1, 1);
  }
  if (filePath_) {
    if (options_.showPreview) {
      // Three outcomes: still loading gives the neutral picture icon, a finished load with an
      // image gives that image, and a finished load with a null image gives the broken picture
      // icon.
      if (previewLoad_.isLoading()) {
        preview_->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("image"), 48, toneColor(this, Tone::muted)));
        preview_->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;").arg(toneColor(this, Tone::neutralBackground).name(QColor::HexArgb)));
      } else if (!previewImage_.isNull()) {
        preview_->setPixmap(QPixmap::fromImage(previewImage_));
        // Removes the tinted background that the loading icon may have left on the label.
        preview_->setStyleSheet(QString());
      } else {
        preview_->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("broken_image"), 48, toneColor(this, Tone::neutral)));
        preview_->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;").arg(toneColor(this, Tone::neutralBackground).name(QColor::HexArgb)));
      }
    } else {
      // Without previews the label shrinks from the constructor's 120 pixels to 64, to fit a 40
      // pixel check mark.
      preview_->setFixedSize(64, 64);
      preview_->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("check_circle"), 40, toneColor(this, Tone::success)));
      preview_->setStyleSheet(QStringLiteral("background:%1;border-radius:16px;").arg(toneColor(this, Tone::successBackground).name(QColor::HexArgb)));
    }
  }
  clear_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), toneColor(this, Tone::muted), 20));
  // The button is in no layout, so it is placed by hand: in a zone 400 wide its left edge is at
  // 360. raise() keeps it above the page stack.
  clear_->move(width() - 40, 8);
  clear_->raise();
}

// The drag is ended before restyle(), otherwise the highlight would be painted again. The zone
// does not adopt the path itself; it hands it to onFileDropped.
void FileDropZone::dropPaths(const QStringList& paths) {
  drag_.leave();
  restyle();
  const core::widgets::SortedDrop sorted = core::widgets::sortDrop(
      paths, {.extensions = options_.acceptedExtensions,
              .extensionOf = core::widgets::ExtensionOf::path,
              .take = core::widgets::DropTake::firstDropped});
  // One rejected extension stops the whole drop, even if another path was accepted. The warning
  // names the first rejected extension, and without a state scope the drop is refused silently. A
  // drop that yields neither list entry does nothing.
  if (!sorted.rejectedExtensions.isEmpty()) {
    if (auto* scope = core::state::findScope(this)) {
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .warning(ct(this, "convert_tools.feedback.unsupported_extension", QStringLiteral("不支持的文件格式：.{extension}"),
                      {{QStringLiteral("extension"), sorted.rejectedExtensions.first()}}));
    }
    return;
  }
  if (!sorted.accepted.isEmpty() && options_.onFileDropped) options_.onFileDropped(sorted.accepted.first());
}

void FileDropZone::dragEnterEvent(QDragEnterEvent* event) { drag_.enter(event); }

void FileDropZone::dragLeaveEvent(QDragLeaveEvent* event) {
  ClickableBox::dragLeaveEvent(event);
  drag_.leave();
}

void FileDropZone::dropEvent(QDropEvent* event) { dropPaths(drag_.drop(event)); }

namespace {

QWidget* formatWrap(QWidget* parent, const QStringList& formats) {
  auto* box = new QWidget(parent);
  auto* wrap = new core::widgets::WrapLayout(box, 8, 8);
  wrap->setContentsMargins(Spacing::xs, Spacing::lg, Spacing::xs, Spacing::xs);
  for (const auto& format : formats) wrap->addWidget(formatChip(box, format));
  return box;
}

// The titles decide the layout: none or one gives a plain list of the first formats, two or more
// give a tab per title. Lists beyond the last title are not shown. value() returns an empty list
// for a missing index, so three titles with two lists give an empty third tab.
QWidget* supportedFormatsContent(QWidget* parent, const QList<QStringList>& formatLists, const QStringList& titles) {
  auto* content = new QWidget(parent);
  auto* column = ctColumn(content, 8);
  if (titles.size() < 2) {
    if (!titles.isEmpty()) {
      auto* title = ctLabel(content, core::theme::TextRole::titleSmall, Tone::onSurface);
      core::widgets::setPlainText(title, titles.first());
      setLabelTone(title, Tone::onSurface, true);
      column->addWidget(title);
    }
    column->addWidget(formatWrap(content, formatLists.value(0)));
    return content;
  }
  auto* tabs = new QTabWidget(content);
  tabs->setObjectName(QStringLiteral("convert_supported_formats_tabs"));
  for (qsizetype i = 0; i < titles.size(); ++i) {
    // Qt reads "&" in a tab title as a shortcut marker, so it is escaped to appear as written.
    tabs->addTab(formatWrap(tabs, formatLists.value(i)), core::widgets::escapeMnemonics(titles[i]));
  }
  // Measured after the tabs are added, since the bar's size hint depends on them. A bar 32 high
  // gives 200 + 32 = 232.
  tabs->setFixedHeight(200 + tabs->tabBar()->sizeHint().height());
  column->addWidget(tabs);
  return content;
}

}  // namespace

// The base class takes its parts as constructor arguments, so the lambda builds them before the
// dialog exists. They start without a parent, and the translations are looked up through the
// parent widget instead.
SupportedFormatsDialog::SupportedFormatsDialog(QWidget* parent, const QList<QStringList>& formatLists,
                                               const QStringList& categoryTitles)
    : ResponsiveDialog(parent, [&] {
        Options options;
        auto* title = ctLabel(nullptr, core::theme::TextRole::titleLarge, Tone::onSurface, false);
        title->setText(ct(parent, "convert_tools.supported_formats_title", QStringLiteral("支持的格式")));
        options.title = title;
        options.content = supportedFormatsContent(nullptr, formatLists, categoryTitles);
        auto* close = ctButton(nullptr, QStringLiteral("convert_supported_formats_close"), "text");
        close->setText(ct(parent, "convert_tools.close", QStringLiteral("关闭")));
        options.actions = {close};
        options.semanticLabel = title->text();
        return options;
      }()) {
  setObjectName(QStringLiteral("convert_supported_formats_dialog"));
  // The button was created inside the lambda, out of reach here, so it is found again by its
  // object name. Both uses of that name must stay the same.
  if (auto* close = findChild<QPushButton*>(QStringLiteral("convert_supported_formats_close"))) {
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
  }
}

// Builds the controls but sets no texts; those arrive with the first present() call. The idle icon
// is kept because present() swaps it during a drag.
DropPickEmptyState::DropPickEmptyState(Look look, std::function<void()> onPickFiles,
                                       std::function<void()> onPickFolder, QWidget* parent)
    : QWidget(parent), idleIcon_(look.icon) {
  auto* column = ctColumn(this, 12, look.margins);
  column->addStretch(1);
  tile_ = new CtBox(this, Tone::surfaceHigh, Tone::none, 24);
  tile_->setFixedSize(96, 96);
  auto* tileRow = ctRow(tile_, 0, {24, 24, 24, 24});
  icon_ = ctIcon(tile_, idleIcon_, 48, Tone::muted);
  tileRow->addWidget(icon_);
  column->addWidget(tile_, 0, Qt::AlignHCenter);
  title_ = ctLabel(this, core::theme::TextRole::titleMedium, Tone::onSurface);
  title_->setAlignment(Qt::AlignCenter);
  line_ = ctLabel(this, core::theme::TextRole::bodyMedium, Tone::muted);
  line_->setAlignment(Qt::AlignCenter);
  column->addWidget(title_);
  column->addWidget(line_);
  auto* buttons = new QWidget(this);
  auto* row = ctRow(buttons, 12);
  row->addStretch(1);
  files_ = ctButton(buttons, look.filesName, look.filesVariant, look.filesIcon, look.filesIconTone);
  folder_ = ctButton(buttons, look.folderName, "outlined", QStringLiteral("folder"));
  // The callbacks are moved into the connections and live as long as those do; an empty one leaves
  // its button without effect.
  connect(files_, &QPushButton::clicked, this, [cb = std::move(onPickFiles)] { if (cb) cb(); });
  connect(folder_, &QPushButton::clicked, this, [cb = std::move(onPickFolder)] { if (cb) cb(); });
  row->addWidget(files_);
  row->addWidget(folder_);
  row->addStretch(1);
  column->addWidget(buttons);
  column->addStretch(1);
}

// Sets every drag-dependent look in both directions, so calling it with dragging false fully
// restores the idle state. The button texts are escaped because Qt buttons treat "&" as a shortcut
// marker.
void DropPickEmptyState::present(bool dragging, const QString& title, const QString& line, const QString& filesText,
                                 const QString& folderText) {
  tile_->setLook(dragging ? Tone::primaryContainer : Tone::surfaceHigh, Tone::none);
  setIconOf(icon_, dragging ? QStringLiteral("download") : idleIcon_, 48, dragging ? Tone::primary : Tone::muted);
  title_->setText(title);
  setLabelTone(title_, dragging ? Tone::primary : Tone::onSurface, dragging);
  line_->setText(line);
  files_->setText(core::widgets::escapeMnemonics(filesText));
  folder_->setText(core::widgets::escapeMnemonics(folderText));
}

// open() returns at once, so the dialog lives on the heap and deletes itself when closed,
// including through the close button's accept().
void showSupportedFormatsDialog(QWidget* context, const QList<QStringList>& formatLists, const QStringList& categoryTitles) {
  auto* dialog = new SupportedFormatsDialog(context, formatLists, categoryTitles);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace features::convert_tools
