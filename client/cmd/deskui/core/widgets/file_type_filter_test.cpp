#include "core/widgets/file_type_filter.h"

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/state/container.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

TEST(FileTypeFilter, NamedAfterWhatTheExtensionsAreInTheWindowsLanguage) {
  const struct {
    core::i18n::Language language;
    QStringList extensions;
    const char* shown;
  } cases[] = {
      {core::i18n::LANGUAGE_ZH_CN, {"pdf"}, "PDF 文件 (*.pdf *.PDF)"},
      {core::i18n::LANGUAGE_EN_US, {"pdf"}, "PDF files (*.pdf *.PDF)"},
      {core::i18n::LANGUAGE_ZH_TW, {"jpg", "PNG"}, "圖片 (*.jpg *.png *.JPG *.PNG)"},
      {core::i18n::LANGUAGE_EN_US, {"mp4", "mov"}, "Videos (*.mp4 *.mov *.MP4 *.MOV)"},
      {core::i18n::LANGUAGE_ZH_CN, {"md", "txt"}, "文本文件 (*.md *.txt *.MD *.TXT)"},
      // A mix of kinds is named for what the page takes, not for one of them.
      {core::i18n::LANGUAGE_ZH_CN, {"pdf", "png"}, "支持的文件 (*.pdf *.png *.PDF *.PNG)"},
  };
  for (const auto& c : cases) {
    core::state::ProviderContainer scope({core::i18n::effectiveI18nProvider.overrideWithValue(
        std::optional<core::i18n::I18nService>(core::async::blockingWait(core::i18n::I18nService::load(c.language))))});
    QWidget page;
    core::state::attachScope(page, scope);
    EXPECT_EQ(fileTypeFilter(&page, c.extensions), QString::fromUtf8(c.shown));
    // Asked over the window, whose scope sits inside it: still the window's language.
    QWidget window;
    auto* inner = new core::state::ProviderScope(scope, {}, &window);
    inner->setContent(new QWidget);
    EXPECT_EQ(fileTypeFilter(&window, c.extensions), QString::fromUtf8(c.shown));
  }
  // Outside every scope the built-in language, never English in a Chinese window.
  EXPECT_EQ(fileTypeFilter(nullptr, {"pdf"}), QStringLiteral("PDF 文件 (*.pdf *.PDF)"));
  EXPECT_TRUE(fileTypeFilter(nullptr, {}).isEmpty());
}

}  // namespace
}  // namespace core::widgets
