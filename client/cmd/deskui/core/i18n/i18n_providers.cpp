/*
 * Supplies translated texts for the current language, either once per lookup or as a subscription.
 * The language and the bootstrap table feed i18nProvider, which loads a table only when the
 * bootstrap one does not fit; effectiveI18nProvider then picks the table to use through
 * chooseEffectiveTable. The tr overloads narrow from widget to container to table, and end in the
 * fallback text when a step yields nothing. followTexts instead ties a listener to a widget and
 * waits for its scope if there is none yet.
 */
#include "core/i18n/i18n_providers.h"

#include "core/state/consumer.h"

#include <QEvent>
#include <QWidget>

namespace core::i18n {

namespace {

// Lives as a child of the widget; looks for the widget's scope until it has one.
class TextsFollower final : public QObject {
 public:
  // With a scope at hand, attach has already run apply_ through fireImmediately. Otherwise apply_
  // runs once without a table, and the event filter tries again later.
  TextsFollower(QWidget* widget, std::function<void(const std::optional<I18nService>&)> apply)
      : QObject(widget), widget_(widget), apply_(std::move(apply)) {
    if (!attach()) {
      apply_(std::nullopt);
      widget->installEventFilter(this);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A widget finds its scope when it or an ancestor is put in place; it is shown after that.
    const auto type = event->type();
    // The subscription_ check keeps a widget that already has its scope from subscribing a second
    // time.
    if (watched == widget_ && !subscription_ &&
        (type == QEvent::ParentChange || type == QEvent::Show || type == QEvent::Polish)) {
      if (attach()) {
        widget_->removeEventFilter(this);
      }
    }
    // The events are only observed; returning true would keep them from the widget.
    return false;
  }

 private:
  bool attach() {
    auto* scope = core::state::findScope(widget_);
    if (scope == nullptr) {
      return false;
    }
    subscription_ = std::make_unique<core::state::ProviderSubscription>(scope->listen(
        effectiveI18nProvider, [this](const std::optional<I18nService>& table) { apply_(table); },
        {.fireImmediately = true}));
    return true;
  }

  QWidget* widget_;
  std::function<void(const std::optional<I18nService>&)> apply_;
  // Declared after apply_ and so destroyed before it: the listener calls apply_, which must
  // outlive the subscription.
  std::unique_ptr<core::state::ProviderSubscription> subscription_;
};

}  // namespace

void followTexts(QWidget* widget, std::function<void(const std::optional<I18nService>&)> apply) {
  // Not a leak: the widget is the parent and deletes the follower along with itself.
  new TextsFollower(widget, std::move(apply));
}

std::optional<I18nService> chooseEffectiveTable(Language current, const std::optional<I18nService>& loaded,
                                                const std::optional<I18nService>& bootstrap) {
  if (loaded && loaded->language() == current) {
    return loaded;
  }
  if (bootstrap && bootstrap->language() == current) {
    return bootstrap;
  }
  // Neither table fits the language, so a text in another language is preferred to none. With
  // zh_TW current, en loaded and zh_CN as bootstrap, the result is en.
  return loaded ? loaded : bootstrap;
}

QString tr(const std::optional<I18nService>& table, const QString& key, const std::optional<QString>& fallback,
           const I18nArgs& args) {
  return table ? table->tr(key, fallback, args) : trWithoutTable(key, fallback, args);
}

QString tr(core::state::ProviderContainer* container, const QString& key, const std::optional<QString>& fallback,
           const I18nArgs& args) {
  try {
    if (container != nullptr) {
      return tr(container->read(effectiveI18nProvider), key, fallback, args);
    }
  } catch (...) {
    // Falls back below: a lookup never raises.
  }
  return trWithoutTable(key, fallback, args);
}

QString tr(const QWidget* context, const QString& key, const std::optional<QString>& fallback, const I18nArgs& args) {
  core::state::ProviderContainer* container = nullptr;
  // The scope search runs outside the container overload's try block, so it needs its own to keep
  // the lookup from raising.
  try {
    container = context != nullptr ? core::state::findScope(context) : nullptr;
  } catch (...) {
    container = nullptr;
  }
  return tr(container, key, fallback, args);
}

}  // namespace core::i18n

namespace core::i18n {

const core::state::StateProvider<std::optional<I18nService>> bootstrapI18nProvider(
    [](core::state::Ref&) { return std::optional<I18nService>(); }, {.name = "bootstrapI18nProvider"});

const core::state::FutureProvider<I18nService> i18nProvider(
    [](core::state::Ref& ref) -> QCoro::Task<I18nService> {
      // Both values are watched before the coroutine can suspend, so a change of either one leads
      // to a new run.
      const Language language = ref.watch(languageProvider);
      const auto bootstrap = ref.watch(bootstrapI18nProvider);
      if (bootstrap && bootstrap->language() == language) {
        co_return *bootstrap;
      }
      co_return co_await I18nService::load(language);
    },
    {.name = "i18nProvider"});

const core::state::Provider<std::optional<I18nService>> effectiveI18nProvider(
    [](core::state::Ref& ref) {
      const Language language = ref.watch(languageProvider);
      // During a reload this can still carry the previous language's table, which is why the
      // choice below compares languages.
      const auto value = ref.watch(i18nProvider);
      // A failed load counts as no table, even when an older one is kept beside the error.
      const auto loaded = value.hasError() ? std::nullopt : value.valueOrNone();
      const auto bootstrap = ref.watch(bootstrapI18nProvider);
      return chooseEffectiveTable(language, loaded, bootstrap);
    },
    {.name = "effectiveI18nProvider"});

}  // namespace core::i18n
