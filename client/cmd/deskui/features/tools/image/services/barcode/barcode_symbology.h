#pragma once

// Our own one-dimensional barcode encoders. Library writers reject contents we accept (a
// 12-digit EAN-13 without its check digit, every UPC-E form) and pick Code 128 sets their own way,
// and the pages show these exact validation texts, so the patterns are built here from the
// published symbol tables. Pure; any thread.

#include <QString>

#include <stdexcept>
#include <vector>

namespace features::image_tools {

// A rejected content. what() is the type name, ": " and the message, which is what the pages show.
class BarcodeException final : public std::runtime_error {
 public:
  explicit BarcodeException(const QString& message);
  [[nodiscard]] const QString& message() const { return message_; }
  // "BarcodeException: " followed by the message.
  [[nodiscard]] QString text() const;

 private:
  QString message_;
};

// One element of a laid-out symbol: a run of equal modules (dark bar or space).
struct BarcodeElement final {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  bool dark = false;
};

class BarcodeSymbology {
 public:
  virtual ~BarcodeSymbology() = default;

  // The symbology name of the messages: "CODE 128", "EAN 13", ...
  [[nodiscard]] virtual QString name() const = 0;
  // The modules of the whole symbol from the first bar to the last, no quiet zone; raises
  // BarcodeException for a content the symbology does not take.
  [[nodiscard]] virtual std::vector<bool> modules(const QString& data) const = 0;
  // The line a reader prints under the bars: the digits with their check digit for EAN/UPC,
  // the content between asterisks for Code 39, the content otherwise.
  [[nodiscard]] virtual QString humanReadable(const QString& data) const { return data; }

  // Raises the same BarcodeException as modules().
  void verify(const QString& data) const { (void)modules(data); }
  // The modules spread evenly over the width, each run of equal modules one element spanning
  // the whole height.
  [[nodiscard]] std::vector<BarcodeElement> layout(const QString& data, double width, double height) const;
};

// Modulo-10 check digit of EAN/UPC over the given digits (weights 3, 1, 3, ... from the right).
[[nodiscard]] int eanCheckDigit(const QString& digits);
// The 11-digit UPC-A number of a 6-, 7- or 8-digit UPC-E content (its check digit, when given,
// appended so 12 digits result); empty when the content is not such a form.
[[nodiscard]] QString upcEToUpcA(const QString& data);
// The six UPC-E digits of an 11- or 12-digit UPC-A number with number system 0 or 1; empty when
// the zero-suppression rules cannot compress it.
[[nodiscard]] QString upcAToUpcE(const QString& upcA);

// The encoders by name. "Code128", "Code39", "Code93", "EAN13", "EAN8", "UPCA", "UPCE", "ITF".
[[nodiscard]] const BarcodeSymbology& code128Symbology();
[[nodiscard]] const BarcodeSymbology& code39Symbology();
[[nodiscard]] const BarcodeSymbology& code93Symbology();
[[nodiscard]] const BarcodeSymbology& ean13Symbology();
[[nodiscard]] const BarcodeSymbology& ean8Symbology();
[[nodiscard]] const BarcodeSymbology& upcASymbology();
[[nodiscard]] const BarcodeSymbology& upcESymbology();
[[nodiscard]] const BarcodeSymbology& itfSymbology();

// Longest content Code 128, Code 39 and Code 93 take; ITF takes 1000 digits.
inline constexpr int kBarcodeMaxTextLength = 80;
inline constexpr int kItfMaxDigits = 1000;

}  // namespace features::image_tools
