/*
 * Makes what the user sees before the application exists: the gradient panel, the splash with the
 * brand mark and the failure page, with their themes, fonts and texts. installStartupThemes puts a
 * light and a dark theme into the process-wide ThemeManager; the font opening, the panel's colours
 * and the icons draw on what is installed there, so it has to run first. A failure comes in as an
 * exception_ptr, describeStartupFailure turns it into three strings, and StartupFailurePage lays
 * them out and ties the given callback to its button.
 */
#include "app/startup_pages.h"

#include "app/bootstrap.h"
#include "core/async/combinators.h"
#include "core/file/file_error.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/ai_core_widget.h"
#include "core/widgets/plain_text.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace app {
namespace {

// The installed start-up theme decides, which follows the system's setting unless a look is forced.
bool pagesAreDark() {
  const auto& themes = core::theme::ThemeManager::instance();
  const auto current = themes.current();
  // With a look forced to dark the answer is dark even on a light system; the system's setting is
  // asked directly only while no theme is installed.
  return current ? current->isDark() : themes.systemBrightness() == core::theme::Brightness::dark;
}

// One reason in both languages. The pointers refer to string literals, so they stay valid for the
// whole run.
struct ProblemTexts {
  const char* zh;
  const char* en;
};

ProblemTexts problemTexts(core::file::DataDirectoryProblem problem) {
  using core::file::DataDirectoryProblem;
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when one is added. "other" leaves the switch for the general answer below.
  switch (problem) {
    case DataDirectoryProblem::noHomeFolder: return {"没有主文件夹（HOME 未设置）", "there is no home folder (HOME is not set)"};
    case DataDirectoryProblem::notAFolder: return {"路径上有一个文件占了文件夹的位置", "a file stands where a folder should be"};
    case DataDirectoryProblem::permissionDenied: return {"没有写入权限", "permission denied"};
    case DataDirectoryProblem::readOnly: return {"所在磁盘为只读", "the disk is read-only"};
    case DataDirectoryProblem::noSpace: return {"磁盘空间已满", "the disk is full"};
    case DataDirectoryProblem::other: break;
  }
  return {"系统错误", "system error"};
}

}  // namespace

void installStartupThemes(core::theme::ThemeMode mode) {
  using core::theme::Brightness;
  auto& themes = core::theme::ThemeManager::instance();
  // Both brightnesses are built up front, so a change of the system's setting finds its theme
  // ready.
  themes.setThemes(core::theme::buildPlainTheme(kStartupSeedColor, Brightness::light),
                   core::theme::buildPlainTheme(kStartupSeedColor, Brightness::dark));
  themes.setMode(mode);
}

std::vector<QFont> openStartupTextFaces() {
  const auto theme = core::theme::ThemeManager::instance().current();
  std::vector<QFont> fonts;
  // With no theme installed there are no styles to open; the caller gets an empty list.
  if (!theme) {
    return fonts;
  }
  // Latin and Han: both scripts of the texts go through the same families.
  const QString sample = QString::fromUtf8("Corvane 首页");
  // The same ten roles are listed in the test that compares the faces; a role added here belongs
  // there too.
  for (const auto role : {core::theme::TextRole::headlineSmall, core::theme::TextRole::titleLarge,
                          core::theme::TextRole::titleMedium, core::theme::TextRole::titleSmall,
                          core::theme::TextRole::bodyLarge, core::theme::TextRole::bodyMedium,
                          core::theme::TextRole::bodySmall, core::theme::TextRole::labelLarge,
                          core::theme::TextRole::labelMedium, core::theme::TextRole::labelSmall}) {
    // Making a QFont loads nothing by itself. Measuring the sample below makes Qt resolve the font
    // and shape the text, which opens the faces; the width itself is not used.
    QFont font = core::theme::fontFor(*theme, role, 1.0);
    (void)QFontMetrics(font).horizontalAdvance(sample);
    fonts.push_back(std::move(font));
  }
  return fonts;
}

StartupFailureText describeStartupFailure(const std::exception_ptr& error) {
  // The general texts are filled in first and replaced only where a handler below knows more, so a
  // null pointer or an unknown exception ends up with them.
  StartupFailureText text{
      QString::fromUtf8("启动准备失败 / Startup failed"),
      QString::fromUtf8("启动资源加载失败，请重试。\nStartup resources failed to load. Please try again."),
      QString::fromUtf8(
          "启动准备失败。启动资源加载失败，请重试。 Startup failed. Startup resources failed to load. Please try again.")};
  // Rethrowing a null exception_ptr is undefined. The page's constructor without texts passes
  // nullptr on purpose to get the general ones.
  if (!error) {
    return text;
  }
  try {
    // An exception_ptr does not tell its type, so it is thrown again here and sorted by the
    // handlers.
    std::rethrow_exception(error);
  } catch (const core::file::DataDirectoryError& e) {
    const ProblemTexts reason = problemTexts(e.problem());
    // The number is added only for "other", whose words alone say little: "system error 5", but
    // plain "permission denied". Zero means there is no number to show.
    const QString code = e.problem() == core::file::DataDirectoryProblem::other && e.systemError() != 0
                             ? QStringLiteral(" %1").arg(e.systemError())
                             : QString();
    // Blank lines set the path apart from the sentences. Without a folder a single line break
    // takes its place further down.
    const QString folder = e.folder().isEmpty() ? QString() : QStringLiteral("\n\n") + e.folder() + QStringLiteral("\n\n");
    text.title = QString::fromUtf8("数据文件夹不可用 / Data folder unavailable");
    // The path is joined by + rather than filled in with arg(), so a "%1" in a folder's name stays
    // as it is.
    text.message = QString::fromUtf8("Corvane 无法写入它的数据文件夹：") + QString::fromUtf8(reason.zh) + code +
                   QString::fromUtf8("。\nCorvane cannot write to its data folder: ") + QString::fromUtf8(reason.en) + code +
                   QLatin1Char('.') + (folder.isEmpty() ? QStringLiteral("\n") : folder) +
                   QString::fromUtf8("处理后请重试。 Fix this, then retry.");
    // simplified() turns the line breaks into single spaces, which makes the announcement one
    // running text.
    text.spoken = QString::fromUtf8("数据文件夹不可用。") + text.message.simplified();
  } catch (const core::async::TimeoutError&) {
    // Out of time while the node agent is still being started: that is what the user waited for.
    if (nodeAgentPreparationUnderway()) {
      text.title = QString::fromUtf8("本地服务未能启动 / The local service did not start");
      text.message = QString::fromUtf8(
          "Corvane 的本地处理服务没有在一分钟内启动。请重试；问题持续时请查看日志。\n"
          "Corvane's local service did not start within a minute. Please retry; if it keeps failing, see the log.");
      text.spoken = QString::fromUtf8("本地服务未能启动。") + text.message.simplified();
    }
  } catch (...) {
  }
  // Exceptions of other types end in the empty handler above and arrive here too; the failure is
  // described, not passed on.
  return text;
}

StartupBrandPanel::StartupBrandPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup_brand"));
  setAutoFillBackground(false);
}

void StartupBrandPanel::paintEvent(QPaintEvent*) {
  // Asked on every paint, so a new theme needs only a repaint to show.
  const bool dark = pagesAreDark();
  QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
  gradient.setColorAt(0, QColor::fromRgba(dark ? 0xFF171724u : 0xFFF7F7FFu));
  gradient.setColorAt(1, QColor::fromRgba(dark ? 0xFF22243Du : 0xFFECEEFFu));
  QPainter painter(this);
  // Both stops are opaque and the whole rectangle is filled, which is why the constructor can turn
  // off the automatic background.
  painter.fillRect(rect(), gradient);
}

StartupSplashPage::StartupSplashPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("startup_splash"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* panel = new StartupBrandPanel(this);
  outer->addWidget(panel);

  // The layout sits on the panel, not on the page, so the mark is drawn over the gradient.
  auto* layout = new QVBoxLayout(panel);
  auto* mark = new core::widgets::AiCoreWidget(core::widgets::AiCoreState::executing, 0.65, 192,
                                               QStringLiteral("Corvane AI Core"), panel);
  mark->setObjectName(QStringLiteral("startup_brand_mark"));
  mark->setFixedSize(192, 192);
  mark->setAccessibleName(QStringLiteral("Corvane"));
  // Equal stretches above and below keep the mark in the middle at any window height.
  layout->addStretch();
  layout->addWidget(mark, 0, Qt::AlignCenter);
  layout->addStretch();
}

StartupFailurePage::StartupFailurePage(std::function<void()> retry, QWidget* parent)
    : StartupFailurePage(std::move(retry), describeStartupFailure(nullptr), parent) {}

StartupFailurePage::StartupFailurePage(std::function<void()> retry, const StartupFailureText& texts, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("startup_failure"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* scroll = new QScrollArea(this);
  // Lets the body grow to the viewport, which gives the stretches room to centre the column. In a
  // window too low for the column, the area scrolls instead.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);

  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  auto* centring = new QVBoxLayout(body);
  auto* column = new QWidget(body);
  // A fixed width, so that wrapped lines get the height they need inside the centred column.
  column->setFixedWidth(460);
  centring->addStretch();
  centring->addWidget(column, 0, Qt::AlignHCenter);
  centring->addStretch();

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::xl);
  auto* icon = new QLabel(column);
  icon->setObjectName(QStringLiteral("startup_failure_icon"));
  icon->setAccessibleName(QString());
  icon->setAlignment(Qt::AlignCenter);
  // The icon is set nowhere else: this callback gives it its picture and the scheme's error
  // colour, and renews both with the theme.
  core::theme::onThemeChange(icon, [icon] {
    core::theme::MaterialIcons::setOn(icon, QStringLiteral("error_outline"), 56,
                                      QColor::fromRgba(core::theme::ThemeContextX::scheme(icon).error));
  });
  layout->addWidget(icon, 0, Qt::AlignHCenter);

  // One announcement for both lines; the labels themselves stay out of the accessibility tree.
  auto* message = new QWidget(column);
  message->setObjectName(QStringLiteral("startup_failure_message"));
  message->setAccessibleName(texts.spoken);
  auto* messageLayout = new QVBoxLayout(message);
  messageLayout->setContentsMargins(Insets::none);
  auto* title = core::widgets::plainLabel(texts.title, message);
  title->setObjectName(QStringLiteral("startup_failure_title"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  auto* text = core::widgets::plainLabel(texts.message, message);
  text->setObjectName(QStringLiteral("startup_failure_text"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  messageLayout->addWidget(title);
  messageLayout->addWidget(text);
  layout->addWidget(message);
  // A centred column is laid out at its size hint, which does not know how high wrapped lines
  // are: the labels ask for the height their text needs at the column's width, in the font in force.
  fitLabels_ = [title, text] {
    // 460 is the column's fixed width. The column and the message have no margins, so the labels
    // get all of it; the two numbers have to change together.
    for (QLabel* label : {title, text}) {
      label->setMinimumHeight(label->heightForWidth(460));
    }
  };
  // Registered after fitLabels_ is filled, because calling an empty std::function throws. A new
  // theme can bring another font and so other line breaks.
  core::theme::onThemeChange(message, [this] { fitLabels_(); });

  retry_ = new QPushButton(QString::fromUtf8("重试 / Retry"), column);
  retry_->setObjectName(QStringLiteral("startup_retry"));
  core::theme::setVariant(retry_, "variant", "filled");
  core::theme::onThemeChange(retry_, [button = retry_] {
    button->setIcon(core::theme::MaterialIcons::icon(
        QStringLiteral("refresh"), QColor::fromRgba(core::theme::ThemeContextX::scheme(button).onPrimary)));
  });
  // The callback is moved into the connection and lives as long as the button. An empty one makes
  // a press do nothing.
  connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
    if (retry) {
      retry();
    }
  });
  layout->addWidget(retry_, 0, Qt::AlignHCenter);
}

void StartupFailurePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Measured again once shown, when the font in force is settled.
  fitLabels_();
  // Every show puts the keyboard on the button, so Space retries at once.
  retry_->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
