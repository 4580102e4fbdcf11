#pragma once

// Small visual helpers of the network settings: status colours for icons, labels and boxes.

#include "core/widgets/themed_parts.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace features::settings {

using NetworkColorOf = std::function<QColor(const QWidget*)>;

enum class NetworkTone { primary, secondary, success, warning, error, neutral };

[[nodiscard]] QColor networkToneColor(const QWidget* context, NetworkTone tone);
[[nodiscard]] NetworkColorOf networkColor(NetworkTone tone);

// A themed icon that lets the mouse through to what lies under it.
[[nodiscard]] core::widgets::ThemedIcon* networkIcon(QWidget* parent, const QString& name, int size,
                                                     NetworkColorOf color);
// The label's text in the warning (or error) colour while set, else the label's own colour.
void setNetworkLabelTone(QLabel* label, std::optional<NetworkTone> tone);
// A rounded box in a status colour's background and border.
void styleNetworkBox(QWidget* box, NetworkTone tone, int radius = 8);

}  // namespace features::settings
