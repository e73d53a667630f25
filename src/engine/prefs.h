// Key-value preference store: integers, floats and texts by key, with defaults.
//
// The desktop store is SQLite in the data folder (prefs.db): every write is its own committed
// transaction in WAL mode, so a killed process loses nothing it had written; Save() is a full
// checkpoint. Keys are always bound parameters. A store file that cannot be opened or fails its
// integrity check is moved aside (prefs.db.corrupt-<n>), logged, and a fresh store is started
// with every value that could still be read from it.
// MemoryPreferenceStore serves tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class Engine;

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;
  virtual int GetInt(const std::string& key, int def = 0) = 0;
  virtual float GetFloat(const std::string& key, float def = 0.0f) = 0;
  virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
  virtual void SetInt(const std::string& key, int v) = 0;
  virtual void SetFloat(const std::string& key, float v) = 0;
  virtual void SetString(const std::string& key, const std::string& v) = 0;
  virtual bool HasKey(const std::string& key) = 0;
  virtual void DeleteKey(const std::string& key) = 0;
  virtual void DeleteAll() = 0;
  // Several changes as one: each key gets its value, or is deleted when it has none. All are
  // written in one transaction or none is; false (nothing changed) when the store refused.
  using Value = std::variant<int, float, std::string>;
  using Changes = std::map<std::string, std::optional<Value>>;
  virtual bool WriteAll(const Changes& changes);
  // Writes pending changes to disk (for SQLite: a full WAL checkpoint).
  virtual void Save() = 0;
  // False once a write failed (read-only folder, full disk); the failure was logged.
  virtual bool healthy() const { return true; }
  // Changes the file does not hold yet because their write failed (a store locked by another
  // process, a full disk). They read back as written and are tried again by RetryPending.
  virtual size_t pending() const { return 0; }
  // Tries the pending changes again, all together without waiting on a lock; true when none are
  // left. The game calls it once a frame.
  virtual bool RetryPending() { return true; }
  // Why the last write failed ("database is locked", "database or disk is full"); empty if none.
  virtual std::string pendingReason() const { return {}; }
};

// Values live in memory only. A key holds one kind of value; reading it as another kind gives
// the default, as the platform store does.
class MemoryPreferenceStore : public PreferenceStore {
 public:
  MemoryPreferenceStore() = default;
  explicit MemoryPreferenceStore(Engine&) {}
  int GetInt(const std::string& key, int def = 0) override;
  float GetFloat(const std::string& key, float def = 0.0f) override;
  std::string GetString(const std::string& key, const std::string& def = "") override;
  void SetInt(const std::string& key, int v) override { values_[key] = v; }
  void SetFloat(const std::string& key, float v) override { values_[key] = v; }
  void SetString(const std::string& key, const std::string& v) override { values_[key] = v; }
  bool HasKey(const std::string& key) override { return values_.count(key) > 0; }
  void DeleteKey(const std::string& key) override { values_.erase(key); }
  void DeleteAll() override { values_.clear(); }
  void Save() override { ++saves; }
  int saves = 0;
  const std::map<std::string, Value>& values() const { return values_; }

 private:
  std::map<std::string, Value> values_;
};

// SQLite-backed store. Opening never throws: on failure it logs and falls back as described above
// (and, when even a fresh file cannot be made, to memory, with `healthy()` false; a file that
// exists but cannot be written is then still read, so stored progress stays visible). The open
// check is a full integrity check, so a damaged key index or a table without its unique key is
// found and salvaged like other damage, keeping the newest value of each key. A store file that
// opens read-only is reported by `readOnly()` (and is not healthy).
// A write the file refuses (a lock held by another process is waited on a few milliseconds only,
// so a frame never stalls) is logged once and kept in memory, so later reads see it; later
// writes join it, and RetryPending() and Save() write them all together.
class SqlitePreferenceStore : public PreferenceStore {
 public:
  explicit SqlitePreferenceStore(const std::string& path);
  ~SqlitePreferenceStore() override;
  int GetInt(const std::string& key, int def = 0) override;
  float GetFloat(const std::string& key, float def = 0.0f) override;
  std::string GetString(const std::string& key, const std::string& def = "") override;
  void SetInt(const std::string& key, int v) override;
  void SetFloat(const std::string& key, float v) override;
  void SetString(const std::string& key, const std::string& v) override;
  bool HasKey(const std::string& key) override;
  void DeleteKey(const std::string& key) override;
  void DeleteAll() override;
  void Save() override;
  bool WriteAll(const Changes& changes) override;
  bool healthy() const override { return healthy_; }
  size_t pending() const override;
  bool RetryPending() override;
  std::string pendingReason() const override;
  bool readOnly() const { return readOnly_; }
  const std::string& path() const { return path_; }

  // Called after each write the file has committed (a set, a delete, a batch of pending
  // changes), e.g. to copy the file elsewhere. Empty: none.
  void SetCommitHook(std::function<void()> hook);

  // Keeps a log of writes in the text file at `path` (appended to; empty: none), so a crash test
  // can tell what a killed process had stored. After each write the file has committed, a line
  // "key<TAB>kind<TAB>value" with kind int, float, string, delete (value empty) or delete-all
  // (key and value empty); before it, the same fields behind "?<TAB>", so the write a process
  // died in can be told apart. Floats are written exactly (shortest round trip, nan, inf);
  // backslash, tab, newline and carriage return in keys and texts as \\ \t \n \r. Each line is
  // handed to the system before the write returns. False when the file cannot be opened.
  bool SetWriteLog(const std::string& path);
  // Why a line of the log of writes could not be written (a full disk); empty while all were.
  std::string writeLogError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  bool healthy_ = true;
  bool readOnly_ = false;
};

// The engine's store: `Prefs::Get()` is what game code uses. Defaults to a memory store until
// the application installs the SQLite one with Prefs::Install.
class Prefs {
 public:
  static PreferenceStore& Get();
  static void Install(std::shared_ptr<PreferenceStore> store);
};

}  // namespace engine
