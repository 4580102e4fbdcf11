/*
 * Builds a panel whose controls write straight into an options record shared with the caller. The
 * constructor creates the widgets without most of their texts, and `updateView` then fills in
 * texts, checked segments and visibility from the record. A click on a mode or output segment
 * changes the record first and then schedules an update, so the record, not the widgets, holds the
 * truth. In VLM mode `updateView` also watches the provider list and may itself correct the chosen
 * provider id.
 */
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_options.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_ocr_tool.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// The widgets in `vlmBox_` together show one of four states of the provider list: loading, failed,
// empty, or ready with a model to choose.
class PdfOcrOptionsPanel final : public core::state::ConsumerWidget {
 public:
  PdfOcrOptionsPanel(QWidget* parent, std::shared_ptr<PDFOCRToolConfig> config)
      : ConsumerWidget(parent), config_(std::move(config)) {
    setObjectName(QStringLiteral("pdf_ocr_options"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    modeTitle_ = heading();
    column->addWidget(modeTitle_);
    column->addSpacing(8);
    // The order of the pairs fixes the button ids, 0 for the plugin and 1 for VLM. The click
    // handler and `updateView` both rely on those numbers.
    modeGroup_ = segments(column, {{QStringLiteral("pdf_ocr_mode_plugin"), QStringLiteral("extension")},
                                   {QStringLiteral("pdf_ocr_mode_vlm"), QStringLiteral("auto_awesome")}});
    // `idClicked` comes from clicks and not from `setChecked`, so `updateView` can set the checked
    // segment without starting another update.
    connect(modeGroup_, &QButtonGroup::idClicked, this, [this](int id) {
      config_->mode = id == 1 ? PDFOCRReader::vlm : PDFOCRReader::plugin;
      scheduleUpdate();
    });
    column->addSpacing(12);
    outputTitle_ = heading();
    column->addWidget(outputTitle_);
    column->addSpacing(8);
    outputGroup_ = segments(column, {{QStringLiteral("pdf_ocr_output_single"), QStringLiteral("description")},
                                     {QStringLiteral("pdf_ocr_output_pages"), QStringLiteral("folder")}});
    connect(outputGroup_, &QButtonGroup::idClicked, this, [this](int id) {
      config_->outputMode = id == 1 ? PDFOCROutputMode::pages : PDFOCROutputMode::singleFile;
      scheduleUpdate();
    });
    // One container for everything that belongs to VLM mode, so a single `setVisible` shows or
    // hides it all.
    vlmBox_ = new QWidget(this);
    auto* vlm = new QVBoxLayout(vlmBox_);
    vlm->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
    vlm->setSpacing(Spacing::sm);
    loading_ = new QProgressBar(vlmBox_);
    // Equal limits of zero turn the bar into a busy indicator, as no share of the loading is
    // known.
    loading_->setRange(0, 0);
    loading_->setTextVisible(false);
    loading_->setFixedHeight(4);
    vlmNote_ = dtPlainLabel(vlmBox_, core::theme::TextRole::bodySmall);
    vlmLabel_ = dtLabel(vlmBox_, core::theme::TextRole::labelMedium, "secondary");
    models_ = new QComboBox(vlmBox_);
    models_->setObjectName(QStringLiteral("pdf_ocr_vlm_model"));
    models_->setMinimumHeight(40);
    // `activated` is sent only when the user picks an entry. Refilling the list in `updateView`
    // also moves the current index, and a handler on that change would overwrite the kept id. No
    // update is scheduled, because the box already shows the choice.
    connect(models_, &QComboBox::activated, this, [this](int index) {
      config_->vlmProviderId = models_->itemData(index).toString();
    });
    vlm->addWidget(loading_);
    vlm->addWidget(vlmNote_);
    vlm->addWidget(vlmLabel_);
    vlm->addWidget(models_);
    column->addWidget(vlmBox_);
  }

 protected:
  // Derives the whole view from the record and the provider list on each run, so it may run any
  // number of times and in any state.
  void updateView() override {
    // The keys are plain Latin-1, while the fallback texts hold Chinese characters and must be
    // read as UTF-8.
    const auto t = [this](const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
      return core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
    };
    modeTitle_->setText(t("document_tools.full.ocr_mode", "OCR 模式"));
    outputTitle_->setText(t("document_tools.full.output_mode", "输出模式"));
    setSegment(modeGroup_, 0, t("document_tools.full.ocr_plugin", "OCR 插件"));
    setSegment(modeGroup_, 1, QStringLiteral("VLM"));
    setSegment(outputGroup_, 0, t("document_tools.full.single_file", "单文件"));
    setSegment(outputGroup_, 1, t("document_tools.full.by_page", "按页"));
    const bool vlmMode = config_->mode == PDFOCRReader::vlm;
    // The group is exclusive, so checking one segment releases the other.
    modeGroup_->button(vlmMode ? 1 : 0)->setChecked(true);
    outputGroup_->button(config_->outputMode == PDFOCROutputMode::pages ? 1 : 0)->setChecked(true);
    vlmBox_->setVisible(vlmMode);
    // The chosen id stays in the record, so a switch to the plugin and back finds the same model,
    // provided it is still listed.
    if (!vlmMode) return;  // the provider list is read only when it is needed
    const auto list = watch(features::agent::vlmProviderListProvider);
    const QColor error = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).error);
    vlmNote_->setStyleSheet(QStringLiteral("color: %1;").arg(error.name()));
    // The bar shows only while there is no list at all; a reload over an existing list leaves that
    // list in view.
    loading_->setVisible(list.isLoading() && !list.hasValue());
    // All three are hidden first, so each way out below needs to show only what belongs to its
    // state.
    vlmNote_->hide();
    vlmLabel_->hide();
    models_->hide();
    // A failure counts only without a list to show. If a reload fails, the earlier list remains
    // usable.
    if (list.hasError() && !list.hasValue()) {
      core::widgets::setPlainText(vlmNote_, t("document_tools.full.load_vlm_failed", "加载 VLM 模型失败: {error}",
                                              {{QStringLiteral("error"),
                                                core::services::publicErrorMessage(list.error()->exception)}}));
      vlmNote_->show();
      return;
    }
    // Neither a list nor an error is present, so at most the busy bar stays visible.
    if (!list.hasValue()) return;
    const auto& providers = *list.valuePtr();
    if (providers.isEmpty()) {
      // Drops an id kept from an earlier list, so that a run cannot be started with a provider
      // that is gone.
      config_->vlmProviderId.clear();
      core::widgets::setPlainText(vlmNote_, t("document_tools.full.no_vlm_model", "未配置 VLM 模型"));
      vlmNote_->show();
      return;
    }
    const bool known = std::any_of(providers.begin(), providers.end(),
                                   [this](const auto& p) { return p.providerId == config_->vlmProviderId; });
    // With "b" kept and a list that now holds "a" and "c", the choice becomes "a". A fresh record
    // with an empty id normally gets its first choice here as well. The list is not empty at this
    // point, so `first()` is valid.
    if (!known) config_->vlmProviderId = providers.first().providerId;
    vlmLabel_->setText(t("document_tools.full.vlm_model", "VLM 模型"));
    core::widgets::setComboBoxTitle(models_, vlmLabel_->text());
    models_->clear();
    for (const auto& p : providers) {
      // The alias goes before the name. With no alias, name "N" and model "M" give "N · M";
      // without a model the separator is left out too.
      QString text = p.alias.isEmpty() ? p.name : p.alias;
      if (!p.modelName.isEmpty()) text += QStringLiteral(" · ") + p.modelName;
      models_->addItem(text, p.providerId);
    }
    // Clearing the box lost its selection, so it is restored by id. The id is in the list by now,
    // because an unknown one was replaced above.
    models_->setCurrentIndex(models_->findData(config_->vlmProviderId));
    vlmLabel_->show();
    models_->show();
  }

 private:
  QLabel* heading() {
    auto* label = dtLabel(this, core::theme::TextRole::titleSmall);
    label->setStyleSheet(QStringLiteral("font-weight: 600;"));
    return label;
  }
  // Adds a row of equally wide, mutually exclusive buttons to the column and numbers them from 0
  // in the order of `items`. The group and the buttons are children of the panel, which deletes
  // them.
  QButtonGroup* segments(QVBoxLayout* column, const QList<QPair<QString, QString>>& items) {
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    auto* row = new QHBoxLayout();
    row->setSpacing(Spacing::none);
    int id = 0;
    for (const auto& [name, icon] : items) {
      auto* segment = new QPushButton(this);
      segment->setObjectName(name);
      segment->setCheckable(true);
      segment->setMinimumHeight(40);
      core::theme::setVariant(segment, "variant", "chip");
      // A checkable push button would not tell assistive tools that it is one choice out of
      // several.
      core::widgets::setAccessibleRole(segment, QAccessible::RadioButton);
      setThemedIcon(segment, icon, IconTone::primary, 18);
      group->addButton(segment, id++);
      row->addWidget(segment, 1);
    }
    column->addLayout(row);
    return group;
  }
  // `id` must be one that `segments` handed out, since `button()` returns null for any other and
  // the result is used unchecked.
  static void setSegment(QButtonGroup* group, int id, const QString& text) {
    auto* b = group->button(id);
    b->setText(text);
    b->setAccessibleName(text);
  }

  // Shared with the caller, who sees each change at once without being notified.
  std::shared_ptr<PDFOCRToolConfig> config_;
  QLabel* modeTitle_ = nullptr;
  QLabel* outputTitle_ = nullptr;
  QButtonGroup* modeGroup_ = nullptr;
  QButtonGroup* outputGroup_ = nullptr;
  QWidget* vlmBox_ = nullptr;
  QProgressBar* loading_ = nullptr;
  QLabel* vlmNote_ = nullptr;
  QLabel* vlmLabel_ = nullptr;
  QComboBox* models_ = nullptr;
};

}  // namespace

// The panel belongs to `parent`. The update is scheduled here because the constructor leaves the
// headings and segments without text.
QWidget* buildPdfOcrOptions(QWidget* parent, std::shared_ptr<PDFOCRToolConfig> config) {
  auto* panel = new PdfOcrOptionsPanel(parent, std::move(config));
  panel->scheduleUpdate();
  return panel;
}

}  // namespace features::document_tools
