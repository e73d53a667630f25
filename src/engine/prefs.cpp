#include "engine/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

namespace fs = std::filesystem;
using Value = MemoryPreferenceStore::Value;

bool PreferenceStore::WriteAll(const Changes& changes) {
  for (auto& [k, v] : changes) {
    if (!v)
      DeleteKey(k);
    else if (auto* i = std::get_if<int>(&*v))
      SetInt(k, *i);
    else if (auto* f = std::get_if<float>(&*v))
      SetFloat(k, *f);
    else
      SetString(k, std::get<std::string>(*v));
  }
  return true;
}

// ---------------- memory store ----------------

int MemoryPreferenceStore::GetInt(const std::string& key, int def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float MemoryPreferenceStore::GetFloat(const std::string& key, float def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string MemoryPreferenceStore::GetString(const std::string& key, const std::string& def) {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

// ---------------- SQLite store ----------------

namespace {
enum Kind { kInt = 0, kFloat = 1, kString = 2 };
enum class OpenResult { Ok, Corrupt, ReadOnly, Failed };

// Opening and its check may wait for another copy of the game a while; a write during play waits
// only this long, then stays pending for the next frame.
constexpr int kOpenBusyMs = 2000;
constexpr int kWriteBusyMs = 5;

OpenResult Classify(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? OpenResult::Corrupt : OpenResult::Failed;
}

// "<path>.corrupt-<n>" with the first n that is free; the -wal and -shm files follow their
// database so the copy can still be opened for a look. Empty when the file cannot be moved.
std::string MoveAside(const std::string& path) {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    if (fs::exists(aside, ec) || fs::exists(aside + "-wal", ec)) continue;
    fs::rename(path, aside, ec);
    if (ec) return {};
    for (const char* suffix : {"-wal", "-shm"})
      if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
    return aside;
  }
  return {};
}

// The value of a row whose kind is in column `first`. Whole numbers are read at 64 bits and held
// inside int's range; `wide` (when given) receives a stored number that did not fit.
std::optional<Value> Column(sqlite3_stmt* st, int first, std::optional<int64_t>* wide = nullptr) {
  switch (sqlite3_column_int(st, first)) {
    case kInt: {
      int64_t v = sqlite3_column_int64(st, first + 1);
      int64_t held = std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
      if (wide && held != v) *wide = v;
      return Value(int(held));
    }
    case kFloat:
      // SQLite keeps a NaN as NULL.
      if (sqlite3_column_type(st, first + 2) == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
      return Value(float(sqlite3_column_double(st, first + 2)));
    case kString: {
      const void* t = sqlite3_column_blob(st, first + 3);
      int n = sqlite3_column_bytes(st, first + 3);
      return Value(t ? std::string(static_cast<const char*>(t), size_t(n)) : std::string());
    }
    default: return std::nullopt;
  }
}

// ---- the log of writes ----

const char* KindName(const Value& v) {
  static const char* const names[] = {"int", "float", "string"};
  return names[v.index()];
}

std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ValueText(const Value& v) {
  if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) {
    if (std::isnan(*f)) return "nan";
    if (std::isinf(*f)) return *f > 0 ? "inf" : "-inf";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, *f);
    return std::string(buf, r.ptr);
  }
  return Escaped(std::get<std::string>(v));
}

// Rows read from a damaged file: per key the value of the newest row (the highest rowid; a
// table that lost its unique key appended a row per write).
using Rows = std::map<std::string, std::pair<int64_t, Value>>;

// Reads every row of the store file at `path` that can be read, in the given rowid order,
// without writing to it. Stops at the first page that fails.
void ReadRows(const std::string& path, const char* order, Rows& out) {
  sqlite3* ro = nullptr;
  if (sqlite3_open_v2(path.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // Without it SQLite refuses a file shorter than its header says (a truncated copy) even where
    // the table's own pages are all there. The connection cannot write either way.
    sqlite3_exec(ro, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    std::string sql = std::string("SELECT key, kind, ival, fval, sval, rowid FROM kv ORDER BY rowid ") + order;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(ro, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        const void* k = sqlite3_column_blob(st, 0);
        std::string key(k ? static_cast<const char*>(k) : "", size_t(sqlite3_column_bytes(st, 0)));
        int64_t rowid = sqlite3_column_int64(st, 5);
        auto v = Column(st, 1);
        if (!v) continue;
        auto it = out.find(key);
        if (it == out.end())
          out.emplace(std::move(key), std::make_pair(rowid, std::move(*v)));
        else if (rowid > it->second.first)
          it->second = {rowid, std::move(*v)};
      }
    }
    sqlite3_finalize(st);
  }
  sqlite3_close_v2(ro);
}
}  // namespace

struct SqlitePreferenceStore::Impl {
  std::string path;
  bool* healthy = nullptr;
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* del = nullptr;
  sqlite3_stmt* delAll = nullptr;
  // Values the file does not hold because their write failed (or, without a file, all values):
  // the running game reads these first, so it never sees its own change vanish.
  std::map<std::string, std::optional<Value>> overlay;
  bool hideStored = false;  // a DeleteAll that did not reach the file
  bool writeFailureLogged = false;
  bool readFailureLogged = false;
  std::string lastFailure;      // SQLite's words for the last failed write
  std::set<std::string> wideLogged;  // keys whose too-large number was reported
  std::FILE* writeLog = nullptr;
  std::string writeLogError;  // why a line of it could not be written
  std::function<void()> commitHook;

  void Committed() {
    if (commitHook) commitHook();
  }

  ~Impl() {
    Close();
    if (writeLog) std::fclose(writeLog);
  }

  // One line of the log of writes; `pending` marks a write about to be tried.
  void LogWrite(bool pending, const std::string& key, const char* kind, const std::string& value) {
    if (!writeLog) return;
    std::string line = (pending ? "?\t" : "") + Escaped(key) + '\t' + kind + '\t' + value + '\n';
    if ((std::fwrite(line.data(), 1, line.size(), writeLog) != line.size() || std::fflush(writeLog) != 0) &&
        writeLogError.empty())
      writeLogError = std::strerror(errno ? errno : EIO);
  }
  void LogSet(bool pending, const std::string& key, const Value& v) { LogWrite(pending, key, KindName(v), ValueText(v)); }

  void Close() {
    for (sqlite3_stmt** st : {&get, &set, &del, &delAll}) {
      sqlite3_finalize(*st);
      *st = nullptr;
    }
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }

  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // Runs a statement that may return one row of text; `row` receives its first column.
  int Exec(const char* sql, std::string* row = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      if (row) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        *row = t ? reinterpret_cast<const char*>(t) : "";
      }
      while (rc == SQLITE_ROW) rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  OpenResult Open(std::string& err) {
    // A store this call creates (no file, no write-ahead log to replay) holds nothing to check:
    // the checks below, the slowest part of opening, are for files written before.
    std::error_code ec;
    const bool created = fs::symlink_status(path, ec).type() == fs::file_type::not_found &&
                         fs::symlink_status(path + "-wal", ec).type() == fs::file_type::not_found;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
      err = Error();
      Close();
      return Classify(code);
    };
    if (rc != SQLITE_OK) return fail(rc);
    // SQLite falls back to reading a file it may not write: every change would be lost.
    if (sqlite3_db_readonly(db, "main") == 1) {
      err = "the file is read-only";
      Close();
      return OpenResult::ReadOnly;
    }
    sqlite3_busy_timeout(db, kOpenBusyMs);  // a second copy of the game may hold the file a moment
    std::string mode, check = "ok";
    if ((rc = Exec("PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc);
    // The full check, not quick_check: only it compares the key index with the table, and a
    // damaged index hides stored values from lookups. On a store this size it costs little.
    if (!created && (rc = Exec("PRAGMA integrity_check", &check)) != SQLITE_OK) return fail(rc);
    if (check != "ok") {
      err = "integrity check: " + check;
      Close();
      return OpenResult::Corrupt;
    }
    if (mode != "wal") Log::Warning(fmt::format("Preference store {}: journal mode is {}, not wal", path, mode));
    // In WAL mode NORMAL keeps every committed write through a killed process; only a power
    // cut may lose the last few, never corrupt the file.
    if ((rc = Exec("PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
    rc = Exec("CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT)");
    if (rc != SQLITE_OK) return fail(rc);
    // Without a unique key on `key` every write adds a row and lookups find the oldest. The
    // table just made has one.
    std::string unique = "1";
    if (!created)
      rc = Exec(
          "SELECT count(*) FROM pragma_index_list('kv') AS l WHERE l.\"unique\" = 1 AND "
          "(SELECT group_concat(name) FROM pragma_index_info(l.name)) = 'key'",
          &unique);
    if (rc != SQLITE_OK) return fail(rc);
    if (unique == "0") {
      err = "the table has no unique key";
      Close();
      return OpenResult::Corrupt;
    }
    struct {
      sqlite3_stmt** st;
      const char* sql;
    } stmts[] = {
        {&get, "SELECT kind, ival, fval, sval FROM kv WHERE key = ?1"},
        {&set, "INSERT OR REPLACE INTO kv(key, kind, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5)"},
        {&del, "DELETE FROM kv WHERE key = ?1"},
        {&delAll, "DELETE FROM kv"},
    };
    for (auto& s : stmts)
      if ((rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.st, nullptr)) != SQLITE_OK) {
        // A kv table of another shape: not a store of ours.
        err = Error();
        Close();
        return OpenResult::Corrupt;
      }
    sqlite3_busy_timeout(db, kWriteBusyMs);
    return OpenResult::Ok;
  }

  // Without a usable file the stored values still show (read-only, best effort).
  void LoadReadOnly() {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    Rows rows;
    ReadRows(path, "ASC", rows);
    ReadRows(path, "DESC", rows);
    for (auto& [k, v] : rows) overlay[k] = std::move(v.second);
  }

  // Copies into this (fresh) store what can still be read of the unreadable file moved to
  // `from`: a scan from each end, so a bad page costs only the values on and between bad pages.
  // Returns how many values came back.
  int Salvage(const std::string& from) {
    Rows rows;
    ReadRows(from, "ASC", rows);
    ReadRows(from, "DESC", rows);
    if (rows.empty() || Exec("BEGIN IMMEDIATE") != SQLITE_OK) return 0;
    for (auto& [k, v] : rows) {
      if (!BindAndSet(k, v.second)) {
        Exec("ROLLBACK");
        return 0;
      }
    }
    if (Exec("COMMIT") != SQLITE_OK) {
      Exec("ROLLBACK");
      return 0;
    }
    return int(rows.size());
  }

  static void BindKey(sqlite3_stmt* st, const std::string& key) {
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
  }

  bool Step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
  }

  std::optional<Value> Lookup(const std::string& key) {
    if (auto it = overlay.find(key); it != overlay.end()) return it->second;
    if (!db || hideStored) return std::nullopt;
    BindKey(get, key);
    std::optional<Value> v;
    int rc = sqlite3_step(get);
    if (rc == SQLITE_ROW) {
      std::optional<int64_t> wide;
      v = Column(get, 0, &wide);
      if (wide && wideLogged.insert(key).second)
        Log::Warning(fmt::format("Preference store {}: \"{}\" holds {}, beyond a whole number's range; read as {}", path,
                                 key, *wide, std::get<int>(*v)));
    } else if (rc != SQLITE_DONE && !readFailureLogged) {
      readFailureLogged = true;
      Log::Error(fmt::format("Preference store {}: reading failed ({}); missing values read as their defaults", path,
                             Error()));
    }
    sqlite3_reset(get);
    sqlite3_clear_bindings(get);
    return v;
  }

  void WriteFailed(const std::string& what) {
    *healthy = false;
    lastFailure = Error();
    if (writeFailureLogged) return;
    writeFailureLogged = true;
    Log::Error(fmt::format("Preference store {}: {} failed ({}); changes are kept in memory", path, what, Error()));
  }

  bool BindAndSet(const std::string& key, const Value& v) {
    BindKey(set, key);
    sqlite3_bind_int(set, 2, int(v.index()));
    if (auto* i = std::get_if<int>(&v)) sqlite3_bind_int64(set, 3, *i);
    if (auto* f = std::get_if<float>(&v)) sqlite3_bind_double(set, 4, *f);
    if (auto* s = std::get_if<std::string>(&v)) sqlite3_bind_text(set, 5, s->data(), int(s->size()), SQLITE_TRANSIENT);
    return Step(set);
  }

  void Set(const std::string& key, Value v) {
    // Behind pending changes a write waits its turn: the next retry writes them all at once,
    // and a locked file costs its wait once a frame, not once a write.
    if (!db || Unwritten()) {
      overlay[key] = std::move(v);
      return;
    }
    LogSet(true, key, v);
    if (!BindAndSet(key, v)) {
      WriteFailed("writing \"" + key + "\"");
      overlay[key] = std::move(v);
      return;
    }
    LogSet(false, key, v);
    overlay.erase(key);
    Committed();
  }

  bool BindAndDelete(const std::string& key) {
    BindKey(del, key);
    return Step(del);
  }

  void Delete(const std::string& key) {
    if (db && Unwritten()) {
      overlay[key] = std::nullopt;
      return;
    }
    if (db) {
      LogWrite(true, key, "delete", "");
      if (!BindAndDelete(key)) {
        WriteFailed("deleting \"" + key + "\"");
        overlay[key] = std::nullopt;
        return;
      }
      LogWrite(false, key, "delete", "");
      Committed();
    }
    overlay.erase(key);
  }

  void DeleteAll() {
    const bool queue = db && Unwritten();
    overlay.clear();
    if (queue) {
      hideStored = true;
      return;
    }
    if (db) {
      LogWrite(true, "", "delete-all", "");
      if (!Step(delAll)) {
        WriteFailed("deleting all keys");
        hideStored = true;
        return;
      }
      LogWrite(false, "", "delete-all", "");
      Committed();
    }
    hideStored = false;
  }

  // What of the pending changes the log of writes already shows as begun: a commit that fails
  // again next frame adds no lines, so a long lock or a full disk does not grow the log.
  std::map<std::string, std::optional<Value>> loggedBegun;
  bool loggedBegunDeleteAll = false;

  static bool Same(const std::optional<Value>& a, const std::optional<Value>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    if (a->index() != b->index()) return false;
    return ValueText(*a) == ValueText(*b);  // exact for floats, NaN included
  }

  void LogReplay(bool pending) {
    if (hideStored && !(pending && loggedBegunDeleteAll)) LogWrite(pending, "", "delete-all", "");
    for (auto& [k, v] : overlay) {
      if (pending) {
        auto it = loggedBegun.find(k);
        if (it != loggedBegun.end() && Same(it->second, v)) continue;
      }
      if (v)
        LogSet(pending, k, *v);
      else
        LogWrite(pending, k, "delete", "");
    }
    if (pending) {
      loggedBegun = overlay;
      loggedBegunDeleteAll = hideStored;
    } else {
      loggedBegun.clear();
      loggedBegunDeleteAll = false;
    }
  }

  // Writes what earlier failures left in memory, all or nothing.
  bool Unwritten() const { return !overlay.empty() || hideStored; }

  // Writes what earlier failures left in memory, all or nothing; false with the reason.
  bool Replay(std::string& why) {
    if (!Unwritten()) return true;
    if (Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
      why = lastFailure = Error();
      return false;
    }
    bool ok = !hideStored || Step(delAll);
    for (auto& [k, v] : overlay) {
      if (!ok) break;
      ok = v ? BindAndSet(k, *v) : BindAndDelete(k);
    }
    // Only the commit can make the batch stick, so only it is marked as begun in the log.
    if (ok) LogReplay(true);
    if (ok && Exec("COMMIT") == SQLITE_OK) {
      LogReplay(false);
      overlay.clear();
      hideStored = false;
      writeFailureLogged = false;  // a later failure is news again
      lastFailure.clear();
      *healthy = true;
      Committed();
      return true;
    }
    why = lastFailure = Error();
    Exec("ROLLBACK");
    return false;
  }

  size_t Pending() const { return db ? overlay.size() + (hideStored ? 1 : 0) : 0; }

  void SayWritten(size_t n) {
    if (n > 0) Log::Warning(fmt::format("Preference store {}: the {} changes kept in memory are written now", path, n));
  }

  bool Retry() {
    if (!db || !Unwritten()) return true;
    const size_t n = Pending();
    std::string why;
    // Once a frame, so not even the short wait: a lock still held is tried again next frame.
    sqlite3_busy_timeout(db, 0);
    bool written = Replay(why);
    sqlite3_busy_timeout(db, kWriteBusyMs);
    if (!written) return false;
    SayWritten(n);
    return true;
  }

  // The changes in one transaction; false (the file as it was) when any of them fails.
  bool WriteAll(const PreferenceStore::Changes& changes) {
    if (!db || Unwritten() || Exec("BEGIN IMMEDIATE") != SQLITE_OK) return false;
    for (auto& [k, v] : changes) {
      if (v)
        LogSet(true, k, *v);
      else
        LogWrite(true, k, "delete", "");
    }
    bool ok = true;
    for (auto& [k, v] : changes) {
      if (!ok) break;
      ok = v ? BindAndSet(k, *v) : BindAndDelete(k);
    }
    if (!ok || Exec("COMMIT") != SQLITE_OK) {
      Log::Error(fmt::format("Preference store {}: {} changes could not be written together ({}); none was made", path,
                             changes.size(), Error()));
      Exec("ROLLBACK");
      return false;
    }
    for (auto& [k, v] : changes) {
      if (v)
        LogSet(false, k, *v);
      else
        LogWrite(false, k, "delete", "");
    }
    Committed();
    return true;
  }

  void Save() {
    if (!db) return;
    const size_t unwritten = overlay.size() + (hideStored ? 1 : 0);
    std::string why;
    bool replayed = Replay(why);
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK)
      Log::Warning(fmt::format("Preference store {}: checkpoint failed ({}); the data is safe in the log", path, Error()));
    // A log that could not grow (a full disk) starts over once the checkpoint has copied it into
    // the file, so the changes may fit now.
    if (!replayed && rc == SQLITE_OK) replayed = Replay(why);
    if (!replayed)
      Log::Error(fmt::format("Preference store {}: {} changes could not be written ({}); they are lost when the game closes",
                             path, overlay.size() + (hideStored ? 1 : 0), why));
    else
      SayWritten(unwritten);
  }
};

SqlitePreferenceStore::SqlitePreferenceStore(const std::string& path) : impl_(std::make_unique<Impl>()), path_(path) {
  impl_->path = path;
  impl_->healthy = &healthy_;
  std::error_code ec;
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
  if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec)
    Log::Warning(fmt::format("Preference store {} is empty (0 bytes): nothing stored is left; starting a fresh one", path));
  std::string err;
  OpenResult r = impl_->Open(err);
  if (r == OpenResult::ReadOnly) {
    Log::Error(fmt::format("Preference store {} is read-only: no change could be kept", path));
    readOnly_ = true;
    healthy_ = false;
    impl_->LoadReadOnly();
    return;
  }
  if (r == OpenResult::Corrupt) {
    std::string aside = MoveAside(path);
    if (aside.empty()) {
      Log::Error(fmt::format("Preference store {} is unreadable ({}) and cannot be moved aside; values are kept in memory only",
                             path, err));
      healthy_ = false;
      return;
    }
    Log::Error(fmt::format("Preference store {} is unreadable ({}); moved it to {} and started a fresh one", path, err,
                           aside));
    r = impl_->Open(err);
    if (r == OpenResult::Ok) {
      int n = impl_->Salvage(aside);
      Log::Warning(fmt::format("Preference store {}: recovered {} values from {}", path, n, aside));
    }
  }
  if (r != OpenResult::Ok) {
    Log::Error(fmt::format("Preference store {} cannot be opened ({}); values are kept in memory only", path, err));
    healthy_ = false;
    impl_->LoadReadOnly();
  }
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

int SqlitePreferenceStore::GetInt(const std::string& key, int def) {
  auto v = impl_->Lookup(key);
  const int* i = v ? std::get_if<int>(&*v) : nullptr;
  return i ? *i : def;
}

float SqlitePreferenceStore::GetFloat(const std::string& key, float def) {
  auto v = impl_->Lookup(key);
  const float* f = v ? std::get_if<float>(&*v) : nullptr;
  return f ? *f : def;
}

std::string SqlitePreferenceStore::GetString(const std::string& key, const std::string& def) {
  auto v = impl_->Lookup(key);
  const std::string* s = v ? std::get_if<std::string>(&*v) : nullptr;
  return s ? *s : def;
}

void SqlitePreferenceStore::SetInt(const std::string& key, int v) { impl_->Set(key, v); }
void SqlitePreferenceStore::SetFloat(const std::string& key, float v) { impl_->Set(key, v); }
void SqlitePreferenceStore::SetString(const std::string& key, const std::string& v) { impl_->Set(key, v); }
bool SqlitePreferenceStore::HasKey(const std::string& key) { return impl_->Lookup(key).has_value(); }
void SqlitePreferenceStore::DeleteKey(const std::string& key) { impl_->Delete(key); }
void SqlitePreferenceStore::DeleteAll() { impl_->DeleteAll(); }
void SqlitePreferenceStore::Save() { impl_->Save(); }
size_t SqlitePreferenceStore::pending() const { return impl_->Pending(); }
bool SqlitePreferenceStore::RetryPending() { return impl_->Retry(); }
std::string SqlitePreferenceStore::pendingReason() const { return impl_->Pending() ? impl_->lastFailure : std::string(); }
std::string SqlitePreferenceStore::writeLogError() const { return impl_->writeLogError; }
void SqlitePreferenceStore::SetCommitHook(std::function<void()> hook) { impl_->commitHook = std::move(hook); }
bool SqlitePreferenceStore::WriteAll(const Changes& changes) { return impl_->WriteAll(changes); }

bool SqlitePreferenceStore::SetWriteLog(const std::string& path) {
  if (impl_->writeLog) std::fclose(impl_->writeLog);
  impl_->writeLog = nullptr;
  if (path.empty()) return true;
  impl_->writeLog = std::fopen(path.c_str(), "ab");
  if (!impl_->writeLog) Log::Error(fmt::format("Preference store {}: cannot write the log of writes {}", path_, path));
  return impl_->writeLog != nullptr;
}

// ---------------- the engine's store ----------------

namespace {
struct PrefsHolder {
  explicit PrefsHolder(Engine&) : store(std::make_shared<MemoryPreferenceStore>()) {}
  std::shared_ptr<PreferenceStore> store;
};
}  // namespace

PreferenceStore& Prefs::Get() { return *Engine::Current().Get<PrefsHolder>().store; }

void Prefs::Install(std::shared_ptr<PreferenceStore> store) {
  if (!store) store = std::make_shared<MemoryPreferenceStore>();
  Engine::Current().Get<PrefsHolder>().store = std::move(store);
}

}  // namespace engine
