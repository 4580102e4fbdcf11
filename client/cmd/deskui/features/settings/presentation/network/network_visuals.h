#pragma once

// Small visual helpers of the network settings: theme-following icons in a colour role, status
// colours for labels and boxes, and icon buttons.

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace features::settings {

using NetworkColorOf = std::function<QColor(const QWidget*)>;

enum class NetworkTone { primary, secondary, success, warning, error, neutral };

[[nodiscard]] QColor networkToneColor(const QWidget* context, NetworkTone tone);
[[nodiscard]] NetworkColorOf networkColor(NetworkTone tone);

// A label showing a Material icon of size by size, recoloured when the theme changes.
[[nodiscard]] QLabel* networkIcon(QWidget* parent, const QString& name, int size, NetworkColorOf color);
// Changes the icon (and colour) of a label made by networkIcon.
void setNetworkIcon(QLabel* label, const QString& name, int size, NetworkColorOf color);
[[nodiscard]] QToolButton* networkIconButton(QWidget* parent, const QString& objectName, const QString& icon,
                                             const QString& tip, int iconSize = 18);
// The label's text in the warning (or error) colour while set, else the label's own colour.
void setNetworkLabelTone(QLabel* label, std::optional<NetworkTone> tone);
// A rounded box in a status colour's background and border.
void styleNetworkBox(QWidget* box, NetworkTone tone, int radius = 8);

}  // namespace features::settings
