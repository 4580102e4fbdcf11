/*
 * Pins the edges of the number parsers and formatters with tables of inputs and expected results:
 * the ends of the 64-bit range, refused spellings, signed zeros and the points where formatDouble
 * changes its layout. Another test feeds formatDouble's text back to parseDouble and expects the
 * same double. EXPECT_EQ holds NaN unequal to itself and -0.0 equal to 0.0, so a parsed NaN is
 * checked apart and formatted results are compared as text.
 */
#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core::utils {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, ParseInt) {
  struct Case {
    QString text;
    IntSyntax syntax;
    // std::nullopt means the text must be refused. Comparing optionals keeps that apart from a
    // parsed 0, which "-0" must give.
    std::optional<qint64> value;
  };
  // The largest and smallest values are read, and one step beyond either is refused. "0x1F" is
  // tried under both syntaxes: in decimal the 'x' is no digit, in hex it is 1 * 16 + 15 = 31.
  // "0x8000000000000000" is 2^63, one past the maximum, so hex digits are read as a magnitude and
  // not as the bit pattern of a negative number.
  const Case cases[] = {
      {QStringLiteral("42"), IntSyntax::decimal, 42},
      {QStringLiteral(" +7\n"), IntSyntax::decimal, 7},
      {QStringLiteral("\uFEFF8080"), IntSyntax::decimal, 8080},
      {QStringLiteral("-0"), IntSyntax::decimal, 0},
      {QStringLiteral("007"), IntSyntax::decimal, 7},
      {QStringLiteral("9223372036854775807"), IntSyntax::decimal, std::numeric_limits<qint64>::max()},
      {QStringLiteral("-9223372036854775808"), IntSyntax::decimal, std::numeric_limits<qint64>::min()},
      {QStringLiteral("9223372036854775808"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("-9223372036854775809"), IntSyntax::decimal, std::nullopt},
      {QString(), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("  "), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("-"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("1 2"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("1.0"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("1e3"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("+-1"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("\uFF11"), IntSyntax::decimal, std::nullopt},  // full-width digit
      {QStringLiteral("0x1F"), IntSyntax::decimal, std::nullopt},
      {QStringLiteral("0x1F"), IntSyntax::decimalOrHex, 31},
      {QStringLiteral("-0Xff"), IntSyntax::decimalOrHex, -255},
      {QStringLiteral("0x"), IntSyntax::decimalOrHex, std::nullopt},
      {QStringLiteral("0x7fffffffffffffff"), IntSyntax::decimalOrHex, std::numeric_limits<qint64>::max()},
      {QStringLiteral("0x8000000000000000"), IntSyntax::decimalOrHex, std::nullopt},
      {QStringLiteral("12"), IntSyntax::decimalOrHex, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseInt(c.text, c.syntax), c.value) << c.text.toStdString();
  }
}

TEST(NumberText, ParseDouble) {
  struct Case {
    QString text;
    std::optional<double> value;
  };
  // A magnitude out of range is still a value: "1e400" reads as infinity and "1e-400" as zero.
  // "inf", "nan" and "0x10" are spellings that strtod would take by itself, so these rows show
  // that the parser's own grammar decides.
  const Case cases[] = {
      {QStringLiteral("1.5"), 1.5},
      {QStringLiteral(" -2 "), -2.0},
      {QStringLiteral(".5"), 0.5},
      {QStringLiteral("5."), 5.0},
      {QStringLiteral("+1e3"), 1000.0},
      {QStringLiteral("1E-2"), 0.01},
      {QStringLiteral("0.1"), 0.1},
      {QStringLiteral("1e400"), kInf},
      {QStringLiteral("-1e400"), -kInf},
      {QStringLiteral("1e-400"), 0.0},
      {QStringLiteral("Infinity"), kInf},
      {QStringLiteral("-Infinity"), -kInf},
      {QString(), std::nullopt},
      {QStringLiteral("."), std::nullopt},
      {QStringLiteral("e5"), std::nullopt},
      {QStringLiteral("1e"), std::nullopt},
      {QStringLiteral("1,5"), std::nullopt},
      {QStringLiteral("inf"), std::nullopt},
      {QStringLiteral("nan"), std::nullopt},
      {QStringLiteral("0x10"), std::nullopt},
      {QStringLiteral("1 .5"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseDouble(c.text), c.value) << c.text.toStdString();
  }
  // NaN has no row in the table because it never compares equal, not even to a correct result.
  const auto nan = parseDouble(u"NaN");
  // ASSERT ends the test here on an empty optional, before the next line dereferences it.
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(NumberText, FormatDoubleShortest) {
  struct Case {
    double value;
    const char* text;
  };
  // Neighbouring rows sit on the two sides of a layout change: 1e20 is written out and 1e21 is
  // not, 1e-6 is written out and 1e-7 is not. 0.1 + 0.2 needs 17 digits to be told from 0.3.
  // 5e-324 and 1.7976931348623157e308 are the smallest positive and the largest finite double.
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {3.0, "3.0"},
      {-3.0, "-3.0"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {0.25, "0.25"},
      {1.5, "1.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {123.456, "123.456"},
      {1e20, "100000000000000000000.0"},
      {1e21, "1e+21"},
      {1.5e21, "1.5e+21"},
      {-1e21, "-1e+21"},
      {123456789012345680000.0, "123456789012345680000.0"},
      {1e-6, "0.000001"},
      {1.5e-6, "0.0000015"},
      {1e-7, "1e-7"},
      {1.25e-7, "1.25e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatDouble(c.value).toStdString(), c.text);
  }
}

TEST(NumberText, FormatDoubleReadsBack) {
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal is already rounded
  // before the trip starts; what must survive is the stored double. 1e-5 and 6.02214076e23 take
  // the leading-zero and the exponent layout.
  for (const double v : {0.1, 2.0 / 3.0, 1e-5, 6.02214076e23, 9007199254740993.0, -4.35}) {
    EXPECT_EQ(parseDouble(formatDouble(v)), v) << formatDouble(v).toStdString();
  }
}

TEST(NumberText, FormatFixed) {
  struct Case {
    double value;
    int digits;
    const char* text;
  };
  // 9.96, 99.95 and 999.9999 make the carry run through the point into a new leading digit. -0.04
  // keeps its sign on rounding to zero, while -0.0 is written without one. 5e-324 has the longest
  // expansion a double can have, with 1074 decimals, and its first 20 are zeros.
  const Case cases[] = {
      {1.0, 1, "1.0"},
      {1.5, 1, "1.5"},
      {1536.0 / 1024.0, 1, "1.5"},
      {2.0, 1, "2.0"},
      {1024.0, 1, "1024.0"},
      {5120.0, 1, "5120.0"},
      {0.0, 1, "0.0"},
      {12.34, 1, "12.3"},
      {87.65, 1, "87.7"},   // 87.65 is stored a little above .65
      {150.0, 1, "150.0"},
      {92.34, 1, "92.3"},
      {0.5, 2, "0.50"},
      {3.5, 3, "3.500"},
      {50.0, 2, "50.00"},
      {0.125, 2, "0.13"},   // exact half: away from zero
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {1.005, 2, "1.00"},   // stored below the half
      {9.96, 1, "10.0"},
      {99.95, 1, "100.0"},  // stored above the half
      {999.9999, 2, "1000.00"},
      {-1.25, 1, "-1.3"},
      {-0.04, 1, "-0.0"},
      {-0.0, 1, "0.0"},
      {4321.12345678, 5, "4321.12346"},
      {123456789012345.0, 3, "123456789012345.000"},
      {1e21, 2, "1e+21"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
      {-kInf, 1, "-Infinity"},
      {5e-324, 20, "0.00000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatFixed(c.value, c.digits).toStdString(), c.text) << c.value << " " << c.digits;
  }
}

TEST(NumberText, FormatInt) {
  EXPECT_EQ(formatInt(0), QStringLiteral("0"));
  EXPECT_EQ(formatInt(-42), QStringLiteral("-42"));
  // The minimum has no positive counterpart, so formatting by negating first would overflow here.
  EXPECT_EQ(formatInt(std::numeric_limits<qint64>::min()), QStringLiteral("-9223372036854775808"));
}

}  // namespace
}  // namespace core::utils
