#include "core/widgets/build_failure_view.h"

#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"

#include <QLabel>
#include <QVBoxLayout>

namespace core::widgets {

namespace {

class BuildFailureView final : public core::state::ConsumerWidget {
 public:
  explicit BuildFailureView(QWidget* parent) : ConsumerWidget(parent) {
    setObjectName(QStringLiteral("build_failure_view"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    core::theme::onThemeChange(icon, [icon] {
      core::theme::MaterialIcons::setOn(icon, QStringLiteral("error_outline"), 48,
                                        QColor::fromRgba(core::theme::ThemeContextX::scheme(icon).error));
    });
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("build_failure_title"));
    title_->setAlignment(Qt::AlignCenter);
    core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
    hint_ = new QLabel(this);
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    core::theme::setTextRole(hint_, core::theme::TextRole::bodySmall);
    layout->addWidget(icon);
    layout->addWidget(title_);
    layout->addWidget(hint_);
    layout->addStretch();
    showTexts(std::nullopt);
  }

 protected:
  // The texts of the scope the view lands in, kept in step with the language.
  void updateView() override { showTexts(watch(core::i18n::effectiveI18nProvider)); }

 private:
  void showTexts(const std::optional<core::i18n::I18nService>& table) {
    title_->setText(core::i18n::tr(table, QStringLiteral("error.unexpected.title")));
    hint_->setText(core::i18n::tr(table, QStringLiteral("error.unexpected.restart")));
  }

  QLabel* title_;
  QLabel* hint_;
};

}  // namespace

QWidget* buildFailureView(QWidget* parent) { return new BuildFailureView(parent); }

QWidget* buildFailurePage(std::exception_ptr error) {
  core::log::Log::e(QString::fromUtf8("Tessel Widget 构建失败"), core::log::LogError::of(error), true);
  return buildFailureView();
}

}  // namespace core::widgets
