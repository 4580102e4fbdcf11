/*
 * Builds the page's widgets once in the constructor and afterwards only refreshes them from the
 * batch state. updateView() stores the language table, passes options and texts on, then lets the
 * image area, the action bar and the selected panel each read the state and set their own part.
 * Input runs the other way: widget callbacks call the batch notifier or start one of the page's
 * coroutines, and the view follows the state. Besides its widgets the page keeps only the table,
 * the layout mode and the key of the result on show.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/unified_recognition_page.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/debug_options_panel.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/image_grid_view.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_drop_zone.h"
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_display.h"
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor recognitionHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

// The label is returned without a parent, so each caller gives it one straight away. Plain text
// format keeps markup inside a message from being rendered. Without a color function the label
// keeps its default color.
QLabel* recognitionLabel(const QString& text, int pixel, bool bold, std::function<QColor(const QWidget*)> color = {}) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QFont f = label->font();
  f.setPixelSize(pixel);
  f.setBold(bold);
  label->setFont(f);
  if (color) {
    colorLabel(label, std::move(color));
  }
  return label;
}

}  // namespace

// The preview of the selected image, decoded off the Qt thread at the size shown.
class OcrPreviewImage final : public QLabel {
 public:
  OcrPreviewImage() {
    // request() asks for images of this same height, so the two numbers have to change together.
    setFixedHeight(200);
    setAlignment(Qt::AlignCenter);
    setMinimumWidth(120);
  }
  void setItem(const ImageItemPtr& item) {
    // Items are compared by pointer. A refresh that shows the same item again ends here and keeps
    // the picture, with no new decode.
    if (item == item_) {
      return;
    }
    item_ = item;
    // Forgetting the last size lets request() through for the new item. Otherwise a switch between
    // two items at an unchanged width, say 300 x 200, would look like a repeat and load nothing.
    // clear() takes the old picture away while the new one is being decoded.
    requested_ = QSize();
    clear();
    request();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // The picture is fitted to the label's width, so another width needs another image.
    request();
  }

 private:
  void request() {
    const QSize size(width(), 200);
    // The height is constant, so only a changed width, or a new item, gets past this test. Before
    // layout has given the label a width there is nothing to ask for.
    if (!item_ || size == requested_ || width() <= 0) {
      return;
    }
    // Noted before the answer arrives, so that further resize events at the same size do not ask
    // again.
    requested_ = size;
    QPointer<OcrPreviewImage> self(this);
    OcrThumbnails::request(item_, size, OcrThumbnails::Fit::contain, this, [self, item = item_](const QImage& image) {
      // The answer can come after the label is gone or the selection has moved on. If A was
      // requested and B is now selected, A's image is dropped instead of appearing under B's name.
      if (!self || self->item_ != item) {
        return;
      }
      // A null image stands for a picture that could not be provided; an icon takes its place.
      if (image.isNull()) {
        core::theme::MaterialIcons::setOn(self, QStringLiteral("broken_image"), 40,
                                          toQColor(ThemeContextX::scheme(self).onSurfaceVariant));
      } else {
        self->setPixmap(QPixmap::fromImage(image));
      }
    });
  }

  ImageItemPtr item_;
  QSize requested_;
};

UnifiedRecognitionPage::UnifiedRecognitionPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("ocr_unified_recognition_page"));
  panels_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  panels_->setContentsMargins(Insets::none);
  panels_->setSpacing(Spacing::none);
  setupImagePanel();
  divider_ = new QWidget(this);
  divider_->setAttribute(Qt::WA_StyledBackground);
  core::theme::onThemeChange(divider_, [this] {
    divider_->setStyleSheet(
        QStringLiteral("background: %1;").arg(toQColor(ThemeContextX::scheme(divider_).outlineVariant).name()));
  });
  setupRightPanel();
  // arrange() addresses these by index: 0 is the image panel, 1 the divider, 2 the right panel.
  // Another order, or a widget inserted between them, would send the stretch factors to the wrong
  // one.
  panels_->addWidget(imagePanel_, 2);
  panels_->addWidget(divider_);
  panels_->addWidget(rightPanel_, 3);
  // Comes last because it works on the divider and on the layout entries added above.
  arrange();
}

void UnifiedRecognitionPage::setupImagePanel() {
  imagePanel_ = new QWidget(this);
  imagePanel_->setObjectName(QStringLiteral("ocr_image_panel"));
  auto* column = new QVBoxLayout(imagePanel_);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::mdPlus);
  // The callbacks handed to the drop zone and the grid hold this guarded pointer instead of the
  // page itself, so a call after the page is gone does nothing.
  QPointer<UnifiedRecognitionPage> self(this);
  dropZone_ = new OcrDropZone(
      [self](QStringList paths) {
        if (self) {
          // A QCoro task starts running at the call and goes on to its end without its handle, so
          // dropping the handle does not stop the work. The same holds for the other actions
          // started from callbacks.
          auto task = self->handleDroppedFiles(std::move(paths));
          (void)task;
        }
      },
      [self] {
        if (self) {
          auto task = self->pickFiles();
          (void)task;
        }
      },
      [self] {
        if (self) {
          auto task = self->pickFolder();
          (void)task;
        }
      },
      imagePanel_);
  column->addWidget(dropZone_);
  column->addWidget(pluginDivider(imagePanel_));
  noImages_ = new QWidget(imagePanel_);
  noImages_->setObjectName(QStringLiteral("ocr_no_images"));
  auto* emptyColumn = new QVBoxLayout(noImages_);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(core::widgets::pageIcon(QStringLiteral("image_search"), 48, recognitionHint, noImages_), 0, Qt::AlignHCenter);
  noImagesTitle_ = recognitionLabel(QString(), 15, true);
  noImagesTitle_->setParent(noImages_);
  noImagesTitle_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(noImagesTitle_);
  noImagesHint_ = recognitionLabel(QString(), 12, false, recognitionHint);
  noImagesHint_->setParent(noImages_);
  noImagesHint_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(noImagesHint_);
  emptyColumn->addStretch(1);
  column->addWidget(noImages_, 1);
  // Looked up anew for each click, so no reference to the notifier is kept. It gives null once the
  // page or its scope is gone.
  const auto notifier = [self]() -> BatchRecognitionNotifier* {
    return self && self->scope() != nullptr ? &self->scope()->read(batchRecognitionProvider.notifier()) : nullptr;
  };
  grid_ = new ImageGridView(
      [notifier](int index) {
        if (auto* n = notifier()) {
          n->selectImage(index);
        }
      },
      [notifier](int index) {
        if (auto* n = notifier()) {
          n->removeImage(index);
        }
      },
      [notifier] {
        if (auto* n = notifier()) {
          n->clearImages();
        }
      },
      imagePanel_);
  // The grid and the empty notice have the same stretch and take turns in the same space;
  // showImageArea() shows exactly one of them.
  grid_->hide();
  column->addWidget(grid_, 1);

  auto* bar = new QWidget(imagePanel_);
  bar->setObjectName(QStringLiteral("ocr_action_bar"));
  auto* barColumn = new QVBoxLayout(bar);
  barColumn->setContentsMargins(Insets::none);
  barColumn->setSpacing(Spacing::md);
  auto* progressRow = new QHBoxLayout;
  progress_ = new PluginProgressBar(6, bar);
  progress_->setObjectName(QStringLiteral("ocr_batch_progress"));
  progressText_ = recognitionLabel(QString(), 12, true);
  progressText_->setParent(bar);
  // Keeps a count such as "12 / 40" on one line beside the bar.
  progressText_->setWordWrap(false);
  progressRow->addWidget(progress_, 1);
  progressRow->addWidget(progressText_);
  barColumn->addLayout(progressRow);
  auto* controls = new QHBoxLayout;
  controls->setSpacing(Spacing::lg);
  continueOnError_ = new QCheckBox(bar);
  continueOnError_->setObjectName(QStringLiteral("ocr_continue_on_error"));
  preserveOrder_ = new QCheckBox(bar);
  preserveOrder_->setObjectName(QStringLiteral("ocr_preserve_order"));
  controls->addWidget(continueOnError_);
  controls->addWidget(preserveOrder_);
  controls->addStretch(1);
  startSpinner_ = new PluginSpinner(16, bar);
  startSpinner_->hide();
  start_ = core::widgets::pageButton(QString(), "filled", bar, QStringLiteral("play_arrow"));
  start_->setObjectName(QStringLiteral("ocr_start_recognition"));
  start_->setMinimumWidth(132);
  // The label is never cut.
  start_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  cancel_ = core::widgets::pageButton(QString(), "outlined", bar, QStringLiteral("stop"));
  cancel_->setObjectName(QStringLiteral("ocr_cancel_recognition"));
  cancel_->hide();
  controls->addWidget(startSpinner_);
  controls->addWidget(cancel_);
  controls->addWidget(start_);
  barColumn->addLayout(controls);
  column->addWidget(bar);

  // Each box passes a value for its own flag and nullopt for the other one.
  connect(continueOnError_, &QCheckBox::toggled, this, [this](bool on) {
    if (auto* container = scope()) {
      container->read(batchRecognitionProvider.notifier()).updateBatchParams(on, std::nullopt);
    }
  });
  connect(preserveOrder_, &QCheckBox::toggled, this, [this](bool on) {
    if (auto* container = scope()) {
      container->read(batchRecognitionProvider.notifier()).updateBatchParams(std::nullopt, on);
    }
  });
  connect(start_, &QPushButton::clicked, this, [this] {
    auto task = startRecognition();
    (void)task;
  });
  // This only asks for the cancel. The button's text and enabled state change in showActionBar(),
  // once the run reports itself cancelled.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->read(batchRecognitionProvider.notifier()).cancelProcessing();
    }
  });
}

void UnifiedRecognitionPage::setupRightPanel() {
  auto* scroll = pmScrollArea(this);
  scroll->setObjectName(QStringLiteral("ocr_right_panel"));
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::lg);
  QPointer<UnifiedRecognitionPage> self(this);
  // Default options only fill the panel until the first updateView(), which sets those held in the
  // batch state.
  options_ = new DebugOptionsPanel(
      ocr_debug::OcrOptions{},
      [self](const ocr_debug::OcrOptions& options) {
        if (self && self->scope() != nullptr) {
          self->scope()->read(batchRecognitionProvider.notifier()).updateOptions(options);
        }
      },
      holder);
  column->addWidget(options_);
  // Creates selectedPanel_, so it has to run before that panel is added to the column.
  setupSelectedPanel(holder);
  column->addWidget(selectedPanel_);
  column->addStretch(1);
  // The scroll area takes ownership of the holder, which was created without a parent.
  scroll->setWidget(holder);
  rightPanel_ = scroll;
}

void UnifiedRecognitionPage::setupSelectedPanel(QWidget* parent) {
  // The hint, preview, error box, result and spinner are stacked in one column. Which of them are
  // visible is decided in showSelected(), and the result is put in by showResult().
  selectedPanel_ = new QWidget(parent);
  selectedPanel_->setObjectName(QStringLiteral("ocr_selected_panel"));
  auto* column = new QVBoxLayout(selectedPanel_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  selectHint_ = new PluginCard(QStringLiteral("touch_app"), QString(), selectedPanel_);
  selectHint_->setObjectName(QStringLiteral("ocr_select_hint"));
  column->addWidget(selectHint_);

  preview_ = new PluginCard(QStringLiteral("image"), QString(), selectedPanel_);
  preview_->setObjectName(QStringLiteral("ocr_preview_card"));
  // The pending status is just a starting value; showSelected() sets the item's own status before
  // it shows a selected item.
  previewBadge_ = new StatusBadge(ImageItemStatus::pending, preview_);
  preview_->header()->addWidget(previewBadge_);
  previewImage_ = new OcrPreviewImage;
  previewImage_->setParent(preview_);
  preview_->body()->addWidget(previewImage_);
  previewSize_ = pluginHintLabel(QString(), preview_);
  preview_->body()->addWidget(previewSize_);
  previewPath_ = pluginHintLabel(QString(), preview_);
  // Lets the user select the path and copy it.
  previewPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  preview_->body()->addWidget(previewPath_);
  previewDuration_ = pluginHintLabel(QString(), preview_);
  preview_->body()->addWidget(previewDuration_);
  preview_->hide();
  column->addWidget(preview_);

  itemError_ = new RoundedBox(
      [](const QWidget* w) {
        const auto& v = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(v.errorBackground), toQColor(v.errorBorder)};
      },
      10, selectedPanel_);
  itemError_->setObjectName(QStringLiteral("ocr_item_error"));
  auto* row = new QHBoxLayout(itemError_);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->addWidget(core::widgets::pageIcon(
                     QStringLiteral("error"), 18,
                     [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, itemError_),
                 0, Qt::AlignTop);
  itemErrorText_ = recognitionLabel(QString(), 13, false, [](const QWidget* w) {
    return toQColor(ThemeContextX::statusVisual(w).errorText);
  });
  itemErrorText_->setParent(itemError_);
  itemErrorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(itemErrorText_, 1);
  itemError_->hide();
  column->addWidget(itemError_);

  // An empty layout that holds the result's place between the error box and the spinner.
  // showResult() fills it, so a result built later still lands in the right position.
  resultSlot_ = new QVBoxLayout;
  resultSlot_->setContentsMargins(Insets::none);
  column->addLayout(resultSlot_);
  itemSpinner_ = new PluginSpinner(28, selectedPanel_);
  itemSpinner_->hide();
  column->addWidget(itemSpinner_, 0, Qt::AlignHCenter);
}

// The cast holds because setupRightPanel() is the only place that sets rightPanel_, and it stores
// a scroll area there.
QScrollArea* UnifiedRecognitionPage::rightPanel() const { return static_cast<QScrollArea*>(rightPanel_); }

void UnifiedRecognitionPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  arrange();
}

void UnifiedRecognitionPage::arrange() {
  const bool side = core::layout::AppLayoutConstraints::canUseAdaptiveSidePanel(width(), 0.46, 360, 620, 420);
  // Runs on each resize, so an unchanged mode ends here. arranged_ is needed for the first call:
  // sideBySide_ starts as true, and a page that opens wide would otherwise return before its
  // stretches and divider size were set.
  if (arranged_ && side == sideBySide_) {
    return;
  }
  arranged_ = true;
  sideBySide_ = side;
  panels_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Side by side, the panels share the width 2 to 3: of 1001 pixels, 1 goes to the divider, about
  // 400 to the images and 600 to the right, as far as minimum sizes allow. Stacked, they share the
  // height 3 to 4.
  panels_->setStretch(0, side ? 2 : 3);
  panels_->setStretch(2, side ? 3 : 4);
  if (side) {
    // A fixed size sets both minimum and maximum, so the direction fixed by the other mode has to
    // be released. Without that, the divider would end up 1 x 1 after a change of mode.
    divider_->setFixedWidth(1);
    divider_->setMinimumHeight(0);
    divider_->setMaximumHeight(QWIDGETSIZE_MAX);
  } else {
    divider_->setFixedHeight(1);
    divider_->setMinimumWidth(0);
    divider_->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

QString UnifiedRecognitionPage::text(const char* key, const char* fallback, const core::i18n::I18nArgs& args) const {
  // Keys are plain ASCII, but the fallbacks hold Chinese text and have to be read as UTF-8;
  // fromLatin1() would garble them.
  return core::i18n::tr(table_, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

void UnifiedRecognitionPage::updateView() {
  // Comes first because every text() call below, and those in the three show methods, translate
  // through table_.
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(batchRecognitionProvider);
  options_->applyTexts(table_);
  options_->setOptions(state.uiOptions);
  dropZone_->setTexts(text("plugin_manager.image.drop_prompt", "拖入图片或文件夹，或点击选择图片"),
                      text("plugin_manager.image.drop_release", "松开即可添加"),
                      text("plugin_manager.image.drop_support_hint", "支持 JPG、PNG、BMP、TIFF、WebP、GIF"),
                      text("plugin_manager.image.folder", "选择文件夹"));
  showImageArea();
  showActionBar();
  showSelected();
}

void UnifiedRecognitionPage::showImageArea() {
  const auto state = read(batchRecognitionProvider);
  const bool empty = state.images.empty();
  noImagesTitle_->setText(text("plugin_manager.image.no_images", "还没有图片"));
  noImagesHint_->setText(text("plugin_manager.image.no_images_hint", "添加图片后即可开始识别"));
  grid_->setTexts(text("plugin_manager.image.image_list", "图片列表"),
                  text("plugin_manager.image.image_count", "{count} 张",
                       {{QStringLiteral("count"), static_cast<int>(state.images.size())}}),
                  text("plugin_manager.clear", "清空"));
  grid_->setItems(state.images, state.selectedIndex, state.isProcessing);
  noImages_->setVisible(empty);
  grid_->setVisible(!empty);
}

void UnifiedRecognitionPage::showActionBar() {
  const auto state = read(batchRecognitionProvider);
  const int count = static_cast<int>(state.images.size());
  progress_->setVisible(state.isProcessing);
  progressText_->setVisible(state.isProcessing);
  const auto& scheme = ThemeContextX::scheme(this);
  progress_->setValue(state.progress, toQColor(scheme.primary), withAlpha(toQColor(scheme.primary), 0.2));
  // Completed images over the current size of the list, for example "3 / 10". The bar's accessible
  // name repeats it, so the count is not only visual.
  progressText_->setText(QString::number(state.completedCount) + QStringLiteral(" / ") + QString::number(count));
  progress_->setAccessibleName(progressText_->text());
  {
    // setChecked() emits toggled when the value changes, and the handlers of these boxes write to
    // the batch state. The blockers keep a refresh from writing back what it has just read; they
    // end with this block, so clicks work again.
    const QSignalBlocker a(continueOnError_);
    const QSignalBlocker b(preserveOrder_);
    continueOnError_->setChecked(state.continueOnError);
    preserveOrder_->setChecked(state.preserveOrder);
  }
  continueOnError_->setText(text("plugin_manager.image.continue_on_error", "出错时继续"));
  preserveOrder_->setText(text("plugin_manager.image.preserve_order", "保持顺序"));
  continueOnError_->setEnabled(!state.isProcessing);
  preserveOrder_->setEnabled(!state.isProcessing);
  QString label;
  if (state.isProcessing) {
    label = text("plugin_manager.image.processing", "处理中");
  } else if (count == 1) {
    label = text("plugin_manager.image.recognize", "开始识别");
  } else {
    label = text("plugin_manager.image.batch_count", "批量识别（{count}）", {{QStringLiteral("count"), count}});
  }
  start_->setText(label);
  start_->setAccessibleName(label);
  start_->setEnabled(count > 0 && !state.isProcessing);
  startSpinner_->setVisible(state.isProcessing);
  // The button has three forms: hidden without a running batch, enabled while one runs, and
  // visible but disabled once a cancel was asked for, until processing ends. The run pointer is
  // tested here first, so cancelled() is not reached through a null one.
  const bool cancellable = state.isProcessing && state.run;
  const bool cancelling = cancellable && state.run->cancelled();
  const QString cancelLabel = cancelling ? text("plugin_manager.image.cancelling", "正在取消…")
                                         : text("plugin_manager.image.cancel_recognition", "取消识别");
  cancel_->setText(cancelLabel);
  cancel_->setAccessibleName(cancelLabel);
  cancel_->setEnabled(cancellable && !cancelling);
  cancel_->setVisible(cancellable);
}

void UnifiedRecognitionPage::showSelected() {
  const auto state = read(batchRecognitionProvider);
  const auto item = state.selected();
  selectHint_->setTitle(text("plugin_manager.image.select_image_for_detail", "选择一张图片查看详情"));
  selectHint_->setVisible(!item);
  preview_->setVisible(item != nullptr);
  // The message is part of the test because it is optional and is dereferenced below. An item in
  // error without a message shows no error box.
  const bool failed = item && item->status == ImageItemStatus::error && item->errorMessage;
  itemError_->setVisible(failed);
  itemSpinner_->setVisible(item && item->status == ImageItemStatus::processing);
  // Called before the return for an empty selection, so that clearing the selection also removes
  // the result of the last item.
  showResult(item);
  if (!item) {
    return;
  }
  // Refreshes often repeat the same values, so a label is written only when its text differs.
  const auto setText = [](QLabel* label, const QString& value) {
    if (label->text() != value) {
      core::widgets::setPlainText(label, value);
    }
  };
  if (preview_->titleLabel()->text() != item->name) {
    preview_->setTitle(item->name);
    preview_->titleLabel()->setToolTip(core::widgets::plainToolTip(item->name));
  }
  previewBadge_->setStatus(item->status);
  previewImage_->setItem(item);
  setText(previewSize_, text("plugin_manager.image.file_size_value", "大小：{size}",
                             {{QStringLiteral("size"), ImageUtils::formatFileSize(item->size)}}));
  setText(previewPath_,
          text("plugin_manager.image.path_value", "路径：{path}", {{QStringLiteral("path"), item->path}}));
  // Without a measured time the label is hidden; the text it still holds from an earlier item is
  // not seen.
  previewDuration_->setVisible(item->processingTimeMs.has_value());
  if (item->processingTimeMs) {
    setText(previewDuration_,
            text("plugin_manager.image.duration_value", "耗时：{duration}",
                 {{QStringLiteral("duration"), ImageUtils::formatProcessingTime(*item->processingTimeMs)}}));
  }
  if (failed) {
    setText(itemErrorText_, *item->errorMessage);
  }
}

void UnifiedRecognitionPage::showResult(const ImageItemPtr& item) {
  // A result's cards depend on what it holds, so another result (or language) builds them again,
  // keeping the right panel's scroll position and the focus.
  const bool shows = item && item->status == ImageItemStatus::completed && item->result;
  QString key;
  if (shows) {
    // An item with id "a1" and language number 0 gives "a1|0", or "a1|-" before a table is set.
    // When nothing is to be shown the key stays empty.
    key = item->id + QLatin1Char('|') +
          (table_ ? QString::number(static_cast<int>(table_->language())) : QStringLiteral("-"));
  }
  // Both the key and the widget's presence must match. Once a refresh finds the item no longer
  // completed, the key is emptied and the widget dropped, so a later result is built anew even
  // though its key is the same as before.
  if (key == resultKey_ && (result_ != nullptr) == shows) {
    return;
  }
  resultKey_ = key;
  // Created before the old cards go, so that it covers both their removal and the building of the
  // new ones.
  const core::widgets::KeptPlace kept(selectedPanel_);
  if (result_ != nullptr) {
    // deleteLater() deletes only once control is back in the event loop. Hiding the old result at
    // once keeps it from showing above the new one until then.
    result_->hide();
    result_->deleteLater();
    result_ = nullptr;
  }
  if (shows) {
    // Passed selectedPanel_ as parent and placed in the reserved slot. result_ is the only record
    // of it, and the next change goes through that pointer to remove it.
    result_ = new OcrResultDisplay(*item->result, table_, selectedPanel_);
    resultSlot_->addWidget(result_);
  }
}

}  // namespace features::plugin_manager
