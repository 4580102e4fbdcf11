/*
 * Constructs the page from its parts and returns it as a plain widget; without a parent, the
 * caller owns it.
 */
#include "features/meeting/presentation/meeting_page_factory.h"

#include "features/meeting/presentation/pages/meeting_page.h"

namespace features::meeting {

QWidget* makeMeetingPage(const MeetingPageParts& parts, QWidget* parent) { return new MeetingPage(parts, parent); }

}  // namespace features::meeting
