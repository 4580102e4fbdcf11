/*
 * Converts text to 64-bit integers and doubles and back, with a spelling that does not depend on
 * the locale. The parsers trim, take an optional sign, check what is left against their own
 * grammar and answer an empty optional on any mismatch. parseDouble walks the grammar by hand and
 * leaves just the conversion to strtod_l. The double formatters take their digits from
 * std::to_chars and lay them out themselves, and formatFixed hands NaN, infinities and magnitudes
 * from 1e21 up to formatDouble.
 */
#include "core/utils/number_text.h"

#include "core/utils/text_rules.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace core::utils {

namespace {

// ASCII digits only: QChar::isDigit also accepts digits of other scripts, for which subtracting
// '0' does not give the digit's value.
bool isDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

int hexValue(QChar c) {
  if (isDigit(c)) {
    return c.unicode() - u'0';
  }
  // Setting bit 0x20 maps 'A'..'F' onto 'a'..'f', so one range test serves both cases.
  const char16_t lower = c.unicode() | 0x20;
  if (lower >= u'a' && lower <= u'f') {
    return lower - u'a' + 10;
  }
  return -1;
}

QStringView trimView(QStringView text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isTrimSpace(text[begin])) {
    ++begin;
  }
  while (end > begin && isTrimSpace(text[end - 1])) {
    --end;
  }
  return text.mid(begin, end - begin);
}

// strtod follows LC_NUMERIC, which the application sets from the environment; numbers in
// data never use a locale's decimal comma.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

std::optional<qint64> parseInt(QStringView text, IntSyntax syntax) {
  QStringView s = trimView(text);
  bool negative = false;
  if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
    negative = s[0] == u'-';
    s = s.mid(1);
  }
  int base = 10;
  // A bare "0x" stays in base 10, where the 'x' is refused as a digit. The sign is already off, so
  // "-0Xff" arrives here as "0Xff".
  if (syntax == IntSyntax::decimalOrHex && s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
    base = 16;
    s = s.mid(2);
  }
  // Catches blank text and a lone sign, for which the loop below would not run and the result
  // would be 0.
  if (s.isEmpty()) {
    return std::nullopt;
  }
  // Accumulate as a negative number, whose range holds the most negative value.
  const qint64 min = std::numeric_limits<qint64>::min();
  qint64 acc = 0;
  for (const QChar c : s) {
    const int digit = base == 16 ? hexValue(c) : (isDigit(c) ? c.unicode() - u'0' : -1);
    if (digit < 0) {
      return std::nullopt;
    }
    // Tests acc * base - digit against min before computing it, since signed overflow is
    // undefined. With acc = -922337203685477580 in base 10, digit 8 gives that same bound and
    // passes, landing on min; digit 9 gives a bound of -922337203685477579 and is refused.
    if (acc < (min + digit) / base) {
      return std::nullopt;
    }
    acc = acc * base - digit;
  }
  if (negative) {
    return acc;
  }
  // min has no positive counterpart, so "9223372036854775808" ends here, while the same digits
  // after a minus sign were returned above.
  if (acc == min) {
    return std::nullopt;
  }
  return -acc;
}

std::optional<double> parseDouble(QStringView text) {
  const QStringView s = trimView(text);
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
    negative = s[i] == u'-';
    ++i;
  }
  const QStringView body = s.mid(i);
  // Both words are matched with their exact case. A sign before NaN is accepted and has no effect.
  if (body == u"NaN") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (body == u"Infinity") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  qsizetype digits = 0;
  while (i < s.size() && isDigit(s[i])) {
    ++i;
    ++digits;
  }
  if (i < s.size() && s[i] == u'.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      ++i;
      ++digits;
    }
  }
  // digits counts both sides of the point, so ".5" and "5." pass while "." and "e5" fail.
  if (digits == 0) {
    return std::nullopt;
  }
  if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
    ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
      ++i;
    }
    qsizetype exponentDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
      ++i;
      ++exponentDigits;
    }
    if (exponentDigits == 0) {
      return std::nullopt;
    }
  }
  // The whole text must be used up before the conversion, because strtod_l would stop quietly at
  // the comma of "1,5" and would read "0x10" as hexadecimal.
  if (i != s.size()) {
    return std::nullopt;
  }
  // Only ASCII is left, so the Latin-1 form is the same text.
  const QByteArray ascii = s.toLatin1();
  // The sign is still part of s, so the conversion applies it, and "-0" gives -0.0.
  return strtod_l(ascii.constData(), nullptr, cLocale());
}

QString formatInt(qint64 value) {
  return QString::number(value);
}

QString formatDouble(double value) {
  if (std::isnan(value)) {
    return QStringLiteral("NaN");
  }
  if (std::isinf(value)) {
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
  }
  // Zero is settled here because value < 0 further down is false for -0.0 and would lose its sign.
  if (value == 0) {
    return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
  }
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::scientific);
  const std::string_view sci(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  const std::size_t ePos = sci.find('e');
  std::string digits;
  for (const char c : sci.substr(0, ePos)) {
    if (c != '.') {
      digits.push_back(c);
    }
  }
  // value = 0.d1d2...dk * 10^n
  const int k = static_cast<int>(digits.size());
  // Scientific form has one digit before the point and 0.d1d2 form has none, hence the + 1:
  // 123.456 is "1.23456e+02", so k = 6 and n = 3.
  const int n = std::atoi(std::string(sci.substr(ePos + 1)).c_str()) + 1;

  std::string out = value < 0 ? "-" : "";
  // No digit falls behind the point, and zeros fill up to it: 1e20 has k = 1 and n = 21, so 20
  // zeros follow the "1".
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    // 1.5e-6 has digits "15" and n = -5, which gives "0.", five zeros and "15". 1e-7 has n = -6
    // and takes the exponent form.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    const int exponent = n - 1;
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    out += std::to_string(std::abs(exponent));
  }
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString formatFixed(double value, int fractionDigits) {
  Q_ASSERT(fractionDigits >= 0 && fractionDigits <= 20);
  // The 1e21 limit also bounds the buffer below: 21 whole digits, the point and 1074 decimals make
  // 1096 characters.
  if (std::isnan(value) || std::isinf(value) || std::fabs(value) >= 1e21) {
    return formatDouble(value);
  }
  // Every double has a finite decimal expansion of at most 1074 fraction digits, so this
  // text is the exact value and the rounding below sees the true digits.
  constexpr int kExactDigits = 1074;
  std::array<char, 1100> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                    std::chars_format::fixed, kExactDigits);
  const std::string exact(buffer.data(), result.ptr);
  const std::size_t point = exact.find('.');
  std::string whole = exact.substr(0, point);
  std::string fraction = exact.substr(point + 1);
  // The digits are exact, so the first dropped one decides alone: 5 or more means at least half.
  const bool roundUp = fraction[static_cast<std::size_t>(fractionDigits)] >= '5';
  fraction.resize(static_cast<std::size_t>(fractionDigits));
  if (roundUp) {
    // Joining both parts lets a carry cross the point: 9.96 to one decimal is "99", turns into
    // "100" and splits into "10" and "0".
    std::string all = whole + fraction;
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') {
      all[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[static_cast<std::size_t>(i)];
    }
    // A carry can lengthen only the whole part, so the split is counted from the right.
    whole = all.substr(0, all.size() - fraction.size());
    fraction = all.substr(all.size() - fraction.size());
  }
  // This is false for -0.0, which is therefore written without a sign, while -0.04 to one decimal
  // gives "-0.0".
  std::string out = value < 0 ? "-" : "";
  out += whole;
  if (fractionDigits > 0) {
    out += '.';
    out += fraction;
  }
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace core::utils
