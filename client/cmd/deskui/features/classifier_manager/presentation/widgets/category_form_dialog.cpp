/*
 * Builds the form for one category, shows it in a dialog and reports once whether it was saved.
 * What the user types or picks goes from the widgets to the form notifier found through the
 * widget's scope. Back from the state come only the error banner, the buttons and the model field,
 * in updateView. The label and text fields are not refilled from the state, so the widget lists
 * and the notifier's lists must grow and shrink together, index by index. The form state is
 * therefore filled before the content is built.
 */
#include "features/classifier_manager/presentation/widgets/category_form_dialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "core/async/clock.h"
#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/classifier_manager/presentation/providers/category_form_state.h"
#include "features/classifier_manager/presentation/widgets/classifier_ui.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::classifier_manager {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QColor formError(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }

// Looked up at each use instead of being kept. The result is null when no scope surrounds the
// widget, so callers test it before writing to the state.
CategoryFormNotifier* formNotifier(QWidget* w) {
  auto* scope = core::state::findScope(w);
  return scope != nullptr ? &scope->read(categoryFormProvider.notifier()) : nullptr;
}

QLabel* formHeading(const QString& text, QWidget* parent) {
  auto* label = pageLabel(text, TextRole::titleSmall, parent);
  QFont f = label->font();
  f.setWeight(QFont::DemiBold);
  label->setFont(f);
  return label;
}

}  // namespace

// Defaulted here and not in the header: KeyedRows is only declared there, and the unique_ptr
// members need its full type to delete it.
CategoryFormContent::~CategoryFormContent() = default;

// Builds the fixed parts first, then one edit per label and text, then the rows, and connects the
// signals last. What is set before the connections, such as the share switch, is not written back
// to the notifier.
CategoryFormContent::CategoryFormContent(std::optional<CategoryEntry> entry, QWidget* parent)
    : ConsumerWidget(parent), entry_(std::move(entry)) {
  setObjectName(QStringLiteral("classifier_form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  bannerBox_ = new PageCard(this, false, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).errorBackground); },
                                  [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).errorBorder); });
  auto* bannerRow = new QHBoxLayout(bannerBox_);
  bannerRow->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  bannerRow->addWidget(pageIcon(QStringLiteral("error_outline"), 18, formError, bannerBox_), 0, Qt::AlignTop);
  banner_ = pageLabel(QString(), TextRole::bodySmall, bannerBox_, nullptr, true);
  banner_->setObjectName(QStringLiteral("classifier_form_error"));
  pageTint(banner_, formError);
  bannerRow->addWidget(banner_, 1);
  bannerBox_->hide();
  column->addWidget(bannerBox_);

  column->addWidget(formHeading(ctext(this, "classifier.form.labels", "分类标签"), this));
  column->addWidget(pageLabel(ctext(this, "classifier.form.labelsHint", "标签编码由系统自动生成，可添加多个标签。"),
                                    TextRole::bodySmall, this, "secondary", true));
  // An empty layout placed above the add button, so rows that arrive later stay between the hint
  // and that button.
  labelRows_ = new QVBoxLayout;
  labelRows_->setSpacing(Spacing::md);
  column->addLayout(labelRows_);
  labelRowList_ = std::make_unique<core::widgets::KeyedRows>(labelRows_);
  auto* addLabel = pageButton(ctext(this, "classifier.form.addLabel", "添加标签"), "text", this, QStringLiteral("add"));
  addLabel->setObjectName(QStringLiteral("classifier_form_add_label"));
  column->addWidget(addLabel, 0, Qt::AlignLeft);

  // Stays empty until the first updateView, which puts the model field in and swaps it when the
  // provider list changes.
  modelSlot_ = new QVBoxLayout;
  column->addLayout(modelSlot_);

  column->addWidget(formHeading(ctext(this, "classifier.form.sampleTexts", "示例文本"), this));
  column->addWidget(pageLabel(ctext(this, "classifier.form.sampleTextsHint", "至少提供一条示例文本"), TextRole::bodySmall,
                                    this, "secondary"));
  textRows_ = new QVBoxLayout;
  textRows_->setSpacing(Spacing::md);
  column->addLayout(textRows_);
  textRowList_ = std::make_unique<core::widgets::KeyedRows>(textRows_);
  auto* addText = pageButton(ctext(this, "classifier.form.addText", "添加一条"), "text", this, QStringLiteral("add"));
  addText->setObjectName(QStringLiteral("classifier_form_add_text"));
  column->addWidget(addText, 0, Qt::AlignLeft);

  column->addWidget(core::widgets::pageDivider(this));
  share_ = new QCheckBox(ctext(this, "classifier.form.shareToNetwork", "共享到知识网络"), this);
  share_->setObjectName(QStringLiteral("classifier_form_share"));
  column->addWidget(share_);
  auto* shareHint = pageLabel(
      ctext(this, "classifier.form.shareHint", "开启后，此分类数据将上传到知识网络，经云上预审核和社区评审通过后，合并到全局分类索引中。"),
      TextRole::bodySmall, this, nullptr, true);
  pageTint(shareHint, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); });
  column->addWidget(shareHint);

  // Neither button joins the column. They are made without a parent because showCategoryFormDialog
  // hands them to openPageDialog as the dialog's actions.
  cancel_ = pageButton(ctext(this, "common.cancel", "取消"), "text", nullptr);
  cancel_->setObjectName(QStringLiteral("classifier_form_cancel"));
  core::widgets::setDialogActionRole(cancel_, core::widgets::DialogActionRole::cancel);
  confirm_ = pageButton(ctext(this, "common.confirm", "确定"), "filled", nullptr);
  confirm_->setObjectName(QStringLiteral("classifier_form_confirm"));

  // The controllers hold what is shown: one per label and per text of the entry (one empty each
  // for a new category).
  const int labelCount = entry_ ? std::max<qsizetype>(1, entry_->labels.size()) : 1;
  // An entry with three labels gives three fields, one with none still gives a single empty field.
  // The second test below keeps that extra field from reading past the end of the entry's labels.
  for (int i = 0; i < labelCount; ++i) {
    auto* edit = new QLineEdit;
    if (entry_ && i < entry_->labels.size()) {
      edit->setText(entry_->labels[i].name);
    }
    labelEdits_.append(edit);
  }
  const int textCount = entry_ ? std::max<qsizetype>(1, entry_->sampleTexts.size()) : 1;
  for (int i = 0; i < textCount; ++i) {
    // Created without a parent; the row made for it in rebuildTextRows becomes its parent. The
    // text is set before that row connects textChanged, so this filling does not reach the
    // notifier.
    auto* edit = new QPlainTextEdit;
    if (entry_ && i < entry_->sampleTexts.size()) {
      edit->setPlainText(entry_->sampleTexts[i]);
    }
    textEdits_.append(edit);
  }
  // Must follow the two loops above, since the rows are made from the edit lists.
  rebuildLabelRows();
  rebuildTextRows();
  share_->setChecked(entry_ && entry_->shared);

  // The widget list and the notifier each gain one label at the end, so an index means the same
  // label in both. The rows are rebuilt last, from the longer list.
  connect(addLabel, &QPushButton::clicked, this, [this] {
    labelEdits_.append(new QLineEdit);
    if (auto* n = formNotifier(this)) {
      n->addLabel();
    }
    rebuildLabelRows();
  });
  connect(addText, &QPushButton::clicked, this, [this] {
    textEdits_.append(new QPlainTextEdit);
    if (auto* n = formNotifier(this)) {
      n->addTextField();
    }
    rebuildTextRows();
  });
  connect(share_, &QCheckBox::toggled, this, [this](bool checked) {
    if (auto* n = formNotifier(this)) {
      n->setShared(checked);
    }
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { emit finished(false); });
  connect(confirm_, &QPushButton::clicked, this, &CategoryFormContent::confirm);
}

// Gives each field a key on first use and stores it on the field as a dynamic property. Labels and
// texts draw on one counter that only goes up, so a key is not reused after a removal: with two
// labels and one text the labels get "1" and "2", the text "3".
QString CategoryFormContent::keyOf(QObject* edit) {
  // A field's row is found by the field itself: a removed label takes only its own row away.
  if (!edit->property("classifierRowKey").isValid()) edit->setProperty("classifierRowKey", QString::number(++nextRowKey_));
  return edit->property("classifierRowKey").toString();
}

// Works in two passes. The first hands the keys to the row list, whose factory builds a card for a
// field that has none yet; the second renumbers the cards, because positions shift while cards
// stay. With three labels, removing the first leaves the cards of keys "2" and "3", which now read
// as numbers 1 and 2.
void CategoryFormContent::rebuildLabelRows() {
  QStringList keys;
  for (auto* edit : labelEdits_) keys.append(keyOf(edit));
  labelRowList_->setKeys(keys, [this](qsizetype index) -> QWidget* {
    auto* edit = labelEdits_[index];
    auto* card = new PageCard(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::mdPlus);
    column->setSpacing(Spacing::sm);
    auto* header = new QHBoxLayout;
    auto* title = pageLabel(QString(), TextRole::labelMedium, card, "secondary");
    title->setObjectName(QStringLiteral("classifier_form_label_title"));
    header->addWidget(title);
    header->addStretch(1);
    auto* remove = pageIconButton(QStringLiteral("remove_circle_outline"), ctext(this, "classifier.form.removeLabel", "移除标签"),
                                  card, formError);
    // Captures the field and not its index, which goes stale once an earlier label is removed. The
    // position is looked up at the click, and a field already out of the list is ignored.
    connect(remove, &QToolButton::clicked, this, [this, edit] {
      const int at = static_cast<int>(labelEdits_.indexOf(edit));
      if (at < 0) return;
      // The notifier is told while the field is still in the list, so the position found above
      // fits both lists.
      if (auto* n = formNotifier(this)) {
        n->removeLabel(at);
      }
      labelEdits_.removeAt(at);  // its card takes it along
      rebuildLabelRows();
    });
    header->addWidget(remove);
    column->addLayout(header);
    // The card becomes the field's owner, which is why removing the card also destroys the field.
    edit->setParent(card);
    edit->setAccessibleName(ctext(this, "classifier.form.name", "名称"));
    edit->setPlaceholderText(ctext(this, "classifier.form.nameHint", "人工智能"));
    // textEdited fires for typing but not for setText, so only the user's input reaches the
    // notifier. The index is looked up at each edit because it may have changed since the card was
    // built.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
      if (auto* n = formNotifier(this)) {
        n->updateLabelName(static_cast<int>(labelEdits_.indexOf(edit)), text);
      }
    });
    column->addWidget(edit);
    return card;
  });
  for (int i = 0; i < labelEdits_.size(); ++i) {
    QWidget* card = labelRowList_->at(i);
    if (card == nullptr) continue;
    labelEdits_[i]->setObjectName(QStringLiteral("classifier_form_label_") + QString::number(i));
    // The title is found by its fixed object name, which therefore must not be numbered like the
    // other names here.
    core::widgets::setPlainText(card->findChild<QLabel*>(QStringLiteral("classifier_form_label_title")),
                                ctext(this, "classifier.form.labelCode", "标签") + u' ' + QString::number(i + 1));
    // Finds the button by type alone, which works because the card holds a single tool button. A
    // second one in the card would need a lookup by name.
    auto* remove = card->findChild<QToolButton*>();
    remove->setObjectName(QStringLiteral("classifier_form_remove_label_") + QString::number(i));
    // The last label cannot be removed: its button is hidden while only one field is left, and
    // comes back on the others' cards when a second is added.
    remove->setVisible(labelEdits_.size() > 1);
  }
}

// Same two passes as for the labels: new fields get a row, then every row is numbered again by its
// present position.
void CategoryFormContent::rebuildTextRows() {
  QStringList keys;
  for (auto* edit : textEdits_) keys.append(keyOf(edit));
  textRowList_->setKeys(keys, [this](qsizetype index) -> QWidget* {
    auto* edit = textEdits_[index];
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::sm);
    edit->setParent(row);
    // Tab moves on to the next control instead of entering a tab character into the text.
    edit->setTabChangesFocus(true);
    // Room for three lines plus 18 pixels: a line spacing of 16 gives 16 * 3 + 18 = 66. Longer
    // texts scroll inside the field.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 18);
    // Unlike textEdited on the label fields, textChanged also fires when code sets the text, so a
    // later setPlainText on a field would be written to the notifier as well.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
      if (auto* n = formNotifier(this)) {
        n->updateTextField(static_cast<int>(textEdits_.indexOf(edit)), edit->toPlainText());
      }
    });
    layout->addWidget(edit, 1);
    auto* remove = pageIconButton(QStringLiteral("remove_circle_outline"), ctext(this, "classifier.form.removeText", "移除"), row,
                                  formError);
    connect(remove, &QToolButton::clicked, this, [this, edit] {
      const int at = static_cast<int>(textEdits_.indexOf(edit));
      if (at < 0) return;
      if (auto* n = formNotifier(this)) {
        n->removeTextField(at);
      }
      textEdits_.removeAt(at);  // its row takes it along
      rebuildTextRows();
    });
    layout->addWidget(remove, 0, Qt::AlignTop);
    return row;
  });
  for (int i = 0; i < textEdits_.size(); ++i) {
    QWidget* row = textRowList_->at(i);
    if (row == nullptr) continue;
    auto* edit = textEdits_[i];
    edit->setObjectName(QStringLiteral("classifier_form_text_") + QString::number(i));
    // The hint carries the number counted from 1 and doubles as the accessible name, so both must
    // be set again whenever positions shift.
    const QString hint = ctext(this, "classifier.form.sampleTextHint", "输入示例文本 {index}", {{QStringLiteral("index"), i + 1}});
    edit->setPlaceholderText(hint);
    edit->setAccessibleName(hint);
    auto* remove = row->findChild<QToolButton*>();
    remove->setObjectName(QStringLiteral("classifier_form_remove_text_") + QString::number(i));
    remove->setVisible(textEdits_.size() > 1);
  }
}

// Brings the banner, the buttons and the model field in line with the form state and the list of
// embedding providers. The label and text fields are left alone, so a new state does not disturb
// what is being typed.
void CategoryFormContent::updateView() {
  const auto form = watch(categoryFormProvider);
  const auto providers = watch(agent::embeddingProviderListProvider);
  // The banner's text is replaced only when there is a new message; when the error goes away the
  // box is just hidden.
  if (form.errorMessage) {
    core::widgets::setPlainText(banner_, *form.errorMessage);
  }
  bannerBox_->setVisible(form.errorMessage.has_value());
  // While a submission runs, both buttons are disabled, so neither a second submission nor a
  // cancel can be started from them.
  confirm_->setEnabled(!form.isSubmitting);
  confirm_->setText(form.isSubmitting ? ctext(this, "classifier.form.submitting", "提交中…") : ctext(this, "common.confirm", "确定"));
  cancel_->setEnabled(!form.isSubmitting);

  // The model field by the state of the provider list.
  const int kind = providers.hasError() ? 1 : !providers.hasValue() ? 2 : 0;
  // Stays empty while the list is loading or failed, because requireValue is asked only of a list
  // that has a value.
  QList<agent::ProviderDetail> accepted;
  if (kind == 0) {
    accepted = classifierEmbeddingProviders(providers.requireValue());
  }
  QStringList ids;
  for (const auto& p : accepted) {
    ids.append(p.providerId);
  }
  // The model field is rebuilt only when the list's state or the accepted ids, order included,
  // differ from what is shown. Otherwise each state change, even a typed letter, would replace the
  // combo box. modelKind_ starts at -1, which matches no state, so the first pass builds it.
  if (kind != modelKind_ || ids != shownProviderIds_) {
    // Which controls the model field holds changes with the list's state: the focus and the
    // dialog's scroll come back.
    const core::widgets::KeptPlace keep(this);
    modelKind_ = kind;
    shownProviderIds_ = ids;
    if (modelWidget_ != nullptr) {
      // deleteLater waits for the event loop, so the old field is hidden at once to keep it from
      // showing next to the new one.
      modelWidget_->hide();
      modelWidget_->deleteLater();
    }
    // The old box goes away with its parent widget. The pointer must be null unless the branch
    // below makes a new box, since the code after this block tests it.
    modelBox_ = nullptr;
    modelWidget_ = new QWidget(this);
    auto* column = new QVBoxLayout(modelWidget_);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xs);
    column->addWidget(formHeading(ctext(this, "classifier.form.embeddingModel", "文本向量化模型"), modelWidget_));
    if (kind == 2) {
      column->addWidget(pageLabel(ctext(this, "classifier.form.embeddingModelLoading", "正在加载模型列表"),
                                        TextRole::bodySmall, modelWidget_, "secondary"));
    } else if (kind == 1) {
      auto* error = pageLabel(ctext(this, "classifier.form.embeddingModelError", "模型列表加载失败"), TextRole::bodySmall,
                                    modelWidget_);
      pageTint(error, formError);
      column->addWidget(error);
      column->addWidget(pageLabel(core::services::publicErrorMessage(providers.error()->exception), TextRole::bodySmall,
                                        modelWidget_, "secondary", true));
    } else if (accepted.isEmpty()) {
      auto* error = pageLabel(ctext(this, "classifier.form.embeddingModelEmpty", "请先配置本地 E5 或分类器支持的 Ollama 模型"),
                                    TextRole::bodySmall, modelWidget_, nullptr, true);
      pageTint(error, formError);
      column->addWidget(error);
      column->addWidget(pageLabel(ctext(this, "classifier.form.embeddingModelHint", "当前仅支持本地 E5 与 Ollama 白名单 embedding 模型。"),
                                        TextRole::bodySmall, modelWidget_, "secondary", true));
    } else {
      modelBox_ = new QComboBox(modelWidget_);
      modelBox_->setObjectName(QStringLiteral("classifier_form_embedding_model"));
      core::widgets::setComboBoxTitle(modelBox_, ctext(this, "classifier.form.embeddingModel", "文本向量化模型"));
      for (const auto& provider : accepted) {
        // The provider id is stored as the item's data; the selection is found again by it further
        // down.
        modelBox_->addItem(classifierProviderLabel(provider), provider.providerId);
      }
      // activated fires only for a choice by the user, not for setCurrentIndex. The accepted list
      // is captured by value, so an index always refers to the items this box was filled with.
      connect(modelBox_, &QComboBox::activated, this, [this, accepted](int index) {
        if (index < 0 || index >= accepted.size()) {
          return;
        }
        if (auto* n = formNotifier(this)) {
          n->setEmbeddingModel(embeddingRefFromProvider(accepted[index]));
        }
      });
      column->addWidget(modelBox_);
      column->addWidget(pageLabel(ctext(this, "classifier.form.embeddingModelHint", "当前仅支持本地 E5 与 Ollama 白名单 embedding 模型。"),
                                        TextRole::bodySmall, modelWidget_, "secondary", true));
    }
    modelSlot_->addWidget(modelWidget_);
  }
  if (modelBox_ != nullptr) {
    // Keeps the box silent while the form's choice is copied into it, so that mirroring the state
    // does not look like a change made in the box.
    const QSignalBlocker block(modelBox_);
    // A model that no accepted provider offers shows no selection; the form keeps it.
    modelBox_->setCurrentIndex(form.embeddingModel ? modelBox_->findData(form.embeddingModel->providerId) : -1);
    modelBox_->setEnabled(!form.isSubmitting);
  }
  const bool hasModel = form.embeddingModel && form.embeddingModel->isValid();
  // With no valid model chosen, the first accepted provider becomes the default. The flag allows
  // one pending default at a time, however often the view updates before the timer fires.
  if (!hasModel && !accepted.isEmpty() && !defaultScheduled_) {
    defaultScheduled_ = true;
    QPointer<CategoryFormContent> self(this);
    const auto first = accepted.first();
    // The zero delay moves the change out of updateView, which watches the very state that
    // setEmbeddingModel writes.
    core::async::singleShot(core::async::Duration(0), this, [self, first] {
      if (!self) {
        return;
      }
      // Cleared before anything else, so a default can be scheduled again if the form later lacks
      // a valid model.
      self->defaultScheduled_ = false;
      auto* n = formNotifier(self);
      if (n == nullptr) {
        return;
      }
      // The state is read afresh because a model may have been chosen between scheduling and now;
      // a valid choice is not overwritten.
      const auto now = self->read(categoryFormProvider);
      if (!now.embeddingModel || !now.embeddingModel->isValid()) {
        n->setEmbeddingModel(embeddingRefFromProvider(first));
      }
    });
  }
}

// Starts the submission of the notifier's current state. Nothing is collected from the widgets
// here, because each edit has already been passed on.
void CategoryFormContent::confirm() {
  auto* n = formNotifier(this);
  if (n == nullptr) {
    return;
  }
  // The dialog frame holds itself open until the answer; what follows runs only while it lives.
  QPointer<CategoryFormContent> self(this);
  (void)core::widgets::runDialogSave<bool>(
      this,
      core::async::bindFrame(
          [](CategoryFormNotifier* n, std::optional<CategoryEntry> original) -> QCoro::Task<bool> {
            // The notifier and the entry come in as parameters, not captures: a coroutine copies
            // its parameters into its own frame, while captures live only as long as the lambda.
            // For a new category the entry is empty.
            co_return co_await n->submit(std::move(original));
          },
          n, entry_),
      [self](bool saved) {
        // Only a successful save ends the form. After false the dialog stays open with its fields
        // as typed.
        if (saved) emit self->finished(true);
      },
      {});
}

// Prepares the form state in a scope of its own, then builds the content on it, then opens the
// dialog. Without a scope around the context nothing opens and done is not called.
void showCategoryFormDialog(QWidget* context, std::optional<CategoryEntry> entry, std::function<void(bool)> done) {
  auto* parentScope = core::state::findScope(context);
  if (parentScope == nullptr) return;
  const QString title = entry ? ctext(context, "classifier.form.editTitle", "编辑分类") : ctext(context, "classifier.form.addTitle", "添加分类");
  // Each dialog edits a form state of its own: a save still running in one closed by Esc can
  // neither reset nor blame the next one, nor lend it its fields. Made inside the opener's scope so
  // that its texts come from the table; the dialog takes it over.
  auto* scope = new core::state::ProviderScope(
      *parentScope, {categoryFormProvider.overrideWith([] { return std::make_unique<CategoryFormNotifier>(); })}, context);
  // Read from the new scope's container, so this is the dialog's own notifier and not the
  // opener's.
  auto& form = scope->container().read(categoryFormProvider.notifier());
  if (entry) {
    form.loadForEdit(*entry);
    // The dialog shows one empty field where the entry has none: the state holds it too, so
    // that what is typed there is what 确定 sends.
    if (entry->labels.isEmpty()) form.addLabel();
    if (entry->sampleTexts.isEmpty()) form.addTextField();
  } else {
    form.reset();
  }
  // The content is created as a child of the new scope, so its lookups find this dialog's
  // notifier. The entry may be moved only here, after the title and the form state have used it.
  auto* content = new CategoryFormContent(std::move(entry), scope);
  scope->setContent(content);
  auto* dialog = openPageDialog(context, title, scope, {content->cancelButton(), content->confirmButton()},
                                      QStringLiteral("classifier_form_dialog"), false, true);
  // Shared by the two handlers below, so that done runs at most once. The flag is set before done
  // is called, which also covers a callback that closes the dialog itself.
  auto reported = std::make_shared<bool>(false);
  QObject::connect(content, &CategoryFormContent::finished, dialog, [dialog, done, reported](bool saved) {
    if (!*reported) {
      *reported = true;
      if (done) {
        done(saved);
      }
    }
    // Closing emits QDialog::finished, which runs the handler below. After a save the order is
    // done(true), dialog->done(1), then that handler, which finds the flag set and does nothing.
    dialog->done(saved ? 1 : 0);
  });
  // Covers a close that did not come from the content's buttons, such as Esc: it is reported as
  // not saved.
  QObject::connect(dialog, &QDialog::finished, dialog, [done, reported](int) {
    if (!*reported) {
      *reported = true;
      if (done) {
        done(false);
      }
    }
  });
}

}  // namespace features::classifier_manager
