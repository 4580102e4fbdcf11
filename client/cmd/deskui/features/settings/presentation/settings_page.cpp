/*
 * Lays out the settings sections in one scrolling list and puts that list at the bottom of a page
 * stack. The list is filled when it is constructed, except for the optional network section, which
 * has to wait until the provider scope is attached. The outer page links itself to the surrounding
 * shell when first shown inside one, so that choosing settings again unwinds the stack.
 */
#include "features/settings/presentation/settings_page.h"

#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/spacing.h"

#include "features/settings/presentation/sections/about_section.h"
#include "features/settings/presentation/sections/account_section.h"
#include "features/settings/presentation/sections/ai_model_section.h"
#include "features/settings/presentation/sections/appearance_section.h"
#include "features/settings/presentation/sections/storage_section.h"
#include "features/settings/presentation/settings_hooks.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::settings {

namespace {

constexpr int kSectionGap = 24;

// The list of sections, in their order, with the gaps between them.
class SettingsListPage final : public SettingsPageFrame {
 public:
  explicit SettingsListPage(std::function<void(const QString&)> push) : SettingsPageFrame(960) {
    setObjectName(QStringLiteral("settings_list_page"));
    scrollArea()->setObjectName(QStringLiteral("settings_page_list"));
    body()->setContentsMargins(Insets::none);
    body()->addWidget(new AccountSettingsSection(bodyWidget()));
    body()->addSpacing(kSectionGap);
    body()->addWidget(new StorageSettingsSection(bodyWidget()));
    body()->addSpacing(kSectionGap);
    body()->addWidget(new AppearanceSettingsSection(bodyWidget()));
    // Remembers the layout index just after the appearance section, before its gap is added. In a
    // body that starts empty, three sections and two gaps make this 5; the network section's gap
    // then goes in at 5, the section at 6, and the old gap moves to 7.
    networkSlot_ = body()->count();
    body()->addSpacing(kSectionGap);
    body()->addWidget(new AiModelSettingsSection(bodyWidget()));
    body()->addSpacing(kSectionGap);
    body()->addWidget(new PluginSettingsSection(std::move(push), bodyWidget()));
    body()->addSpacing(kSectionGap);
    body()->addWidget(new AboutSettingsSection(bodyWidget()));
    body()->addSpacing(48);
    body()->addStretch(1);
  }

 protected:
  // The hooks come from the scope, which the constructor does not have yet. They are read, not
  // watched, so a later change of the hooks does not alter the list.
  void attachedToScope() override {
    // The network area's own section, when the program gives one, stands after the appearance.
    const auto hooks = scope()->read(settingsPageHooksProvider);
    if (hooks.networkSection) {
      // The hook may still return null; the gap is inserted only together with a widget, so no
      // double gap is left.
      if (QWidget* network = hooks.networkSection()) {
        network->setParent(bodyWidget());
        body()->insertSpacing(networkSlot_, kSectionGap);
        body()->insertWidget(networkSlot_ + 1, network);
      }
    }
  }

  void updatePage() override {
    setPageTitle(settings::tr(watch(core::i18n::effectiveI18nProvider), "settings.title", "设置"));
  }

 private:
  int networkSlot_ = 0;
};

}  // namespace

SettingsPage::SettingsPage(std::function<void(const QString&)> push, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  navigator_ = new SettingsNavigator(new SettingsListPage(std::move(push)), this);
  layout->addWidget(navigator_);
}

void SettingsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A page is shown many times, and without this flag each show would add another connection. The
  // search runs here and not in the constructor because the page may be put under the shell only
  // later.
  if (followsShell_) {
    return;
  }
  for (QWidget* at = parentWidget(); at != nullptr; at = at->parentWidget()) {
    if (auto* shell = qobject_cast<core::router::NavigationShell*>(at)) {
      followsShell_ = true;
      // Settings chosen again in the sidebar: back to the list, from any page stacked above it.
      connect(shell, &core::router::NavigationShell::branchReselected, this, [this] {
        // A hidden page keeps its stack. The empty loop body is enough, as pop() does the work and
        // its false result ends the loop.
        if (isVisible()) {
          while (navigator_->pop()) {
          }
        }
      });
      return;
    }
  }
}

}  // namespace features::settings
