/*
 * Fills the page widget with the shared feature placeholder, passing an icon name and, for both
 * title and description, a translation key with a Chinese fallback text.
 */
#include "features/meeting/presentation/meeting_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::meeting {

MeetingPage::MeetingPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("meeting_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("record_voice_over"),
             .titleKey = QStringLiteral("nav.meeting"),
             .titleFallback = QStringLiteral("会议记录"),
             .descriptionKey = QStringLiteral("meeting.placeholder.description"),
             .descriptionFallback = QStringLiteral("录制或导入会议音频，转写为文字并整理成纪要。")});
}

}  // namespace features::meeting
