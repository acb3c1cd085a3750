/*
 * Makes disabled text legible. Candidates step in twentieths from the palette's disabled grey
 * towards its active text colour, and the first whose contrast ratio with the disabled base
 * reaches 4.5 is kept.
 */
#include "app/readable_palette.h"

#include <algorithm>
#include <cmath>

namespace corvex::gui {
namespace {

// The least contrast text needs against its background to be read easily.
constexpr double kReadableContrast = 4.5;

// Relative luminance as the sRGB standard defines it.
double Luminance(const QColor& color) {
  const auto linear = [](double channel) {
    // The piecewise sRGB transfer curve: linear below 0.04045, a 2.4 power above it.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
         0.0722 * linear(color.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// From 1 (equal colours) to 21 (black on white).
double ContrastRatio(const QColor& first, const QColor& second) {
  const double lighter = std::max(Luminance(first), Luminance(second));
  const double darker = std::min(Luminance(first), Luminance(second));
  // The 0.05 offsets bound the ratio; black on white gives 1.05 / 0.05 = 21.
  return (lighter + 0.05) / (darker + 0.05);
}

}  // namespace

QPalette WithReadableDisabledText(QPalette palette) {
  const QColor background = palette.color(QPalette::Disabled, QPalette::Base);
  const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
  const QColor enabled = palette.color(QPalette::Active, QPalette::Text);
  constexpr int kSteps = 20;
  // Step 0 is the grey itself, so a grey that is already readable stays unchanged.
  for (int step = 0; step <= kSteps; ++step) {
    const QColor candidate = Mix(grey, enabled, static_cast<double>(step) / kSteps);
    if (ContrastRatio(candidate, background) >= kReadableContrast) {
      palette.setColor(QPalette::Disabled, QPalette::Text, candidate);
      return palette;
    }
  }
  // Even if the active text colour falls short, it is the closest candidate and is used.
  palette.setColor(QPalette::Disabled, QPalette::Text, enabled);
  return palette;
}

}  // namespace corvex::gui
