// Reads what a game left behind without going through the game: the preference store file
// (on a copy, so the next start still meets the file exactly as the game left it) and the log of
// writes (--write-log), and compares the two.
#pragma once

#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace hardening {

using StoredValue = std::variant<int, float, std::string>;
using StoreState = std::map<std::string, StoredValue>;

inline bool SameValue(const StoredValue& a, const StoredValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* fa = std::get_if<float>(&a)) {
    float fb = std::get<float>(b);
    return (std::isnan(*fa) && std::isnan(fb)) || *fa == fb;
  }
  return a == b;
}

inline bool SameState(const StoreState& a, const StoreState& b) {
  if (a.size() != b.size()) return false;
  for (auto& [k, v] : a) {
    auto it = b.find(k);
    if (it == b.end() || !SameValue(v, it->second)) return false;
  }
  return true;
}

inline std::string ValueString(const StoredValue& v) {
  if (auto* i = std::get_if<int>(&v)) return "int " + std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return "float " + std::to_string(*f);
  return "string \"" + std::get<std::string>(v) + "\"";
}

// Keys whose values differ between `want` and `got`, one line each.
inline std::string Differences(const StoreState& want, const StoreState& got) {
  std::string out;
  for (auto& [k, v] : want) {
    auto it = got.find(k);
    if (it == got.end())
      out += "  " + k + ": " + ValueString(v) + " is missing\n";
    else if (!SameValue(v, it->second))
      out += "  " + k + ": " + ValueString(v) + " reads " + ValueString(it->second) + "\n";
  }
  for (auto& [k, v] : got)
    if (!want.count(k)) out += "  " + k + ": " + ValueString(v) + " was never written\n";
  return out;
}

struct StoreRead {
  bool ok = false;
  std::string problem;
  StoreState values;
};

// Opens a copy of the store file at `db` (with its write-ahead log), checks it and reads every row.
inline StoreRead ReadStoreCopy(const std::filesystem::path& db, const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  StoreRead r;
  std::error_code ec;
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  fs::path copy = scratch / "copy.db";
  if (!fs::exists(db)) {
    r.ok = true;  // nothing was ever written
    return r;
  }
  fs::copy_file(db, copy, ec);
  if (fs::exists(db.string() + "-wal")) fs::copy_file(db.string() + "-wal", copy.string() + "-wal", ec);
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    r.problem = std::string("cannot open: ") + sqlite3_errmsg(h);
    sqlite3_close(h);
    return r;
  }
  auto rows = [&](const char* sql, auto&& fn) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      while ((rc = sqlite3_step(st)) == SQLITE_ROW) fn(st);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
  };
  std::string check;
  bool checked = rows("PRAGMA integrity_check", [&](sqlite3_stmt* st) {
    check += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  });
  if (!checked || check != "ok") {
    r.problem = "integrity check: " + (checked ? check : std::string(sqlite3_errmsg(h)));
    sqlite3_close(h);
    return r;
  }
  // A store that was killed before it made its table is an empty store.
  bool hasTable = false;
  rows("SELECT 1 FROM sqlite_master WHERE name = 'kv'", [&](sqlite3_stmt*) { hasTable = true; });
  bool read = !hasTable || rows("SELECT key, kind, ival, fval, sval FROM kv", [&](sqlite3_stmt* st) {
    std::string key(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
    switch (sqlite3_column_int(st, 1)) {
      case 0: r.values[key] = int(sqlite3_column_int64(st, 2)); break;
      case 1:
        r.values[key] = sqlite3_column_type(st, 3) == SQLITE_NULL ? std::nanf("") : float(sqlite3_column_double(st, 3));
        break;
      default: {
        const void* t = sqlite3_column_blob(st, 4);
        r.values[key] = t ? std::string(static_cast<const char*>(t), size_t(sqlite3_column_bytes(st, 4))) : std::string();
      }
    }
  });
  if (!read) r.problem = std::string("reading: ") + sqlite3_errmsg(h);
  r.ok = read;
  sqlite3_close(h);
  return r;
}

// One line of the log of writes.
struct LoggedWrite {
  std::string key, kind, value;
};

struct WriteLog {
  std::vector<LoggedWrite> committed;
  // Writes begun after the last committed one: the process may have died inside them.
  std::vector<LoggedWrite> inFlight;
  std::string problem;  // a line that does not parse
};

inline std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

inline WriteLog ReadWriteLog(const std::filesystem::path& p) {
  WriteLog log;
  std::ifstream in(p, std::ios::binary);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
    if (!line.empty() && line.back() == '\t') f.push_back("");
    bool pending = f.size() == 4 && f[0] == "?";
    if (pending) f.erase(f.begin());
    if (f.size() != 3) {
      log.problem = "line " + std::to_string(n) + " does not parse: " + line;
      return log;
    }
    LoggedWrite w{Unescaped(f[0]), f[1], Unescaped(f[2])};
    if (pending) {
      log.inFlight.push_back(std::move(w));
    } else {
      log.inFlight.clear();
      log.committed.push_back(std::move(w));
    }
  }
  return log;
}

inline void Apply(StoreState& s, const LoggedWrite& w) {
  if (w.kind == "int")
    s[w.key] = int(std::strtol(w.value.c_str(), nullptr, 10));
  else if (w.kind == "float")
    s[w.key] = std::strtof(w.value.c_str(), nullptr);
  else if (w.kind == "string")
    s[w.key] = w.value;
  else if (w.kind == "delete")
    s.erase(w.key);
  else if (w.kind == "delete-all")
    s.clear();
}

}  // namespace hardening
