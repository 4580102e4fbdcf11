#pragma once

// What the voice production screens draw alike: lookups in the reader's language, colours by
// their role in the theme, icons and buttons in those colours, pills and cards, the feedback of the widget's scope,
// the native pickers (behind a provider, so that tests answer for the user) and navigation by
// router location.

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "core/theme/app_style.h"
#include "core/widgets/tap_frame.h"
#include "core/widgets/themed_parts.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace core::access {
struct AccessBlock;
}
namespace core::feedback {
class AppFeedbackNotifier;
}
namespace core::widgets {
class ElidedText;
}

namespace features::voice_production {

enum class VpTone {
  primary,
  onPrimary,
  primaryContainer,
  onPrimaryContainer,
  secondary,
  secondaryContainer,
  tertiary,  // the secondary colour when the theme has none
  error,
  errorContainer,
  onSurface,
  onSurfaceVariant,
  textSecondary,
  textMuted,
  surfaceLow,
  surfaceHighest,
  outlineVariant,
  success,
  successBackground,
  info,
  neutral,
  neutralBackground,
};

[[nodiscard]] QColor vpColor(const QWidget* context, VpTone tone);
[[nodiscard]] QColor vpAlpha(QColor color, double alpha);

[[nodiscard]] QString vpTr(const QWidget* context, const char* key, const char* fallback,
                           const core::i18n::I18nArgs& args = {});
// The same with a key built at run time ("novel.emotion." + name).
[[nodiscard]] QString vpTrKey(const QWidget* context, const QString& key, const QString& fallback);
[[nodiscard]] QString vpEmotionLabel(const QWidget* context, int emotionIndex);
// A role name as the reader sees it: the narrator's fixed name in the reader's language, any other
// name as it is. The name sent and stored stays the role's own.
[[nodiscard]] QString vpRoleLabel(const QWidget* context, const QString& role);
// The text of a caught failure in the reader's language: what kind of failure it was and its
// diagnostic id. "gRPC service unavailable" (no channel yet) reads as the local service being
// unreachable.
[[nodiscard]] QString vpFailureText(const QWidget* context, const std::exception_ptr& failure);
[[nodiscard]] QString vpFailureText(const std::optional<core::i18n::I18nService>& table, const std::exception_ptr& failure);
// The access block of a failure, the unreachable local service included.
[[nodiscard]] std::optional<core::access::AccessBlock> vpAccessBlock(const QWidget* context, const std::exception_ptr& failure,
                                                                     const QString& spaceId);

[[nodiscard]] core::feedback::AppFeedbackNotifier* vpFeedback(const QWidget* context);
[[nodiscard]] core::state::ProviderContainer* vpScope(const QWidget* context);
// The scope of context as a save holds it across its await: the container only while it lives.
struct VpScopeRef {
  core::state::ProviderContainer* container = nullptr;
  std::weak_ptr<const bool> alive;
  [[nodiscard]] core::state::ProviderContainer* get() const {
    const auto a = alive.lock();
    return a && *a ? container : nullptr;
  }
};
[[nodiscard]] VpScopeRef vpScopeRef(const QWidget* context);

// A themed icon in a tone that lets the mouse through to what lies under it.
core::widgets::ThemedIcon* vpIcon(QWidget* parent, const QString& icon, int size, VpTone tone);
// Another icon or tone for an icon made by vpIcon; the same ones touch nothing.
void setVpIconLabel(core::widgets::ThemedIcon* label, const QString& icon, VpTone tone);
QToolButton* vpIconButton(QWidget* parent, const QString& objectName, const QString& icon, const QString& tip,
                          VpTone tone = VpTone::onSurfaceVariant, int iconSize = 20);
// The icon of a button made by vpIconButton; its name and tone stay readable as the properties
// "vpIcon" and "vpIconTone".
void setVpIcon(QToolButton* button, const QString& icon, VpTone tone, int iconSize = 20);
// The tip in the reader's language now and after every change of language.
void followVpTip(QToolButton* button, const char* key, const char* fallback);
// The same for a button's text (and accessible name).
void followVpText(QPushButton* button, const char* key, const char* fallback);
core::widgets::ElidedText* vpText(QWidget* parent, const QString& text,
                                  core::theme::TextRole role = core::theme::TextRole::bodyMedium,
                                  VpTone tone = VpTone::onSurface, int maxLines = 1);
// A text that takes no more width than its text needs now, in rows that end in a stretch.
core::widgets::ElidedText* vpTight(core::widgets::ElidedText* text);
// A new text for a tight text, which takes the width of the new one.
void setVpTightText(core::widgets::ElidedText* text, const QString& value);
void setVpTextTone(core::widgets::ElidedText* text, VpTone tone);
// Brings a drop-down's entries (text, data) in place: the same data keep their entries and only
// their texts change; current is chosen by its data, and no signal tells of it.
void syncVpCombo(QComboBox* box, const QList<std::pair<QString, QVariant>>& items, const QVariant& current);
// A rounded label of one line in fg on bg; its text is its accessible name.
QLabel* vpPill(QWidget* parent, const QString& text, VpTone fg, VpTone bg, int radius = 10);
// Another text or tones for a pill made by vpPill.
void setVpPill(QLabel* pill, const QString& text, VpTone fg, VpTone bg);
void styleVpCard(QWidget* card, VpTone fill, std::optional<VpTone> border = VpTone::outlineVariant,
                 double borderWidth = 1, int radius = 12);
// A thin bar of a fraction (0 to 1) in the primary colour on the highest surface colour.
QProgressBar* vpProgress(QWidget* parent, double fraction, const QString& accessibleName);

// A row that acts as a button (core::widgets::TapFrame) under the given object name.
class VpTapRow : public core::widgets::TapFrame {
 public:
  VpTapRow(QWidget* parent, const QString& objectName, const QString& accessibleName, std::function<void()> onTap);
};

struct VpPickers final {
  // One file of the given extensions (without dots), or none.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QStringList& extensions)> pickFile;
  std::function<std::optional<QString>(QWidget* parent, const QString& title)> pickFolder;
};
[[nodiscard]] VpPickers nativeVpPickers();
extern const core::state::Provider<VpPickers> vpPickersProvider;

inline constexpr char kVoiceProductionPath[] = "/voice-production";
inline constexpr char kVoiceProjectPath[] = "/voice-production/project";
inline constexpr char kVoiceChapterPath[] = "/voice-production/chapter";
[[nodiscard]] QString voiceProjectLocation(const QString& projectId);
[[nodiscard]] QString voiceChapterLocation(const QString& projectId, const QString& chapterId, const QString& title);
// A new page above the current one; nothing without a router above the widget.
void vpPush(const QWidget* context, const QString& location);
[[nodiscard]] bool vpCanPop(const QWidget* context);
void vpPop(const QWidget* context);

}  // namespace features::voice_production
