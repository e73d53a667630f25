// The player's progress as a short text code that moves to another install: level numbers,
// items, hint stock, best results and settings (never advertising, consent or analytics state).
//
//   HX1.0=25,1=25,2=25,3=1,4=0,5=2,b3=4.5C1F9A0B
//   ^^^ version   ^^^ values by short id      ^^^ CRC-32 of everything before it
//
// A file holds a title line and the code. Reading checks the version, the checksum and every
// value before anything is touched; importing writes all carried keys in one store transaction
// (keys the code does not hold go back to their defaults), so a failed import changes nothing.
//
//   auto text = ProgressTransfer::FileText(ProgressTransfer::Collect(store));
//   auto read = ProgressTransfer::Read(text);          // read.error: a message for the player
//   for (auto& line : read.summary) ...                // what it would restore (key, value)
//   ProgressTransfer::Import(store, read.progress);    // after the player confirmed
//
// In the running game (the settings window) the store is engine::Prefs::Get(); after an
// import, GameMgr::ReloadStoredProgress() puts the game on the imported level and items.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/prefs.h"

namespace ProgressTransfer {

inline constexpr int kVersion = 1;
inline constexpr const char* kFileTitle = "Hexodus progress";

// A settings key of the game to carry too (the settings window's own keys): letters, digits
// and '_' only. Keys named here travel by name, after the fixed ones.
void CarrySetting(const std::string& key);

struct Progress {
  std::map<std::string, engine::PreferenceStore::Value> values;  // int or float values only
};

// What the store holds of the carried keys.
Progress Collect(engine::PreferenceStore& store);
std::string Code(const Progress& p);
std::string FileText(const Progress& p);

struct Reading {
  bool ok = false;
  std::string error;                 // a clear message when not ok
  Progress progress;
  // What it would restore, a line each: a language-table key with "{0}" and its value
  // ({"Level {0}", "25"}, {"Hints: {0}", "2"}, ...), for the screen to translate.
  struct Line {
    std::string key;
    std::string value;
    std::string English() const;
  };
  std::vector<Line> summary;
};
// A file's text or a pasted code.
Reading Read(const std::string& text);

// Replaces the carried keys with `p`'s in one transaction; false (store unchanged) when the
// store refused it.
bool Import(engine::PreferenceStore& store, const Progress& p);

}  // namespace ProgressTransfer
