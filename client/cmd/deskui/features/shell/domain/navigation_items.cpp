/*
 * Holds the sidebar's entries and works out from the current path which entry is highlighted, how
 * entries are grouped, what a tap does and which title the top bar shows. Two lists carry the
 * data: the entries and the branch routes, tied together by equal route strings. Most functions
 * here pass positions in the entry list around, so its order is part of their contract.
 */
#include "features/shell/domain/navigation_items.h"

namespace features::shell {

namespace {

const QString kAuthRequiredPath = QStringLiteral("/auth/required");
const QString kSettingsRoute = QStringLiteral("/settings");

// The added slash makes the match stop at a segment: "/llm/chat" belongs to "/llm", but
// "/llm-chat" does not. The root matches itself alone.
bool belongsTo(const QString& path, const QString& route) {
  return path == route || (route != QLatin1String("/") && path.startsWith(route + QLatin1Char('/')));
}

}  // namespace

// A key that is present with an empty text yields that empty text; the label stands in only for a
// missing table or key.
QString NavigationItem::translatedLabel(const TextTable* table) const {
  if (table != nullptr) {
    const auto it = table->constFind(labelKey);
    if (it != table->constEnd()) {
      return *it;
    }
  }
  return label;
}

// Builds a new vector on each call, so callers can keep indices but not references into an earlier
// result.
std::vector<NavigationItem> getNavigationItems() {
  const auto item = [](const char* icon, const char* selected, const char* label, const char* key,
                       const char* route, NavGroup group) {
    // Only the label goes through fromUtf8, as it holds Chinese text; a label read as Latin-1
    // would come out garbled.
    return NavigationItem{QString::fromLatin1(icon), QString::fromLatin1(selected), QString::fromUtf8(label),
                          QString::fromLatin1(key), QString::fromLatin1(route), group};
  };
  return {
      item("home_outlined", "home", "首页", "nav.home", "/", NavGroup::home),
      item("manage_search_outlined", "manage_search", "搜索", "nav.search", "/file-index", NavGroup::tools),
      item("image_outlined", "image", "图片工具", "nav.image", "/image-tools", NavGroup::tools),
      item("description_outlined", "description", "文档工具", "nav.document", "/document-tools", NavGroup::tools),
      item("video_library_outlined", "video_library", "视频工具", "nav.video", "/video-tools", NavGroup::tools),
      item("swap_horiz_outlined", "swap_horiz", "格式转换", "nav.convert", "/convert", NavGroup::tools),
      item("smart_toy_outlined", "smart_toy", "AI 工作区", "nav.llm", "/llm", NavGroup::ai),
      item("library_books_outlined", "library_books", "知识库", "nav.knowledge_base", "/knowledge-base", NavGroup::ai),
      item("monitor_heart_outlined", "monitor_heart", "任务监控", "nav.task_monitor", "/task-monitor", NavGroup::ai),
      item("lan_outlined", "lan", "LAN 通道", "nav.lan", "/lan-sharing", NavGroup::communication),
      item("record_voice_over_outlined", "record_voice_over", "会议记录", "nav.meeting", "/meeting",
           NavGroup::communication),
      item("auto_stories_outlined", "auto_stories", "语音制作", "nav.voice_production", "/voice-production",
           NavGroup::communication),
      item("translate_outlined", "translate", "文本翻译", "nav.translation", "/translation", NavGroup::communication),
      item("analytics_outlined", "analytics", "文本分析", "nav.text_analysis", "/text-analysis", NavGroup::ai),
      item("fact_check_outlined", "fact_check", "环境检测", "nav.environment", "/environment", NavGroup::utility),
      item("settings_outlined", "settings", "设置", "nav.settings", "/settings", NavGroup::settings),
  };
}

// The routes stand in the same order as the entries above, so a branch index equals its entry's
// index. A new page needs a line in both lists, at the same position.
const QList<QString>& shellBranchRoutes() {
  static const QList<QString> routes{
      QStringLiteral("/"),           QStringLiteral("/file-index"),     QStringLiteral("/image-tools"),
      QStringLiteral("/document-tools"), QStringLiteral("/video-tools"), QStringLiteral("/convert"),
      QStringLiteral("/llm"),        QStringLiteral("/knowledge-base"), QStringLiteral("/task-monitor"),
      QStringLiteral("/lan-sharing"), QStringLiteral("/meeting"),      QStringLiteral("/voice-production"),
      QStringLiteral("/translation"), QStringLiteral("/text-analysis"), QStringLiteral("/environment"),
      QStringLiteral("/settings")};
  return routes;
}

// Matches whole routes: "/llm" gives 6, while "/llm/chat" gives none.
std::optional<int> routeToBranchIndex(const QString& route) {
  const auto index = shellBranchRoutes().indexOf(route);
  if (index < 0) {
    return std::nullopt;
  }
  return static_cast<int>(index);
}

int pathToNavIndex(const QString& path) {
  const auto items = getNavigationItems();
  const QString& target = path == kAuthRequiredPath ? kSettingsRoute : path;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (belongsTo(target, items[i].route)) {
      return i;
    }
  }
  // An unknown path falls back to the home entry.
  return 0;
}

// A returnTo that is empty or does not start with "/" leaves the path unchanged. Otherwise query
// and fragment are cut off: "/llm?tab=1#top" becomes "/llm".
QString navigationPathOf(const QString& path, const QString& returnTo) {
  if (path != kAuthRequiredPath || !returnTo.startsWith(QLatin1Char('/'))) {
    return path;
  }
  return returnTo.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
}

int selectedNavIndex(const QString& path, int currentBranchIndex, const QString& returnTo) {
  const QString wanted = navigationPathOf(path, returnTo);
  // Differs only on "/auth/required" with a usable returnTo, so "/meeting?id=3" highlights entry
  // 10 whichever branch is open.
  if (wanted != path) {
    return pathToNavIndex(wanted);
  }
  const int fallback = pathToNavIndex(path);
  // Without a page to return to, settings is highlighted; this must come before the branch lookup,
  // which would pick the open branch instead.
  if (path == kAuthRequiredPath) {
    return fallback;
  }
  const auto items = getNavigationItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    // An entry without a branch yields an empty optional, which equals no index; if nothing
    // matches, the path decides.
    if (routeToBranchIndex(items[i].route) == currentBranchIndex) {
      return i;
    }
  }
  return fallback;
}

// Sections hold indices into the entry list, not display positions. Text analysis is entry 13 but
// joins the ai section as 6, 7, 8, 13, and so is listed before entry 9, the first of
// communication.
QList<NavGroupSection> groupedNavigationItems() {
  QList<NavGroupSection> sections;
  const auto items = getNavigationItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    auto it = std::find_if(sections.begin(), sections.end(),
                           [&](const NavGroupSection& s) { return s.group == items[i].group; });
    if (it == sections.end()) {
      sections.append({items[i].group, {i}});
    } else {
      it->itemIndices.append(i);
    }
  }
  return sections;
}

NavTapAction navTapAction(const NavigationItem& item, const QString& currentPath) {
  NavTapAction action;
  action.branchIndex = routeToBranchIndex(item.route).value_or(-1);
  action.route = item.route;
  // Needs the exact route: a tap on "/llm" while at "/llm/chat" leaves this false and leads back
  // to "/llm".
  action.switchBranch = currentPath == item.route;
  return action;
}

// Does not treat "/auth/required" as settings the way pathToNavIndex does; as no entry owns that
// path, it gets the app title.
QString topBarPageTitle(const QString& path, const TextTable* table) {
  for (const auto& item : getNavigationItems()) {
    if (belongsTo(path, item.route)) {
      return item.translatedLabel(table);
    }
  }
  if (table != nullptr && table->contains(QStringLiteral("app.title"))) {
    return table->value(QStringLiteral("app.title"));
  }
  return QStringLiteral("Corvane");
}

}  // namespace features::shell

namespace features::shell {

// The extern declaration in the header gives this const object external linkage, so every user of
// the header shares this one provider.
const core::state::NotifierProvider<NavExpandedNotifier> navExpandedProvider{
    core::state::ProviderOptions{.name = "navExpandedProvider"}};

}  // namespace features::shell
