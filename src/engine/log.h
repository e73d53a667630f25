// Engine log: information, warning and error lines, a global on/off switch and pluggable sinks.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <mutex>
#include "engine/source_location.h"
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel l);

struct LogLine {
  LogLevel level;
  std::string text;
};

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(const LogLine& line) = 0;
  // Writes out what the sink still holds back (see RotatingFileSink).
  virtual void Flush() {}
};

// Writes "[I] text" / "[W] text" / "[E] text" to stderr.
class StderrSink : public LogSink {
 public:
  void Write(const LogLine& line) override;
};

// Appends lines to a file; opened once, flushed after each line so a crash keeps them.
class FileSink : public LogSink {
 public:
  explicit FileSink(const std::string& path);
  ~FileSink() override;
  bool ok() const { return file_ != nullptr; }
  void Write(const LogLine& line) override;
  // Flushes; false (with the system's reason) when any line could not be written.
  bool Check(std::string* why);

 private:
  std::FILE* file_ = nullptr;
  int error_ = 0;  // errno of the first failed write
};

// A file that is kept to about `maxBytes`: when a line would take it past that, the file is
// renamed to PATH.1 (replacing the older one) and a new one is started, so two are kept.
// Flushed after each line, so a crash keeps them; in a browser once a frame instead (Flush).
class RotatingFileSink : public LogSink {
 public:
  RotatingFileSink(std::string path, long maxBytes);
  ~RotatingFileSink() override;
  bool ok() const { return file_ != nullptr; }
  void Write(const LogLine& line) override;
  void Flush() override;

 private:
  std::string path_;
  long maxBytes_;
  long size_ = 0;
  std::FILE* file_ = nullptr;
};

// Keeps every line in memory, for tests.
class CaptureSink : public LogSink {
 public:
  void Write(const LogLine& line) override { lines.push_back(line); }
  bool Contains(std::string_view text) const;
  bool Contains(LogLevel level, std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear() { lines.clear(); }
  std::vector<LogLine> lines;
};

// A text made safe for one line of a log or a message: control bytes written as \n, \t, \r or
// \xNN (so outside text cannot break or forge lines), a quoted value ("..." or '...') longer than
// `maxQuoted` bytes cut with a note of its length, and the whole cut at `maxTotal` the same way.
// Every log line goes through it; messages printed outside the log use it too.
std::string Printable(std::string_view text, size_t maxQuoted = 200, size_t maxTotal = 4000);

// Process-wide log. The sink list and the switch belong to the running engine instance,
// but the log is reachable from everywhere (pure code logs too), so it is a plain object here.
class Log {
 public:
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  template <class... A>
  static void InfoF(fmt::format_string<A...> f, A&&... a) { Info(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void WarningF(fmt::format_string<A...> f, A&&... a) { Warning(fmt::format(f, std::forward<A>(a)...)); }
  template <class... A>
  static void ErrorF(fmt::format_string<A...> f, A&&... a) { Error(fmt::format(f, std::forward<A>(a)...)); }

  static void Write(LogLevel level, std::string_view text);
  // Every sink writes out what it holds back; the browser's frame loop calls it after each frame.
  static void Flush();

  // Global switch: when off, no line reaches any sink.
  static void SetEnabled(bool on);
  static bool Enabled();

  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  static void ClearSinks();
  // Restores the default: enabled, one stderr sink.
  static void ResetToDefault();

  // One sink outside the list that sees every line, whatever the switch and the sinks say:
  // the test suite's watch for errors nobody expected. Null removes it.
  static void SetWatcher(std::shared_ptr<LogSink> sink);
};

// Installs a capture sink for the lifetime of the object and removes the stderr sink,
// so test output stays quiet; restores the previous sinks afterwards.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  CaptureSink& sink() { return *sink_; }
  const std::vector<LogLine>& lines() const { return sink_->lines; }
  bool Contains(std::string_view text) const { return sink_->Contains(text); }
  bool Contains(LogLevel l, std::string_view text) const { return sink_->Contains(l, text); }
  int Count(std::string_view text) const { return sink_->Count(text); }

 private:
  std::shared_ptr<CaptureSink> sink_;
  std::vector<std::shared_ptr<LogSink>> saved_;
};

// Runs f; an exception escaping it is logged as an error naming `where` and the guard's own
// place in the source, and swallowed. This is the boundary every engine callback goes through,
// so one faulty callback never stops the frame.
template <class F>
bool Guard(const char* where, F&& f, SourceLocation at = SourceLocation::current()) noexcept;

// " (file.cpp:123)": where an error line was raised, shortened to the file's name.
std::string SourceSuffix(const SourceLocation& at);

}  // namespace engine

#include "engine/log_impl.h"
