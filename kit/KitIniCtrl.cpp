/*
 * Reads and writes named text values by loading a whole INI-style file into memory and writing it
 * back when something changed. TKitIniCtrl turns its settings into a file name and a section name,
 * then opens a short-lived KitIniFile or TKitRegIniFile for each call. A write or delete reaches
 * the disk when that local object is destroyed. The registry variant uses the same storage, with
 * the root and key path folded into the section name. GetSectionName remembers the last section,
 * reads included, so the order of calls decides what an empty section means.
 */
#include "kit/KitIniCtrl.h"

#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kit {

namespace {

// The size test must come first, because std::equal gets no end for b. The casts keep bytes above
// 127 from reaching tolower as negative values, which is undefined.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Not a plain offset: 3 gives 80000003h, but 4 gives 80000005h.
std::uint32_t KitGetRootKey(int RootKey) {
  switch (RootKey) {
    case 0:
      return 0x80000000u;
    case 1:
      return 0x80000001u;
    case 2:
      return 0x80000002u;
    case 3:
      return 0x80000003u;
    case 4:
      return 0x80000005u;
    case 5:
      return 0x80000006u;
    default:
      return 0;
  }
}

// Qt builds this folder from the application's names, so they must be set before the first call or
// the path will differ.
std::string KitRegistryFileName() {
  return KitSlashAdd(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).toStdString()) +
         "registry.ini";
}

// ---- KitIniFile

KitIniFile::KitIniFile(std::string fileName) : fileName_(std::move(fileName)) {
  // A missing file just yields no lines, leaving the store empty.
  std::ifstream in(fileName_);
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = KitTrim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t.front() == '[' && t.back() == ']') {
      const std::string name = t.substr(1, t.size() - 2);
      // A repeated header continues the section already loaded, so its entries merge under the
      // first spelling of the name.
      current = find(name);
      if (!current) {
        sections_.push_back({name, {}});
        // Taken again after push_back, which may move the sections and invalidate earlier
        // pointers.
        current = &sections_.back();
      }
      continue;
    }
    // Splits at the first '=' of the untrimmed line: "a = b=c" gives ident "a" and value " b=c",
    // leading space kept. Entries ahead of the first header are dropped.
    const std::size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    current->entries.push_back({KitTrim(line.substr(0, eq)), line.substr(eq + 1)});
  }
}

KitIniFile::~KitIniFile() {
  UpdateFile();
}

// The pointer is valid only until sections_ grows.
KitIniFile::Section* KitIniFile::find(const std::string& name) {
  for (Section& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

const KitIniFile::Section* KitIniFile::find(const std::string& name) const {
  for (const Section& s : sections_)
    if (SameText(s.name, name)) return &s;
  return nullptr;
}

std::string KitIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                   const std::string& Default) const {
  if (const auto* s = find(Section))
    for (const Entry& e : s->entries)
      if (SameText(e.ident, Ident)) return e.value;
  return Default;
}

// Replaces the first matching ident, the same one ReadString returns, and keeps its stored
// spelling. Otherwise the entry goes to the end of the section.
void KitIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) {
  auto* s = find(Section);
  if (!s) {
    sections_.push_back({Section, {}});
    s = &sections_.back();
  }
  dirty_ = true;
  for (Entry& e : s->entries)
    if (SameText(e.ident, Ident)) {
      e.value = Value;
      return;
    }
  s->entries.push_back({Ident, Value});
}

void KitIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  auto* s = find(Section);
  if (!s) return;
  const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                               [&](const Entry& e) { return SameText(e.ident, Ident); });
  // Leaving before dirty_ is set means deleting an absent ident doesn't rewrite the file.
  if (it == s->entries.end()) return;
  s->entries.erase(it);
  dirty_ = true;
}

bool KitIniFile::UpdateFile() {
  if (!dirty_) return true;
  std::error_code ec;
  const std::filesystem::path path(fileName_);
  // With ec passed, a folder that can't be created doesn't throw; opening the file then fails and
  // dirty_ stays set for another try.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(fileName_, std::ios::trunc);
  if (!out) return false;
  for (const Section& s : sections_) {
    out << '[' << s.name << "]\n";
    for (const Entry& e : s.entries) out << e.ident << '=' << e.value << '\n';
    out << '\n';
  }
  dirty_ = false;
  return static_cast<bool>(out);
}

// ---- TKitRegIniFile

TKitRegIniFile::TKitRegIniFile(std::uint32_t Root, std::string KeyPath)
    : KitIniFile(KitRegistryFileName()), root_(Root), keyPath_(std::move(KeyPath)) {}

// Root 80000001h, path "Software\Demo" and section "Main" give "80000001\Software\Demo\Main"; an
// empty section ends at the path.
std::string TKitRegIniFile::Key(const std::string& Section) const {
  std::ostringstream key;
  key << std::hex << std::uppercase << root_ << '\\' << KitSlashRemove(keyPath_, '\\');
  if (!Section.empty()) key << '\\' << Section;
  return key.str();
}

// Hides the non-virtual base method, so a call through a KitIniFile reference would skip Key().
std::string TKitRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                       const std::string& Default) const {
  return KitIniFile::ReadString(Key(Section), Ident, Default);
}

void TKitRegIniFile::WriteString(const std::string& Section, const std::string& Ident,
                                 const std::string& Value) {
  KitIniFile::WriteString(Key(Section), Ident, Value);
}

void TKitRegIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  KitIniFile::DeleteKey(Key(Section), Ident);
}

// ---- TKitIniCtrl

TKitIniCtrl::TKitIniCtrl(QObject* Owner) : TKitCustomComponent(Owner) {}
TKitIniCtrl::~TKitIniCtrl() = default;

// Switching off leaves the fetched name in FUser.
void TKitIniCtrl::SetNetUser(bool Value) {
  if (Value == FNetUser) return;
  FNetUser = Value;
  if (Value) FUser = GetNetUserName();
}

void TKitIniCtrl::SetIniFile(const std::string& Value) {
  FIniFile = (Value.empty() || KitHasExtension(Value)) ? Value : Value + ".INI";
}

// Lowers a larger limit to 26, whereas SetMaxEntries ignores one: 40 set before this becomes 26,
// but 40 set afterwards changes nothing.
void TKitIniCtrl::SetAlphaCounter(bool Value) {
  if (Value == FAlphaCounter) return;
  FAlphaCounter = Value;
  if (Value && FMaxEntries > 26) FMaxEntries = 26;
}

void TKitIniCtrl::SetMaxEntries(std::uint8_t Value) {
  if (Value == FMaxEntries) return;
  if (FAlphaCounter && Value > 26) return;
  FMaxEntries = Value;
}

// FHTarget keeps the choice as made; the read, write and delete methods test only FTarget, where
// itAuto has become itRegistry.
void TKitIniCtrl::SetTarget(TKitIniTarget Value) {
  FHTarget = Value;
  FTarget = Value == TKitIniTarget::itAuto ? TKitIniTarget::itRegistry : Value;
}

std::string TKitIniCtrl::GetIniName() {
  // The derived name is stored, so IniFile() returns it from then on.
  if (FIniFile.empty()) FIniFile = KitChangeFileExt(KitProgramFileName(), ".INI");
  if (FIniPrefix == TKitPathPrefix::ppFixed) return FIniFile;
  return KitCreatePathPrefix(FIniPrefix, true) + KitExtractFileName(FIniFile);
}

std::string TKitIniCtrl::GetSectionName(const std::string& Section) {
  std::string result;
  if (Section.empty()) {
    // FLastSection already carries any user prefix, so it is returned as it stands: after "Main"
    // for user "ann", an empty section gives "ann.Main" again.
    result = FLastSection.empty() ? std::string(IDS_COMMON) : FLastSection;
  } else if (FTarget == TKitIniTarget::itIniFile) {
    if (FCommon)
      result = Section;
    else if (FNetUser)
      result = GetNetUserName() + "." + Section;
    else
      result = FUser + "." + Section;
  } else {
    // The root marker becomes an empty name, which Key() maps to the key path itself. As that is
    // also remembered, a following empty section gives IDS_COMMON.
    result = Section == IDS_ROOT ? std::string() : Section;
  }
  FLastSection = result;
  return result;
}

std::string TKitIniCtrl::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
  if (FTarget == TKitIniTarget::itIniFile) {
    const KitIniFile ini(GetIniName());
    return ini.ReadString(GetSectionName(Section), Ident, Default);
  }
  if (FTarget == TKitIniTarget::itRegistry) {
    const TKitRegIniFile reg(KitGetRootKey(FRootKey), GetRegPath());
    return reg.ReadString(GetSectionName(Section), Ident, Default);
  }
  return Default;
}

void TKitIniCtrl::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
  if (FTarget == TKitIniTarget::itIniFile) {
    // The destructor of ini saves the change at the end of this block.
    KitIniFile ini(GetIniName());
    ini.WriteString(GetSectionName(Section), Ident, Value);
  } else if (FTarget == TKitIniTarget::itRegistry) {
    TKitRegIniFile reg(KitGetRootKey(FRootKey), GetRegPath());
    reg.WriteString(GetSectionName(Section), Ident, Value);
  }
}

void TKitIniCtrl::DeleteKey(const std::string& Section, const std::string& Ident) {
  if (FTarget == TKitIniTarget::itIniFile) {
    KitIniFile ini(GetIniName());
    ini.DeleteKey(GetSectionName(Section), Ident);
  } else if (FTarget == TKitIniTarget::itRegistry) {
    TKitRegIniFile reg(KitGetRootKey(FRootKey), GetRegPath());
    reg.DeleteKey(GetSectionName(Section), Ident);
  }
}

}  // namespace kit
