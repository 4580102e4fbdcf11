/*
 * Converts 8-bit sRGB colours to hue, chroma and tone, and finds a colour for a requested triple.
 * Forwards, Cam16::fromArgb linearizes the channels to 0..100 and goes through XYZ and adapted
 * cone responses to hue and chroma, while tone comes from luminance alone. Backwards, solveToArgb
 * tries findResultByJ first; if that reports 0, bisectToLimit looks for the colour on the surface
 * of the RGB cube that has the wanted hue and luminance, and chroma is what gives way. An Hct is
 * then measured from the colour found, so its values can differ from those requested.
 */
#include "core/theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace core::theme {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

constexpr Mat3 kSrgbToXyz{{{0.41233895, 0.35762064, 0.18051042},
                           {0.2126, 0.7152, 0.0722},
                           {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToCam16Rgb{{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}};
// Linear RGB to cone responses already scaled by the adaptation of the default viewing
// conditions, and its inverse; kept as literals so the solver's rounding matches.
constexpr Mat3 kScaledDiscountFromLinrgb{{{0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
                                          {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
                                          {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076}}};
constexpr Mat3 kLinrgbFromScaledDiscount{{{1373.2198709594231, -1100.4251190754821, -7.278681089101213},
                                          {-271.815969077903, 559.6580465940733, -32.46047482791194},
                                          {1.9622899599665666, -57.173814538844006, 308.7233197812385}}};
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};

Vec3 multiply(const Vec3& v, const Mat3& m) {
  return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2], v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
          v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
}

// Halves go up, towards positive infinity: -2.5 becomes -2, where std::round would give -3.
double javaRound(double x) { return std::floor(x + 0.5); }
double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }

// The straight piece near black meets the cube root at e: kappa * e is 8, so both sides give
// 24/116 there. labF(0) is 16/116, which makes L* come out as 0 for black.
double labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}
// Undoes labF by testing the cube against the same joint. Tone 50 arrives as 66/116, whose cube is
// about 0.184, so yFromLstar returns about 18.4.
double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// Alpha is set to 255 here, so no colour built by this function equals 0; findResultByJ relies on
// that to use 0 for "no result".
Argb argbFromRgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<Argb>(r & 255) << 16) | (static_cast<Argb>(g & 255) << 8) |
         static_cast<Argb>(b & 255);
}

struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
  Vec3 rgbD;
};

// Built on the first call and shared from then on; initialization of a local static is
// thread-safe. aw is computed for the white point with the formula fromArgb applies to a colour,
// so sRGB white gets a j of about 100.
const ViewingConditions& defaultConditions() {
  static const ViewingConditions vc = [] {
    const Vec3 white{95.047, 100.0, 108.883};
    const double adaptingLuminance = (200.0 / kPi) * color_math::yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const Vec3 rgbW = multiply(white, kXyzToCam16Rgb);
    // With surround 2.0, f is 1.0 and c is 0.69; the other branch of c serves darker surrounds,
    // where f is below 0.9.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    const double nc = f;
    // d mixes full adaptation, which would scale white to 100 in every channel, with none, a
    // factor of 1. Here d is about 0.85.
    const Vec3 rgbD{d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d, d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = (k4 * adaptingLuminance) + (0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance));
    const double n = color_math::yFromLstar(backgroundLstar) / white[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
      const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
      rgbA[i] = (400.0 * factor) / (factor + 27.13);
    }
    const double aw = ((2.0 * rgbA[0]) + rgbA[1] + (0.05 * rgbA[2])) * nbb;
    return ViewingConditions{n, aw, nbb, nbb, c, nc, fl, std::pow(fl, 0.25), z, rgbD};
  }();
  return vc;
}

// --- The solver: finds the sRGB colour of a hue, chroma and tone. ---

double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

// Like delinearized but neither rounded nor clamped, since bisectToLimit needs the fraction to
// tell which planes a value lies between.
double trueDelinearized(double component) {
  const double normalized = component / 100.0;
  const double v = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return v * 255.0;
}

double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  // An input beyond 400 in size makes the quotient negative; it becomes 0, because pow of a
  // negative base with a fractional exponent is NaN.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

double hueOf(const Vec3& linrgb) {
  const Vec3 sd = multiply(linrgb, kScaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(sd[0]);
  const double gA = chromaticAdaptation(sd[1]);
  const double bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True when, turning upwards from a, b is met before c, even across the jump from pi to -pi. For
// 3.0, -3.0 and -2.0 the distances from a are about 0.28 and 1.28, so the order holds.
bool areInCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

double intercept(double source, double mid, double target) { return (mid - source) / (target - source); }

Vec3 lerpPoint(const Vec3& source, double t, const Vec3& target) {
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

// Moves along the segment until the given channel reaches the coordinate: from 20 to 60 with
// coordinate 30, all three channels go a quarter of the way. The ends must differ on that axis, or
// intercept divides by zero. Luminance is linear in the channels, so ends of equal luminance give
// a point that has it too.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  return lerpPoint(source, intercept(source[axis], coordinate, target[axis]), target);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// Colours of one luminance form a plane, and this cuts it with edge n of the RGB cube: 0 to 3 run
// along red, 4 to 7 along green, 8 to 11 along blue. The other two channels sit at 0 or 100. With
// y = 50, edge 4 gives green 50 / 0.7152, about 69.9, whereas edge 0 would need red 235 and
// returns the -1 marker.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double g = coordA, b = coordB, r = (y - g * kG - b * kB) / kR;
    return isBounded(r) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
  }
  if (n < 8) {
    const double b = coordA, r = coordB, g = (y - r * kR - b * kB) / kG;
    return isBounded(g) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
  }
  const double r = coordA, g = coordB, b = (y - r * kR - g * kG) / kB;
  return isBounded(b) ? Vec3{r, g, b} : Vec3{-1.0, -1.0, -1.0};
}

// Finds two neighbouring corners of that cut whose hues enclose the target. Each further corner
// lying inside the current arc replaces one end, so the arc shrinks around the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue) {
  Vec3 left{-1.0, -1.0, -1.0};
  Vec3 right = left;
  double leftHue = 0.0, rightHue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    if (mid[0] < 0) {
      continue;
    }
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first corner both ends are equal and the arc is empty, so the order test would
    // reject everything; uncut lets the second corner in regardless.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

// Linear values where a channel's 8-bit value changes; bisecting over them ends exact.
const std::array<double, 255>& criticalPlanes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) {
      // Entry i is the boundary between 8-bit levels i and i + 1, taken at i + 0.5; 256 levels
      // have 255 such boundaries.
      const double v = (i + 0.5) / 255.0;
      p[i] = 100.0 * (v <= 0.040449936 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return p;
  }();
  return planes;
}

// Narrows the segment from bisectToSegment one channel at a time, until its ends lie between
// neighbouring planes, and returns the middle. Points move only along the segment, so luminance
// holds while the hue closes in on the target.
Vec3 bisectToLimit(double y, double targetHue) {
  auto segment = bisectToSegment(y, targetHue);
  Vec3 left = segment[0];
  double leftHue = hueOf(left);
  Vec3 right = segment[1];
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) {
      continue;
    }
    int lPlane = -1;
    int rPlane = 255;
    // Plane i sits at level i + 0.5, hence the subtraction, and rounding goes outwards so that the
    // planes enclose the segment. Levels 10.2 and 200.7 give planes 9 and 201. The extremes -1 and
    // 255 lie just outside the table, but a middle plane is taken only when the two are more than
    // one apart, so the index stays within 0 to 254.
    if (left[axis] < right[axis]) {
      lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
    } else {
      lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
    }
    // Eight halvings are enough for the widest span, 256 planes from -1 to 255.
    for (int i = 0; i < 8; ++i) {
      if (std::abs(rPlane - lPlane) <= 1) {
        break;
      }
      const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      const Vec3 mid = setCoordinate(left, criticalPlanes()[mPlane], right, axis);
      const double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

Argb argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(color_math::delinearized(linrgb[0]), color_math::delinearized(linrgb[1]),
                     color_math::delinearized(linrgb[2]));
}

// Newton's method on J; 0 when the colour is outside the sRGB gamut.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  // A starting guess only: y = 18.4 gives j of about 47. Each round then runs the steps of
  // Cam16::fromArgb backwards for this j, and compares the luminance it gets with y.
  double j = std::sqrt(y) * 11.0;
  const ViewingConditions& vc = defaultConditions();
  const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // Guards the division for j = 0 and keeps a request without chroma at exactly zero.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled{inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) {
      return 0;
    }
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) {
      return 0;
    }
    // The upper limit is checked only on the accepted round, as earlier guesses may overshoot and
    // still come back. The slack of 0.01 is absorbed by the clamp in delinearized. The fifth round
    // is accepted whatever difference in luminance remains.
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) {
        return 0;
      }
      return argbFromLinrgb(linrgb);
    }
    // Luminance grows roughly with the square of j, so its slope is taken as 2 * fnj / j. With j =
    // 50, fnj = 20 and y = 18 the next j is 47.5.
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}


}  // namespace

namespace color_math {

double linearized(int component) {
  const double normalized = component / 255.0;
  // The threshold is 0.0031308 * 12.92, the same joint delinearized uses from the other side;
  // levels 0 to 10 fall on the straight piece.
  return normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                   : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double component) {
  const double normalized = component / 100.0;
  const double v = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(javaRound(v * 255.0)), 0, 255);
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double lstarFromArgb(Argb argb) {
  const double r = linearized(static_cast<int>((argb >> 16) & 255));
  const double g = linearized(static_cast<int>((argb >> 8) & 255));
  const double b = linearized(static_cast<int>(argb & 255));
  const double y = kSrgbToXyz[1][0] * r + kSrgbToXyz[1][1] * g + kSrgbToXyz[1][2] * b;
  return 116.0 * labF(y / 100.0) - 16.0;
}

Argb argbFromLstar(double lstar) {
  const int c = delinearized(yFromLstar(lstar));
  return argbFromRgb(c, c, c);
}

// fmod keeps the sign, so -30 stays -30 and needs the added turn to become 330; 725 becomes 5.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) {
    degrees += 360.0;
  }
  return degrees;
}

}  // namespace color_math

Cam16 Cam16::fromArgb(Argb argb) {
  const ViewingConditions& vc = defaultConditions();
  const Vec3 lin{color_math::linearized(static_cast<int>((argb >> 16) & 255)),
                 color_math::linearized(static_cast<int>((argb >> 8) & 255)),
                 color_math::linearized(static_cast<int>(argb & 255))};
  const Vec3 xyz = multiply(lin, kSrgbToXyz);
  const Vec3 rgbC = multiply(xyz, kXyzToCam16Rgb);
  Vec3 rgbA{};
  for (int i = 0; i < 3; ++i) {
    const double d = vc.rgbD[i] * rgbC[i];
    const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
    // The power is taken of the absolute value and the sign put back, since a cone response can be
    // negative and pow would then give NaN.
    rgbA[i] = signum(d) * 400.0 * af / (af + 27.13);
  }
  const double a = (11.0 * rgbA[0] + -12.0 * rgbA[1] + rgbA[2]) / 11.0;
  const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
  const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
  const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
  const double atanDegrees = std::atan2(b, a) * 180.0 / kPi;
  const double hue = atanDegrees < 0 ? atanDegrees + 360.0 : (atanDegrees >= 360 ? atanDegrees - 360.0 : atanDegrees);
  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
  const double t = p1 * std::hypot(a, b) / (u + 0.305);
  const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
  const double chroma = alpha * std::sqrt(j / 100.0);
  return Cam16{hue, chroma, j};
}

// The colour is stored as given, alpha included, so toArgb returns it unchanged; the measured
// values ignore alpha.
Hct::Hct(Argb argb) : argb_(argb) {
  const Cam16 cam = Cam16::fromArgb(argb);
  hue_ = cam.hue;
  chroma_ = cam.chroma;
  tone_ = color_math::lstarFromArgb(argb);
}

Hct Hct::fromArgb(Argb argb) { return Hct(argb); }

Hct Hct::from(double hue, double chroma, double tone) { return Hct(solveToArgb(hue, chroma, tone)); }

Argb Hct::solveToArgb(double hue, double chroma, double tone) {
  // Without chroma, or at either end of the tone range, hue has no effect, so a grey is returned
  // directly. This also keeps y = 0 away from the solver, which divides by values derived from it.
  if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
    return color_math::argbFromLstar(tone);
  }
  const double hueRadians = color_math::sanitizeDegrees(hue) / 180.0 * kPi;
  const double y = color_math::yFromLstar(tone);
  if (const Argb exact = findResultByJ(hueRadians, chroma, y); exact != 0) {
    return exact;
  }
  // Reached when the requested chroma does not fit into sRGB at this hue and tone.
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

}  // namespace core::theme
