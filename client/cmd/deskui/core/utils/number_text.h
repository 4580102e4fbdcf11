#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace core::utils {

enum class IntSyntax {
  decimal,       // [+-]digits
  decimalOrHex,  // also [+-]0x hexdigits
};

// Reads a whole number; white space around it (the trim set) is ignored. Text that is
// empty, has anything else in it or does not fit a signed 64-bit integer gives none.
[[nodiscard]] std::optional<qint64> parseInt(QStringView text, IntSyntax syntax = IntSyntax::decimal);

// Reads a real number: [+-] then digits with an optional point and fraction (".5" and "5."
// too) and an optional exponent, or the words NaN and Infinity. White space around it is
// ignored. Magnitudes beyond the double range read as infinity, tiny ones as zero.
[[nodiscard]] std::optional<double> parseDouble(QStringView text);

[[nodiscard]] QString formatInt(qint64 value);

// The shortest decimal text that reads back as the same double. Whole numbers below
// 1e21 keep ".0" (3 -> "3.0"); magnitudes from 1e21 up or below 1e-6 use exponent form
// ("1e+21", "1e-7"); also "-0.0", "NaN", "Infinity", "-Infinity".
[[nodiscard]] QString formatDouble(double value);

// Exactly fractionDigits (0 to 20) decimals, from the double's exact value, halves away
// from zero (0.125 -> "0.13", 2.5 -> "3", but 1.005 is 1.00499.. and gives "1.00").
// A negative value keeps its sign even when it rounds to zero ("-0.0"), and magnitudes
// from 1e21 up are written as formatDouble writes them.
[[nodiscard]] QString formatFixed(double value, int fractionDigits);

}  // namespace core::utils
