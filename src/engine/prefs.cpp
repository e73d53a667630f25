#include "engine/prefs.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>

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
enum class OpenResult { Ok, Corrupt, Failed };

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

// The value of a row whose kind is in column `first`.
std::optional<Value> Column(sqlite3_stmt* st, int first) {
  switch (sqlite3_column_int(st, first)) {
    case kInt: return Value(int(sqlite3_column_int64(st, first + 1)));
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

// Reads every row of the store file at `path` that can be read, in the given rowid order,
// without writing to it. Stops at the first page that fails.
void ReadRows(const std::string& path, const char* order, std::map<std::string, Value>& out) {
  sqlite3* ro = nullptr;
  if (sqlite3_open_v2(path.c_str(), &ro, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    // Without it SQLite refuses a file shorter than its header says (a truncated copy) even where
    // the table's own pages are all there. The connection cannot write either way.
    sqlite3_exec(ro, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    std::string sql = std::string("SELECT key, kind, ival, fval, sval FROM kv ORDER BY rowid ") + order;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(ro, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        const void* k = sqlite3_column_blob(st, 0);
        std::string key(k ? static_cast<const char*>(k) : "", size_t(sqlite3_column_bytes(st, 0)));
        if (auto v = Column(st, 1)) out.emplace(std::move(key), std::move(*v));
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
  std::FILE* writeLog = nullptr;

  ~Impl() {
    Close();
    if (writeLog) std::fclose(writeLog);
  }

  // One line of the log of writes; `pending` marks a write about to be tried.
  void LogWrite(bool pending, const std::string& key, const char* kind, const std::string& value) {
    if (!writeLog) return;
    std::string line = (pending ? "?\t" : "") + Escaped(key) + '\t' + kind + '\t' + value + '\n';
    std::fwrite(line.data(), 1, line.size(), writeLog);
    std::fflush(writeLog);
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
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
      err = Error();
      Close();
      return Classify(code);
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_busy_timeout(db, 2000);  // a second copy of the game may hold the file a moment
    std::string mode, check;
    if ((rc = Exec("PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc);
    if ((rc = Exec("PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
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
    return OpenResult::Ok;
  }

  // Without a usable file the stored values still show (read-only, best effort).
  void LoadReadOnly() {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    std::map<std::string, Value> rows;
    ReadRows(path, "ASC", rows);
    ReadRows(path, "DESC", rows);
    for (auto& [k, v] : rows) overlay[k] = std::move(v);
  }

  // Copies into this (fresh) store what can still be read of the unreadable file moved to
  // `from`: a scan from each end, so a bad page costs only the values on and between bad pages.
  // Returns how many values came back.
  int Salvage(const std::string& from) {
    std::map<std::string, Value> rows;
    ReadRows(from, "ASC", rows);
    ReadRows(from, "DESC", rows);
    if (rows.empty() || Exec("BEGIN IMMEDIATE") != SQLITE_OK) return 0;
    for (auto& [k, v] : rows) {
      if (!BindAndSet(k, v)) {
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
    if (rc == SQLITE_ROW)
      v = Column(get, 0);
    else if (rc != SQLITE_DONE && !readFailureLogged) {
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
    if (!db) {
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
    if (hideStored) {
      overlay[key] = std::move(v);
    } else {
      overlay.erase(key);
    }
  }

  bool BindAndDelete(const std::string& key) {
    BindKey(del, key);
    return Step(del);
  }

  void Delete(const std::string& key) {
    if (db) {
      LogWrite(true, key, "delete", "");
      if (!BindAndDelete(key)) {
        WriteFailed("deleting \"" + key + "\"");
        overlay[key] = std::nullopt;
        return;
      }
      LogWrite(false, key, "delete", "");
    }
    overlay.erase(key);
  }

  void DeleteAll() {
    overlay.clear();
    if (db) {
      LogWrite(true, "", "delete-all", "");
      if (!Step(delAll)) {
        WriteFailed("deleting all keys");
        hideStored = true;
        return;
      }
      LogWrite(false, "", "delete-all", "");
    }
    hideStored = false;
  }

  void LogReplay(bool pending) {
    if (hideStored) LogWrite(pending, "", "delete-all", "");
    for (auto& [k, v] : overlay) {
      if (v)
        LogSet(pending, k, *v);
      else
        LogWrite(pending, k, "delete", "");
    }
  }

  // Writes what earlier failures left in memory, all or nothing.
  bool Unwritten() const { return !overlay.empty() || hideStored; }

  // Writes what earlier failures left in memory, all or nothing; false with the reason.
  bool Replay(std::string& why) {
    if (!Unwritten()) return true;
    if (Exec("BEGIN IMMEDIATE") != SQLITE_OK) {
      why = Error();
      return false;
    }
    LogReplay(true);
    bool ok = !hideStored || Step(delAll);
    for (auto& [k, v] : overlay) {
      if (!ok) break;
      ok = v ? BindAndSet(k, *v) : BindAndDelete(k);
    }
    if (ok && Exec("COMMIT") == SQLITE_OK) {
      LogReplay(false);
      overlay.clear();
      hideStored = false;
      writeFailureLogged = false;  // a later failure is news again
      return true;
    }
    why = Error();
    Exec("ROLLBACK");
    return false;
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
    else if (unwritten > 0)
      Log::Warning(fmt::format("Preference store {}: the {} changes kept in memory are written now", path, unwritten));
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
