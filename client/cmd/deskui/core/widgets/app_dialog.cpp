#include "core/widgets/app_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/design_text.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_action_button.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/outside_text.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QCoro/QCoroSignal>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

using core::theme::TextRole;

ElidedText* titleText(const QString& title) {
  auto* t = new ElidedText(title);
  t->setObjectName(QStringLiteral("app_dialog_title"));
  t->setMaxLines(2);
  core::theme::onThemeChange(t, [t] {
    const auto& theme = core::theme::ThemeContextX::theme(t);
    t->setFont(core::theme::fontFor(theme, theme.controls.dialog.title, core::theme::ThemeContextX::textScale(t)));
  });
  t->setColorOf([](const QWidget* w) {
    return core::theme::toQColor(core::theme::ThemeContextX::theme(w).controls.dialog.titleColor);
  });
  return t;
}

// The message scrolls inside a box of at most maxHeight, with room at the end for the bar. A
// message too long to lay out at once (outside text: a failure's detail, a log) shows in a view
// that lays out only what shows.
QWidget* messageArea(QWidget* context, const QString& message, int preferred) {
  const int maxHeight = responsiveDialogMaxHeight(context, 260, preferred);
  if (textStart(message).cut) {
    auto* view = new OutsideTextView();
    view->setObjectName(QStringLiteral("app_dialog_message"));
    view->setFrameShape(QFrame::NoFrame);
    core::theme::setTextRole(view, TextRole::bodyMedium);
    view->setAccessibleName(textStart(message, 200, 1).text);
    view->setText(message);
    view->setFixedHeight(maxHeight);
    return view;
  }
  auto* text = new ElidedText(message);
  text->setObjectName(QStringLiteral("app_dialog_message"));
  text->setTextRole(TextRole::bodyMedium);
  text->setLineHeight(1.3);
  text->setColorOf([](const QWidget* w) {
    return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).onSurfaceVariant);
  });
  auto* holder = new QWidget();
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(Spacing::none, Spacing::none, Spacing::xs, Spacing::none);
  layout->addWidget(text);
  auto* scroll = new QScrollArea();
  scroll->setObjectName(QStringLiteral("app_dialog_message_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(holder);
  scroll->setMaximumHeight(maxHeight);
  // Short messages take only their height; long ones stop at the maximum and scroll.
  scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  return scroll;
}

// Buttons of the plain dialogs keep one line and elide; the named-danger dialog's show
// their whole label, wrapping when the dialog is too narrow for it.
QPushButton* button(const QString& label, const char* variant, const QString& key,
                    DialogActionButton::TextFit fit = DialogActionButton::TextFit::elide) {
  auto* b = new DialogActionButton(label, fit);
  b->setProperty("variant", QString::fromLatin1(variant));
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  if (!key.isEmpty()) {
    core::debug::applyDebugKey(b, key);
  }
  return b;
}

// An empty label is the common one of the context's language.
QString labelOr(const QWidget* context, const QString& label, const char* key, const char* fallback) {
  return label.isEmpty() ? designText(context, key, QString::fromUtf8(fallback)) : label;
}
template <class Options>
QString cancelLabelOf(const QWidget* context, const Options& options) {
  return labelOr(context, options.cancelLabel, "common.cancel", "取消");
}
template <class Options>
QString deleteLabelOf(const QWidget* context, const Options& options) {
  return labelOr(context, options.confirmLabel, "common.delete", "删除");
}

ResponsiveDialog* open(QWidget* context, ResponsiveDialog::Options options, AppDialog::Done done) {
  options.cornerRadius = 16;
  auto* dialog = new ResponsiveDialog(context, std::move(options));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (done) {
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done = std::move(done)](int code) { done(AppDialog::resultOf(code)); });
  }
  dialog->open();
  return dialog;
}

// Keeps the message box as tall as its text once the dialog has its width.
void fitMessage(ResponsiveDialog* dialog, QWidget* area, int preferred) {
  auto* scroll = qobject_cast<QScrollArea*>(area);
  auto* text = scroll ? scroll->widget()->findChild<ElidedText*>() : nullptr;
  if (text == nullptr) return;  // a long message's view keeps its height
  const int width = std::max(1, dialog->contentWidth() - 4);
  const int maxHeight = responsiveDialogMaxHeight(dialog->parentWidget() ? dialog->parentWidget() : dialog, 260, preferred);
  scroll->setMaximumHeight(maxHeight);
  scroll->setMinimumHeight(std::min(maxHeight, text->heightForWidth(width)));
}

}  // namespace

std::optional<bool> AppDialog::resultOf(int code) {
  if (code == kConfirmed) {
    return true;
  }
  if (code == kCancelled) {
    return false;
  }
  return std::nullopt;
}

ResponsiveDialog* AppDialog::info(QWidget* context, const QString& title, const QString& message,
                                  const QString& closeLabel, std::function<void()> done) {
  auto* close = button(labelOr(context, closeLabel, "common.ok", "确定"), "filled", {});
  close->setObjectName(QStringLiteral("app_dialog_close"));
  auto* scroll = messageArea(context, message, 320);
  ResponsiveDialog::Options o;
  o.title = titleText(title);
  o.content = scroll;
  o.actions = {close};
  o.barrierDismissible = true;
  auto* dialog = open(context, std::move(o), done ? Done([done](std::optional<bool>) { done(); }) : Done());
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(kConfirmed); });
  fitMessage(dialog, scroll, 320);
  return dialog;
}

ResponsiveDialog* openFullText(QWidget* context, const QString& title, const QString& text) {
  auto* view = new OutsideTextView();
  view->setObjectName(QStringLiteral("app_dialog_full_text"));
  view->setFrameShape(QFrame::NoFrame);
  core::theme::setTextRole(view, TextRole::bodyMedium);
  view->setAccessibleName(title);
  view->setText(text);
  view->setFixedHeight(responsiveDialogMaxHeight(context, 260, 480));
  auto* copy = button(labelOr(context, {}, "common.copy", "复制"), "text", {});
  copy->setObjectName(QStringLiteral("app_dialog_copy"));
  auto* close = button(labelOr(context, {}, "common.close", "关闭"), "filled", {});
  close->setObjectName(QStringLiteral("app_dialog_close"));
  ResponsiveDialog::Options o;
  o.title = titleText(title);
  o.content = view;
  o.actions = {copy, close};
  o.barrierDismissible = true;
  auto* dialog = open(context, std::move(o), {});
  // All of it, whether or not the view holds all of it yet.
  QObject::connect(copy, &QPushButton::clicked, view, [view] { QGuiApplication::clipboard()->setText(view->text()); });
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::kConfirmed); });
  return dialog;
}

namespace {

// A message with cancel and confirm buttons: cancel reports false, confirm true.
ResponsiveDialog* openConfirmation(QWidget* context, const QString& title, const QString& message,
                                   QPushButton* cancel, QPushButton* ok, AppDialog::Done done) {
  auto* scroll = messageArea(context, message, 320);
  ResponsiveDialog::Options o;
  o.title = titleText(title);
  o.content = scroll;
  o.actions = {cancel, ok};
  auto* dialog = open(context, std::move(o), std::move(done));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::kCancelled); });
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->done(AppDialog::kConfirmed); });
  fitMessage(dialog, scroll, 320);
  return dialog;
}

}  // namespace

ResponsiveDialog* AppDialog::confirm(QWidget* context, const QString& title, const QString& message,
                                     const QString& confirmLabel, const ConfirmOptions& options, Done done) {
  auto* cancel = button(cancelLabelOf(context, options), "text", options.cancelKey);
  auto* ok = button(confirmLabel, "filled", options.confirmKey);
  // A confirmation lets something go ahead: it defaults to Cancel.
  setDialogActionRole(cancel, DialogActionRole::cancel);
  setDialogActionRole(ok, DialogActionRole::approve);
  return openConfirmation(context, title, message, cancel, ok, std::move(done));
}

ResponsiveDialog* AppDialog::confirmDanger(QWidget* context, const QString& title, const QString& message,
                                           const DangerOptions& options, Done done) {
  auto* cancel = button(cancelLabelOf(context, options), "text", {});
  auto* ok = button(deleteLabelOf(context, options), "danger", options.confirmKey);
  setDialogActionRole(cancel, DialogActionRole::cancel);
  setDialogActionRole(ok, DialogActionRole::destructive);
  return openConfirmation(context, title, message, cancel, ok, std::move(done));
}

ResponsiveDialog* AppDialog::confirmNamedDanger(QWidget* context, const QString& title, const QString& message,
                                                const QString& name, const QString& fieldLabel,
                                                const QString& fieldKey, const NamedDangerOptions& options,
                                                Done done) {
  auto* cancel =
      button(cancelLabelOf(context, options), "text", options.cancelKey, DialogActionButton::TextFit::wrap);
  auto* ok = button(deleteLabelOf(context, options), "danger", options.confirmKey, DialogActionButton::TextFit::wrap);
  ok->setEnabled(false);
  setDialogActionRole(cancel, DialogActionRole::cancel);
  setDialogActionRole(ok, DialogActionRole::destructive);

  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* scroll = messageArea(context, message, 320);
  column->addWidget(scroll);
  column->addSpacing(12);
  auto* label = new ElidedText(fieldLabel);
  label->setObjectName(QStringLiteral("app_dialog_name_label"));
  label->setTextRole(TextRole::labelMedium);
  label->setColorOf([](const QWidget* w) {
    return core::theme::toQColor(core::theme::ThemeContextX::theme(w).controls.input.label);
  });
  column->addWidget(label);
  column->addSpacing(6);
  auto* field = new QLineEdit();
  field->setAccessibleName(fieldLabel);
  field->setPlaceholderText(name);
  field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
  core::debug::applyDebugKey(field, fieldKey);
  column->addWidget(field);
  QObject::connect(field, &QLineEdit::textChanged, ok,
                   [ok, name](const QString& text) { ok->setEnabled(!name.isEmpty() && text == name); });

  ResponsiveDialog::Options o;
  o.title = titleText(title);
  o.content = content;
  o.actions = {cancel, ok};
  auto* dialog = open(context, std::move(o), std::move(done));
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(kCancelled); });
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, ok] {
    if (ok->isEnabled()) {
      dialog->done(kConfirmed);
    }
  });
  fitMessage(dialog, scroll, 320);
  content->setMaximumHeight(responsiveDialogMaxHeight(context, 260, 360));
  field->setFocus(Qt::OtherFocusReason);
  return dialog;
}

QCoro::Task<std::optional<bool>> AppDialog::result(ResponsiveDialog* dialog) {
  if (dialog == nullptr) {
    co_return std::nullopt;
  }
  co_return resultOf(co_await dialogFinished(dialog));
}

QCoro::Task<int> dialogFinished(QDialog* dialog) {
  if (dialog == nullptr) {
    co_return -1;
  }
  // The waiter resumes in a later turn, never inside the signal: a dialog destroyed while open
  // finishes from its destructor, where the caller's pointer to the dialog's own type still points
  // at an object that no longer has that type. A posted hand-over runs before a deleteLater()
  // queued after it, so a dialog closed normally is still there when its caller reads it.
  auto done = std::make_shared<core::async::Completer<int>>();
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [done](int code) { core::async::post([done, code] { done->complete(code); }); });
  // A dialog destroyed without finishing (its window closed under it) must not leave the
  // caller waiting forever.
  QObject::connect(dialog, &QObject::destroyed, [done] { core::async::post([done] { done->complete(-1); }); });
  co_return co_await done->future();
}

}  // namespace core::widgets
