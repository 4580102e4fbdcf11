/*
 * Checks which translation table a lookup ends up with, and that widgets follow it when it
 * changes. The tables are tiny, and the text they return tells which one answered. The cases go
 * from the bare choice function through a container with overridden providers to real widgets that
 * enter a scope and are destroyed.
 */
#include "core/i18n/i18n_providers.h"

#include "core/async/wait.h"
#include "core/persistence/preferences_store.h"
#include "core/state/consumer.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace core::i18n {
namespace {

using namespace vantrel::common;

I18nService table(Language language, const char* text) { return I18nService({{"k", text}}, language); }

TEST(EffectiveI18n, ChoiceOfTable) {
  const auto cn = table(LANGUAGE_ZH_CN, "cn");
  const auto tw = table(LANGUAGE_ZH_TW, "tw");
  const auto en = table(LANGUAGE_EN_US, "en");
  EXPECT_EQ(chooseEffectiveTable(LANGUAGE_ZH_TW, tw, cn)->tr("k"), "tw");
  // The loaded table is for another language, so the bootstrap table wins because it fits.
  EXPECT_EQ(chooseEffectiveTable(LANGUAGE_ZH_TW, en, tw)->tr("k"), "tw");
  // While the new language loads, the previous table stays in use.
  EXPECT_EQ(chooseEffectiveTable(LANGUAGE_ZH_TW, en, cn)->tr("k"), "en");
  EXPECT_EQ(chooseEffectiveTable(LANGUAGE_ZH_TW, std::nullopt, cn)->tr("k"), "cn");
  EXPECT_FALSE(chooseEffectiveTable(LANGUAGE_ZH_TW, std::nullopt, std::nullopt));
}

TEST(EffectiveI18n, FollowsLanguageAndUsesBootstrapTable) {
  // Declared before the container because the stores hold a plain pointer to it, so it must be
  // destroyed later.
  persistence::PreferencesStore prefs;
  const LanguageStores stores{&prefs, nullptr, QLocale("zh_CN")};
  const auto bootstrap = table(LANGUAGE_ZH_TW, "boot");
  state::ProviderContainer container({languageStoresProvider.overrideWithValue(stores),
                                      bootstrapLanguageProvider.overrideWithValue(LANGUAGE_ZH_TW),
                                      bootstrapI18nProvider.overrideWithValue(bootstrap)});
  EXPECT_EQ(tr(&container, "k", QString("fb")), "boot");
  // Equality of services means the same table object, so this also proves that the bootstrap table
  // was handed on and no new one was loaded.
  EXPECT_EQ(async::blockingWait(container.read(i18nProvider.future())), bootstrap);

  auto change = container.read(languageProvider.notifier()).set(LANGUAGE_EN_US);
  // The change reports false, yet the language has switched, as the next checks show.
  EXPECT_FALSE(async::blockingWait(change));  // no node agent to take it
  const I18nService en = async::blockingWait(container.read(i18nProvider.future()));
  EXPECT_EQ(en.language(), LANGUAGE_EN_US);
  // This text comes from the real en_US files in the resources; a missing key would give "fb".
  EXPECT_EQ(tr(&container, "settings.language.changed", QString("fb")), "Language changed");
}

TEST(ContextTr, WithoutScopeFillsFallback) {
  QWidget loose;
  EXPECT_EQ(tr(&loose, "a.key", QString("共 {n} 项"), {{"n", 3}}), "共 3 项");
  // The cast picks the widget overload, since a bare nullptr would fit the container overload as
  // well.
  EXPECT_EQ(tr(static_cast<const QWidget*>(nullptr), "a.key"), "a.key");
  EXPECT_EQ(tr(std::optional<I18nService>(), "x", std::nullopt, {{"n", 1}}), "x");
}

// A plain widget's texts: the fallbacks while outside every scope, the table once it is put
// under one (through an ancestor as well), and the new table after a change; nothing after
// the widget has gone.
TEST(FollowTexts, ReadsInScopeAndFollowsTheTable) {
  // Stands behind the overridden effectiveI18nProvider, so the test can swap the table without
  // touching a language or loading files.
  const state::StateProvider<std::optional<I18nService>> shown(
      [](state::Ref&) { return std::optional<I18nService>(table(LANGUAGE_EN_US, "en")); });
  state::ProviderContainer container({effectiveI18nProvider.overrideWith([&shown](state::Ref& ref) { return ref.watch(shown); })});
  QWidget scoped;
  state::attachScope(scoped, container);
  auto holder = std::make_unique<QWidget>();
  // Only the holder is moved later. The label gets no parent change of its own and has to find the
  // scope when it is shown.
  auto* label = new QWidget(holder.get());
  QStringList seen;
  followTexts(label, [&seen](const std::optional<I18nService>& t) { seen << tr(t, "k", QString("fallback")); });
  EXPECT_EQ(seen, QStringList({"fallback"}));

  holder->setParent(&scoped);
  holder->show();  // the label is shown under its new ancestor
  scoped.show();
  // Exactly two entries: the show events after the first successful attach must not apply the
  // table again.
  EXPECT_EQ(seen, QStringList({"fallback", "en"}));

  container.read(shown.notifier()).setState(table(LANGUAGE_ZH_CN, "cn"));
  // Reading the derived provider has its new value worked out before the check.
  container.read(effectiveI18nProvider);
  EXPECT_EQ(seen.last(), "cn");

  // Deletes the label and with it the follower, so the "tw" table set next must not reach seen.
  holder.reset();
  container.read(shown.notifier()).setState(table(LANGUAGE_ZH_TW, "tw"));
  container.read(effectiveI18nProvider);
  EXPECT_EQ(seen.last(), "cn");
}

}  // namespace
}  // namespace core::i18n
