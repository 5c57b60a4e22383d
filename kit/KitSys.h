#pragma once
// Small routines of the kit: texts, paths, rectangles and what the kit asks
// of the system (user name, colour depth, folders).

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gui/Types.h"

namespace kit {

using platform::Point;
using platform::Rect;

// Where a settings or log file lives.
enum class TKitPathPrefix { ppWindows, ppSystem, ppProgram, ppFixed };

// The folder separator of this system's paths.
inline constexpr char kKitPathDelim = '/';

// ---- Texts

// The items joined by Delimiter.
std::string KitCodeString(const std::vector<std::string>& Items, char Delimiter);
std::string KitCodeInt(const std::vector<int>& Items, char Delimiter);
// True for the empty text and for text of spaces only.
bool KitEmpty(const std::string& S);
// Spaces and control characters cut at both ends.
std::string KitTrim(const std::string& S);

// ---- Paths

// S with one trailing separator (empty or blank S: S plus a separator).
std::string KitSlashAdd(const std::string& S, char Delim = kKitPathDelim);
// S without its trailing separator (blank S unchanged).
std::string KitSlashRemove(const std::string& S, char Delim = kKitPathDelim);
// The program folder with a trailing separator.
std::string KitAppPath();
// The program file's full path, and its name without folder.
std::string KitProgramFile();
std::string KitProgramFileName();
// The system-wide and the user's configuration folders, standing for the
// system and the Windows folder of the desktop this kit was made for.
std::string KitSystemDirectory();
std::string KitWindowsDirectory();
// The folder of a prefix (empty for ppFixed), with or without a trailing
// separator.
std::string KitCreatePathPrefix(TKitPathPrefix Prefix, bool WithSlash);
// FileName shortened to MaxLength characters where possible by replacing
// leading folders with "..." (see the folder-browse edit).
std::string KitShrunkFileName(const std::string& FileName, int MaxLength, char Delim = kKitPathDelim);
// The file part of a path (after the last separator).
std::string KitExtractFileName(const std::string& Path, char Delim = kKitPathDelim);
// Path with its extension replaced (Ext includes the dot).
std::string KitChangeFileExt(const std::string& Path, const std::string& Ext, char Delim = kKitPathDelim);
bool KitHasExtension(const std::string& Path, char Delim = kKitPathDelim);

// ---- Rectangles and numbers

void KitGetRectWH(const Rect& R, int& Width, int& Height);
// Both corners of Inner inside Outer (right and bottom edges excluded).
bool KitRectinRect(const Rect& Inner, const Rect& Outer);
// Source scaled by the smaller of the two ratios, at Target's top-left.
Rect KitAffineRect(const Rect& Source, const Rect& Target);
// The bounding rectangle of R rotated by Angle degrees, moved to (0, 0).
void KitCalcRotRect(Rect& R, double Angle);
int KitMax(std::initializer_list<int> Values);
int KitMin(std::initializer_list<int> Values);
long double KitMinR(std::initializer_list<long double> Values);

// ---- The system

// Bits per pixel of the display.
int KitSIColorDepth();
int KitSIMinorVersionNr();
// The logged-on user's name (at most 63 characters), "(Unknown)" on failure.
std::string KitSIUserName();

// Platform flags, fixed for this system (the NT family).
inline constexpr bool KitSIWindows95 = false;
inline constexpr bool KitSIWindows98 = false;
inline constexpr bool KitSIWindowsNT = true;
inline constexpr bool KitSIWindows2000 = true;
inline constexpr bool KitSIWindowsExtension = true;

}  // namespace kit
