/*
 * Turns a double into text by splitting the mask into sections, parsing one into a Layout and
 * filling that with rounded decimal digits. FormatFloat picks a section by the sign of the value
 * and has Digits round to the places that section allows. Only then is it known whether the result
 * shows as zero, which can switch the section again. After such a switch the layout and the digits
 * are both made anew, since sections may differ in their number of decimals.
 */
#include "platform/gui/FloatFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Splits the mask at ";" outside quotes.
std::vector<std::string> Sections(std::string_view mask) {
  // Starting with one empty section gives the caller a sections[0] even for an empty mask. Quote
  // marks stay in the text because Parse needs them to tell literals from placeholders.
  std::vector<std::string> out(1);
  char quote = 0;
  for (char c : mask) {
    if (quote) {
      if (c == quote) quote = 0;
      out.back() += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      out.back() += c;
    } else if (c == ';') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

struct Layout {
  std::string prefix, suffix;
  int minInt = 0;
  int minFrac = 0;
  int maxFrac = 0;
  bool thousands = false;
  bool hasDigits = false;
};

Layout Parse(const std::string& section) {
  Layout l;
  bool inFrac = false;
  bool seenZero = false;
  int intCount = 0;  // placeholders from the first '0' on
  char quote = 0;
  std::string pending;  // literal text since the last placeholder
  for (char c : section) {
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        pending += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    const bool placeholder = c == '0' || c == '#' || c == '.' || c == ',';
    if (!placeholder) {
      pending += c;
      continue;
    }
    if (!l.hasDigits) l.prefix = pending;
    pending.clear();
    l.hasDigits = true;
    if (c == '.') {
      inFrac = true;
    } else if (c == ',') {
      if (!inFrac) l.thousands = true;
    } else if (inFrac) {
      ++l.maxFrac;
      // A '0' also forces the optional places before it: "0.0#" gives minFrac 1 and maxFrac 2,
      // while "0.#0" gives 2 and 2.
      if (c == '0') l.minFrac = l.maxFrac;
    } else {
      if (c == '0') seenZero = true;
      // From the first '0' on, a '#' counts as forced too: "##0" gives 1, "0##" gives 3.
      if (seenZero) ++intCount;
    }
  }
  if (l.hasDigits)
    l.suffix = pending;
  else
    l.prefix = pending;
  l.minInt = intCount;
  return l;
}

// The decimal digits of |v| rounded half away from zero to `decimals`
// places, taken from its 15 significant digits: integer and fraction parts.
void Digits(double v, int decimals, std::string& intPart, std::string& fracPart) {
  char buf[64];
  // Fifteen digits hide the binary error: 1.005 is stored slightly too low but prints as
  // 1.00500000000000e+00, so two decimals give 1.01.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  // buf: d.dddddddddddddde[+-]xx
  std::string mant;
  mant += buf[0];
  int i = 2;
  for (; buf[i] != 'e'; ++i) mant += buf[i];
  const int exp = std::atoi(buf + i + 1);
  // Value = 0.mant * 10^(exp + 1); point after (exp + 1) digits.
  int point = exp + 1;
  std::string digits = mant;
  if (point < 0) {
    // 0.05 has exponent -2, so point is -1 and one zero goes in front; all digits then lie after
    // the point.
    digits.insert(0, static_cast<std::size_t>(-point), '0');
    point = 0;
  }
  // Padding makes sure that the rounding digit at index keep exists, also for large values with
  // more than 15 integer digits.
  if (static_cast<int>(digits.size()) < point + decimals + 1)
    digits.append(static_cast<std::size_t>(point + decimals + 1 - static_cast<int>(digits.size())), '0');
  const int keep = point + decimals;
  const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int k = keep - 1;
    for (; k >= 0; --k) {
      if (digits[static_cast<std::size_t>(k)] == '9') {
        digits[static_cast<std::size_t>(k)] = '0';
      } else {
        ++digits[static_cast<std::size_t>(k)];
        break;
      }
    }
    // The carry ran through all kept digits: 9.99 to one decimal leaves "00", which becomes "100"
    // with the point after two digits, so 10.0.
    if (k < 0) {
      digits.insert(0, 1, '1');
      ++point;
    }
  }
  intPart = digits.substr(0, static_cast<std::size_t>(point));
  fracPart = digits.substr(static_cast<std::size_t>(point));
}

std::string General(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

std::string FormatFloat(std::string_view mask, double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
  const std::vector<std::string> sections = Sections(mask);
  const bool negative = value < 0;
  std::string section = sections[0];
  bool useSign = negative;
  // A negative section writes its own sign; without one, or with an empty one, the first section
  // is used behind a minus.
  if (negative && sections.size() >= 2 && !sections[1].empty()) {
    section = sections[1];
    useSign = false;
  }
  Layout l = Parse(section);
  if (!l.hasDigits && l.prefix.empty() && l.suffix.empty()) return General(value);
  std::string intPart, fracPart;
  Digits(value, l.maxFrac, intPart, fracPart);
  // Zero is judged after rounding, so 0.001 under "0.00" counts as zero and -0.001 loses its
  // minus.
  const bool zero = intPart.find_first_not_of('0') == std::string::npos &&
                    fracPart.find_first_not_of('0') == std::string::npos;
  if (zero && sections.size() >= 3 && !sections[2].empty()) {
    l = Parse(sections[2]);
    Digits(0.0, l.maxFrac, intPart, fracPart);
    useSign = false;
  } else if (zero && negative && useSign) {
    useSign = false;
  } else if (zero && negative && sections.size() >= 2 && !sections[1].empty()) {
    // A negative value that rounds to zero shows in the positive section.
    l = Parse(sections[0]);
    Digits(0.0, l.maxFrac, intPart, fracPart);
  }
  if (!l.hasDigits) return l.prefix;

  // Integer digits: no leading zeros beyond the forced ones.
  const std::size_t nz = intPart.find_first_not_of('0');
  // With no forced integer digit nothing stands before the point: 0.5 under "#.0" gives ".5".
  intPart = nz == std::string::npos ? std::string() : intPart.substr(nz);
  if (static_cast<int>(intPart.size()) < l.minInt)
    intPart.insert(0, static_cast<std::size_t>(l.minInt - static_cast<int>(intPart.size())), '0');
  if (l.thousands) {
    // Working from the right keeps the remaining positions valid. Padding came first, so forced
    // zeros are grouped too: 5 under "0,000" gives "0,005".
    for (int pos = static_cast<int>(intPart.size()) - 3; pos > 0; pos -= 3)
      intPart.insert(static_cast<std::size_t>(pos), 1, ',');
  }
  // Fraction digits: optional trailing zeros dropped.
  while (static_cast<int>(fracPart.size()) > l.minFrac && fracPart.back() == '0') fracPart.pop_back();

  std::string out = useSign ? "-" : "";
  out += l.prefix;
  out += intPart;
  // The point appears only with digits after it: 3 under "0.##" gives "3".
  if (!fracPart.empty()) out += '.' + fracPart;
  out += l.suffix;
  return out;
}

}  // namespace platform
