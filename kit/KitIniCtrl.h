#pragma once
// The kit's settings store: named values in an INI file or under a key of
// the settings registry (on this system a file of its own, see
// KitRegistryFileName).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitSys.h"

namespace kit {

enum class TKitIniTarget { itIniFile, itRegistry, itAuto };
enum class TKitRegRootKey {
  rpClassesRoot,
  rpCurrentUser,
  rpLocalMachine,
  rpUsers,
  rpCurrentConfig,
  rpDynData
};
enum class TKitIniUse { ioUseLink, ioUseGlobal, ioNone };

inline constexpr const char* IDS_ROOT = "#ROOT";
inline constexpr const char* IDS_COMMON = "Common";

// The registry root of a root key: 80000000h .. 80000006h (0 above rpDynData).
std::uint32_t KitGetRootKey(int RootKey);
inline std::uint32_t KitGetRootKey(TKitRegRootKey RootKey) {
  return KitGetRootKey(static_cast<int>(RootKey));
}

// The file that holds the settings registry: registry.ini in the user's
// configuration folder of the program (under $XDG_CONFIG_HOME).
std::string KitRegistryFileName();

// A line-oriented INI file: "[Section]" lines followed by "Ident=Value"
// lines. Section and ident names compare without regard to case. Changes
// are written when the object is freed (or at UpdateFile).
class KitIniFile {
 public:
  explicit KitIniFile(std::string fileName);
  KitIniFile(const KitIniFile&) = delete;
  KitIniFile& operator=(const KitIniFile&) = delete;
  virtual ~KitIniFile();

  const std::string& FileName() const { return fileName_; }
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  // Writes pending changes; false when the file cannot be written.
  bool UpdateFile();

 private:
  struct Entry {
    std::string ident;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  Section* find(const std::string& name);
  const Section* find(const std::string& name) const;

  std::string fileName_;
  std::vector<Section> sections_;
  bool dirty_ = false;
};

// The registry's INI view: the sections are the sub-keys of the key path it
// was opened on, the empty section the key itself.
class TKitRegIniFile : public KitIniFile {
 public:
  TKitRegIniFile(std::uint32_t Root, std::string KeyPath);
  const std::string& FKitFileName() const { return keyPath_; }
  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void DeleteKey(const std::string& Section, const std::string& Ident);

 private:
  std::string Key(const std::string& Section) const;
  std::uint32_t root_;
  std::string keyPath_;
};

class TKitIniCtrl : public TKitCustomComponent {
  Q_OBJECT

 public:
  explicit TKitIniCtrl(QObject* Owner = nullptr);
  ~TKitIniCtrl() override;

  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default);
  void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
  void DeleteKey(const std::string& Section, const std::string& Ident);

  std::string GetIniName();
  std::string GetRegPath() const;
  std::string GetSectionName(const std::string& Section);
  virtual std::string GetNetUserName() const { return KitSIUserName(); }

  bool Common() const { return FCommon; }
  void SetCommon(bool v) { FCommon = v; }
  bool NetUser() const { return FNetUser; }
  void SetNetUser(bool Value);
  const std::string& IniFile() const { return FIniFile; }
  void SetIniFile(const std::string& Value);
  const std::string& User() const { return FUser; }
  void SetUser(const std::string& v) { FUser = v; }
  TKitPathPrefix IniPrefix() const { return FIniPrefix; }
  void SetIniPrefix(TKitPathPrefix v) { FIniPrefix = v; }
  TKitRegRootKey RegRoot() const { return FRootKey; }
  void SetRegRoot(TKitRegRootKey v) { FRootKey = v; }
  const std::string& RemoteComputer() const { return FRemoteComputer; }
  void SetRemoteComputer(const std::string& v) { FRemoteComputer = v; }
  const std::string& RegPath() const { return FRegPath; }
  void SetRegPath(const std::string& v) { FRegPath = v; }
  bool AlphaCounter() const { return FAlphaCounter; }
  void SetAlphaCounter(bool Value);
  std::uint8_t MaxEntries() const { return FMaxEntries; }
  void SetMaxEntries(std::uint8_t Value);
  // The target as set (itAuto kept) and the target in force.
  TKitIniTarget Target() const { return FHTarget; }
  TKitIniTarget TargetInForce() const { return FTarget; }
  void SetTarget(TKitIniTarget Value);

 private:
  bool FCommon = true;
  bool FNetUser = false;
  std::string FIniFile;
  std::string FLastSection;
  std::string FUser;
  TKitPathPrefix FIniPrefix = TKitPathPrefix::ppWindows;
  TKitRegRootKey FRootKey = TKitRegRootKey::rpCurrentUser;
  std::string FRemoteComputer;
  std::string FRegPath;
  bool FAlphaCounter = false;
  std::uint8_t FMaxEntries = 16;
  TKitIniTarget FTarget = TKitIniTarget::itRegistry;
  TKitIniTarget FHTarget = TKitIniTarget::itAuto;
};

}  // namespace kit
