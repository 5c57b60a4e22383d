/*
 * Turns a string into display lines and measures or draws them on a canvas. Prefix marks are
 * removed and tabs expanded first, then the text is split into paragraphs and optionally wrapped,
 * so widths are measured on the characters that will be shown. DrawTextEx() uses the same layout
 * for measuring and drawing, which keeps the two in agreement for equal widths and flags. A clip
 * region the caller had set is put back after drawing.
 */
#include "platform/gui/DrawText.h"

#include <algorithm>

#include "platform/gui/Canvas.h"

namespace platform {

namespace {

std::string StripPrefix(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      // Consumes both characters of a pair, so the second is not read as a new mark: "a&&&b" gives
      // "a&b".
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

std::string ExpandTabs(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\t') {
      // Runs at least once, so a tab at length 8 still adds spaces, up to 16; at length 2 it adds
      // six.
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += ch;
    }
  }
  return out;
}

// Breaks one paragraph at spaces so that each line fits `width`.
void BreakWords(const Canvas& c, const std::string& para, int width, std::vector<std::string>& out) {
  std::string line;
  std::size_t i = 0;
  while (i < para.size()) {
    // The next word with the spaces before it.
    std::size_t j = i;
    while (j < para.size() && para[j] == ' ') ++j;
    while (j < para.size() && para[j] != ' ') ++j;
    const std::string piece = para.substr(i, j - i);
    const std::string candidate = line + piece;
    // An empty line takes its word whatever the width, which gives an overlong word its own line.
    // If "aa bb" fits but "aa bb cc" does not, the lines are "aa bb" and "cc".
    if (!line.empty() && c.textWidth(candidate) > width) {
      out.push_back(line);
      // The new line starts at the word, without its leading spaces.
      const std::size_t w = piece.find_first_not_of(' ');
      line = w == std::string::npos ? std::string() : piece.substr(w);
    } else {
      line = candidate;
    }
    i = j;
  }
  out.push_back(line);
}

}  // namespace

std::vector<std::string> LayoutTextLines(const Canvas& canvas, std::string_view text, int width,
                                         unsigned format) {
  std::string s = (format & DT_NOPREFIX) ? std::string(text) : StripPrefix(text);
  if (format & DT_EXPANDTABS) s = ExpandTabs(s);
  std::vector<std::string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
    paragraphs.push_back(s);
  } else {
    std::size_t start = 0;
    // Text "a\r\nb\n" gives "a", "b" and an empty last line. Empty text gives one empty line, so
    // the result has at least one entry.
    while (true) {
      const std::size_t nl = s.find('\n', start);
      std::string para = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      if (!para.empty() && para.back() == '\r') para.pop_back();
      paragraphs.push_back(para);
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE))
      BreakWords(canvas, p, width, lines);
    else
      lines.push_back(p);
  }
  return lines;
}

int DrawTextEx(Canvas& canvas, std::string_view text, Rect& r, unsigned format) {
  const std::vector<std::string> lines = LayoutTextLines(canvas, text, r.width(), format);
  const int lineHeight = canvas.textHeight(" ");
  const int total = lineHeight * static_cast<int>(lines.size());
  // The incoming width of r still matters here, since DT_WORDBREAK has already wrapped the lines
  // to it.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, canvas.textWidth(l));
    r.right = r.left + widest;
    r.bottom = r.top + total;
    return total;
  }
  int y = r.top;
  // With r from 0 to 20 and a line height of 13, DT_VCENTER starts at 3 and DT_BOTTOM at 7;
  // DT_BOTTOM wins when both are set.
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM)
      y = r.bottom - lineHeight;
    else if (format & DT_VCENTER)
      y = r.top + (r.height() - lineHeight) / 2;
  }
  const bool clip = !(format & DT_NOCLIP);
  const bool hadClip = canvas.hasClip();
  const Region oldClip = canvas.clipRegion();
  // Intersecting keeps the text inside a clip the caller had already set, instead of widening it
  // to r.
  if (clip) canvas.setClipRegion(hadClip ? oldClip.intersected(Region(r)) : Region(r));
  for (const std::string& l : lines) {
    int x = r.left;
    if (format & DT_CENTER)
      x = r.left + (r.width() - canvas.textWidth(l)) / 2;
    else if (format & DT_RIGHT)
      x = r.right - canvas.textWidth(l);
    canvas.textOut(x, y, l);
    y += lineHeight;
  }
  if (clip) {
    if (hadClip)
      canvas.setClipRegion(oldClip);
    else
      canvas.resetClip();
  }
  return total;
}

}  // namespace platform
