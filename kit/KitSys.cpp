/*
 * Free functions that join and trim texts, edit paths, fit and rotate rectangles, and ask Qt and
 * the user database about the surroundings. They share no state and need no order of calls. The
 * path editing works on the characters alone and never looks at the disk. KitCreatePathPrefix
 * builds on the folder getters and the two slash functions, which treat blank text specially.
 */
#include "kit/KitSys.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kit {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Only the space counts as blank. A lone tab is not blank here, although KitTrim cuts it away.
bool Blank(const std::string& s) {
  return s.find_first_not_of(' ') == std::string::npos;
}
}  // namespace

// ---- Texts

std::string KitCodeString(const std::vector<std::string>& Items, char Delimiter) {
  // Empty items keep their delimiters: "a", "" and "b" joined by ';' give "a;;b". No items and a
  // single empty item both give the empty text.
  std::string out;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) out += Delimiter;
    out += Items[i];
  }
  return out;
}

std::string KitCodeInt(const std::vector<int>& Items, char Delimiter) {
  std::vector<std::string> texts;
  texts.reserve(Items.size());
  for (int v : Items) texts.push_back(std::to_string(v));
  return KitCodeString(texts, Delimiter);
}

bool KitEmpty(const std::string& S) {
  return Blank(S);
}

std::string KitTrim(const std::string& S) {
  // The bytes are compared as unsigned; where char is signed, UTF-8 bytes above 127 would
  // otherwise be negative and be cut as control characters. Text of nothing but such blanks ends
  // with b equal to e and gives the empty text.
  std::size_t b = 0, e = S.size();
  while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
  return S.substr(b, e - b);
}

// ---- Paths

std::string KitSlashAdd(const std::string& S, char Delim) {
  // The blank test also keeps back() from being called on an empty string.
  if (Blank(S)) return S + Delim;
  return S.back() == Delim ? S : S + Delim;
}

std::string KitSlashRemove(const std::string& S, char Delim) {
  if (Blank(S)) return S;
  // One separator goes at most: "a//" becomes "a/", and "/" alone becomes empty.
  return S.back() == Delim ? S.substr(0, S.size() - 1) : S;
}

std::string KitProgramFile() {
  // Qt needs the application object to know the program's path; before it exists the result is
  // empty, and so is KitProgramFileName's.
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath().toStdString();
  return {};
}

std::string KitProgramFileName() {
  return KitExtractFileName(KitProgramFile());
}

std::string KitAppPath() {
  if (QCoreApplication::instance()) return KitSlashAdd(QCoreApplication::applicationDirPath().toStdString());
  // Without an application object the current folder stands in for the program's.
  return KitSlashAdd(QDir::currentPath().toStdString());
}

std::string KitSystemDirectory() {
  // The generic locations are shared between applications, so no program name is part of this path
  // or the next one.
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

std::string KitWindowsDirectory() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

std::string KitCreatePathPrefix(TKitPathPrefix Prefix, bool WithSlash) {
  std::string path;
  switch (Prefix) {
    case TKitPathPrefix::ppWindows:
      path = KitWindowsDirectory();
      break;
    case TKitPathPrefix::ppSystem:
      path = KitSystemDirectory();
      break;
    case TKitPathPrefix::ppProgram:
      path = KitAppPath();
      break;
    case TKitPathPrefix::ppFixed:
      // Returns before the slash handling, which would turn the empty path into a lone separator.
      return {};
  }
  // KitAppPath already ends with a separator; KitSlashAdd leaves it single.
  return WithSlash ? KitSlashAdd(path) : KitSlashRemove(path);
}

std::string KitExtractFileName(const std::string& Path, char Delim) {
  const std::size_t p = Path.rfind(Delim);
  // A path ending in the separator has an empty file part.
  return p == std::string::npos ? Path : Path.substr(p + 1);
}

bool KitHasExtension(const std::string& Path, char Delim) {
  // Looks at the file part only, so the dot in "/a.b/c" does not count. A leading dot does:
  // ".profile" has an extension.
  const std::string file = KitExtractFileName(Path, Delim);
  return file.find('.') != std::string::npos;
}

std::string KitChangeFileExt(const std::string& Path, const std::string& Ext, char Delim) {
  const std::size_t slash = Path.rfind(Delim);
  const std::size_t dot = Path.rfind('.');
  // A dot before the last separator belongs to a folder: "/a.d/file" with ".txt" gives
  // "/a.d/file.txt". Otherwise only the part from the last dot is replaced, so "a.tar.gz" gives
  // "a.tar.txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Path + Ext;
  return Path.substr(0, dot) + Ext;
}

std::string KitShrunkFileName(const std::string& FileName, int MaxLength, char Delim) {
  std::string drive, rest = FileName;
  if (FileName.size() >= 2 && FileName[1] == ':') {
    drive = FileName.substr(0, 2);
    rest = FileName.substr(2);
  }
  const std::size_t last = rest.rfind(Delim);
  std::string folder = last == std::string::npos ? std::string() : rest.substr(0, last + 1);
  const std::string file = last == std::string::npos ? rest : rest.substr(last + 1);
  const std::string dots = std::string("...") + Delim;        // "...\"
  const std::string rootDots = std::string(1, Delim) + dots;  // "\...\"
  const auto length = [&] { return static_cast<int>(drive.size() + folder.size() + file.size()); };
  // Each pass drops one leading folder. "/home/user/docs/file.txt" (24) with MaxLength 20 becomes
  // "/.../user/docs/file.txt" (23), then "/.../docs/file.txt" (18). The file name itself is never
  // cut, so the result can stay longer than MaxLength.
  while (length() > MaxLength && (!drive.empty() || !folder.empty())) {
    // No named folder is left after the marker, so the drive and the root separator go next; a
    // further pass removes the marker too.
    if (folder == rootDots) {
      drive.clear();
      folder = dots;
    } else if (!folder.empty()) {
      // A bare root has to go here: the steps below would take its separator off and put it back,
      // and the loop would not end.
      if (folder.size() == 1 && folder[0] == Delim) {
        folder.clear();
        continue;
      }
      std::string lead;
      if (folder[0] == Delim) {
        lead = std::string(1, Delim);
        folder.erase(0, 1);
      }
      // The marker of an earlier pass is taken off first. Otherwise it would be found as the
      // leading folder and replaced by itself for ever.
      if (folder.compare(0, dots.size(), dots) == 0) folder.erase(0, dots.size());
      const std::size_t p = folder.find(Delim);
      folder = p == std::string::npos ? std::string() : dots + folder.substr(p + 1);
      folder = lead + folder;
    } else {
      drive.clear();
    }
  }
  return drive + folder + file;
}

// ---- Rectangles and numbers

void KitGetRectWH(const Rect& R, int& Width, int& Height) {
  Width = R.width();
  Height = R.height();
}

bool KitRectinRect(const Rect& Inner, const Rect& Outer) {
  return Outer.contains(Inner.left, Inner.top) && Outer.contains(Inner.right, Inner.bottom);
}

Rect KitAffineRect(const Rect& Source, const Rect& Target) {
  // An empty source has no aspect ratio: nothing to place.
  if (Source.width() <= 0 || Source.height() <= 0)
    return Rect(Target.left, Target.top, Target.left, Target.top);
  const long double fx = static_cast<long double>(Target.width()) / Source.width();
  const long double fy = static_cast<long double>(Target.height()) / Source.height();
  // The smaller ratio keeps both sides within the target: 200 x 100 into 100 x 100 has ratios 0.5
  // and 1, giving 100 x 50.
  const long double f = std::min(fx, fy);
  const int w = platform::RoundHalfEven(static_cast<double>(Source.width() * f));
  const int h = platform::RoundHalfEven(static_cast<double>(Source.height() * f));
  return Rect::fromSize(Target.left, Target.top, w, h);
}

void KitCalcRotRect(Rect& R, double Angle) {
  // Returns with R's position kept; any other angle moves the result to (0, 0).
  if (Angle == 0) return;
  // Halves are whole numbers, so an odd side loses a pixel: 5 counts as 4.
  const int w2 = R.width() / 2, h2 = R.height() / 2;
  const double a = Angle * kPi / 180.0;
  const double c = std::cos(a), s = std::sin(a);
  const int p = platform::RoundHalfEven(w2 * c - h2 * s);
  const int q = platform::RoundHalfEven(w2 * c + h2 * s);
  const int r = platform::RoundHalfEven(w2 * s - h2 * c);
  const int t = platform::RoundHalfEven(w2 * s + h2 * c);
  // The corners' x and y values about the centre. Opposite corners differ only in sign, and just
  // the extremes are used, so the two lists need not pair up. At 90 degrees, 40 x 20 gives x from
  // -10 to 10 and y from -20 to 20, hence 20 x 40.
  const int xs[] = {-p, -q, q, p};
  const int ys[] = {r, t, -t, -r};
  const auto [x0, x1] = std::minmax_element(std::begin(xs), std::end(xs));
  const auto [y0, y1] = std::minmax_element(std::begin(ys), std::end(ys));
  R = Rect(0, 0, *x1 - *x0, *y1 - *y0);
}

int KitMax(std::initializer_list<int> Values) {
  // std::max must not be given an empty list, so 0 answers for it; the two minimum functions do
  // the same.
  return Values.size() ? std::max(Values) : 0;
}
int KitMin(std::initializer_list<int> Values) {
  return Values.size() ? std::min(Values) : 0;
}
long double KitMinR(std::initializer_list<long double> Values) {
  return Values.size() ? std::min(Values) : 0.0L;
}

// ---- The system

int KitSIColorDepth() {
  // A program with only a core application has no screen to ask and gets the 24 below.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    if (const QScreen* s = QGuiApplication::primaryScreen()) return std::min(s->depth(), 255);
  return 24;
}

int KitSIMinorVersionNr() {
  return 0;
}

std::string KitSIUserName() {
  std::string name;
  // Looks up the effective user. The record lies in storage that later lookups may overwrite, so
  // the name is copied at once; the USER variable is asked only if this gives nothing.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) name = pw->pw_name;
  if (name.empty())
    if (const char* env = std::getenv("USER")) name = env;
  if (name.empty()) return "(Unknown)";
  return name.substr(0, 63);
}

}  // namespace kit
