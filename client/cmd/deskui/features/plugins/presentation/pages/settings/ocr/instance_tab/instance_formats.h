#pragma once

// The number formats of the OCR Instance tab's cards.

#include <QString>
#include <cstdint>

namespace features::plugin_manager {

// Below 1000 the number; above 999999 millions with one decimal and "M"; else thousands and "K".
[[nodiscard]] QString instanceFormatNumber(std::int64_t n);
// "0%" when nothing ran, else the share of successes with one decimal and "%".
[[nodiscard]] QString instanceSuccessRate(std::int64_t successes, std::int64_t failures);
// Whole seconds as "59s", "59m", "23h 59m", "1d 1h".
[[nodiscard]] QString instanceFormatDuration(std::int64_t seconds);
// The tile width for the available width: four to a row from 520, two below, never under 120.
[[nodiscard]] int queueTileWidth(int availableWidth);
// Green for ratings of 8 and above, amber from 5 to 7, neutral below.
enum class RatingTone { success, warning, neutral };
[[nodiscard]] RatingTone ratingTone(int rating);

}  // namespace features::plugin_manager
