#pragma once
// Song views that answer as the ones provided before them (the main
// window's), except that naming a part runs `naming`, which may throw as a
// lookup that runs out of memory does. Provided while this lives.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "editors/live/Registry.h"
#include "shell/song/SongServices.h"

namespace shelltest {

class NamingSongViews final : public shell::ISongViews {
 public:
  // `naming` gets the views provided before and the part.
  using Naming = std::function<void(shell::ISongViews& before, int part)>;

  explicit NamingSongViews(Naming naming)
      : before_(editors::Need<shell::ISongViews>()), naming_(std::move(naming)) {}
  NamingSongViews(const NamingSongViews&) = delete;
  NamingSongViews& operator=(const NamingSongViews&) = delete;

  void NamePart(int part) override { naming_(before_, part); }
  void ShowPart(int part) override { before_.ShowPart(part); }
  void MixerOpening(const std::string& fileName) override { before_.MixerOpening(fileName); }
  void MixerSongRead() override { before_.MixerSongRead(); }
  void DefaultFolderChanged() override { before_.DefaultFolderChanged(); }
  void RedrawPartCurves() override { before_.RedrawPartCurves(); }
  void AddHistoryFile(const std::filesystem::path& file) override { before_.AddHistoryFile(file); }
  void SongChanged(bool newSong) override { before_.SongChanged(newSong); }

 private:
  shell::ISongViews& before_;
  Naming naming_;
  editors::Provide<shell::ISongViews> provided_{*this};
};

}  // namespace shelltest
