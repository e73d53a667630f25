/*
 * Formats log lines and hands them to sinks that write to stderr, a file, a size-limited file or
 * memory. One mutex-guarded state holds the switch, the sink list and a separate watcher.
 * Log::Write copies the targets under the lock, escapes and shortens the text once through
 * Printable, then calls the watcher and the sinks with the lock released. The mutex covers only
 * that state; the sinks do no locking of their own.
 */
#include "engine/log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

#include <fmt/format.h>

namespace engine {

namespace {
struct LogState {
  std::mutex mu;
  bool enabled = true;
  std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<StderrSink>()};
  std::shared_ptr<LogSink> watcher;
};
// Built on first use, so code that logs during static initialisation already finds a working
// stderr sink.
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

const char* LogLevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Info: return "I";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
  }
  return "?";
}

void StderrSink::Write(const LogLine& line) {
  std::fprintf(stderr, "[%s] %s\n", LogLevelName(line.level), line.text.c_str());
}

FileSink::FileSink(const std::string& path) { file_ = std::fopen(path.c_str(), "a"); }
FileSink::~FileSink() {
  if (file_) std::fclose(file_);
}
void FileSink::Write(const LogLine& line) {
  if (!file_) return;
  // Flushing here brings a full disk to light on the line that hit it. Only the first failure is
  // kept, with EIO standing in when errno is 0.
  if ((std::fprintf(file_, "[%s] %s\n", LogLevelName(line.level), line.text.c_str()) < 0 || std::fflush(file_) != 0) &&
      error_ == 0)
    error_ = errno ? errno : EIO;
}

bool FileSink::Check(std::string* why) {
  if (file_ && std::fflush(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
  if (error_ != 0 && why) *why = std::strerror(error_);
  return file_ && error_ == 0;
}

RotatingFileSink::RotatingFileSink(std::string path, long maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {
  file_ = std::fopen(path_.c_str(), "a");
  // Text left from an earlier run counts towards the limit, so the size starts at the end of the
  // file.
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
}
RotatingFileSink::~RotatingFileSink() {
  if (file_) std::fclose(file_);
}
void RotatingFileSink::Write(const LogLine& line) {
  if (!file_) return;
  std::string text = fmt::format("[{}] {}\n", LogLevelName(line.level), line.text);
  // With a limit of 100 and 90 bytes written, a 20-byte line rotates and a 10-byte one still fits.
  // An empty file is never rotated, so a line longer than the limit gets a file to itself.
  if (size_ > 0 && size_ + long(text.size()) > maxBytes_) {
    std::fclose(file_);
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = std::fopen(path_.c_str(), "w");
    size_ = 0;
    if (!file_) return;
  }
  std::fwrite(text.data(), 1, text.size(), file_);
#ifndef __EMSCRIPTEN__
  std::fflush(file_);
#endif
  size_ += long(text.size());
}
// In a browser the file lives in memory until the page copies the data folder to IndexedDB,
// which it does between frames: lines flushed once a frame are all in any copy, and start-up's
// hundred lines do not each take a trip through the page's file system.
void RotatingFileSink::Flush() {
  if (file_) std::fflush(file_);
}

bool CaptureSink::Contains(std::string_view text) const {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
}
bool CaptureSink::Contains(LogLevel level, std::string_view text) const {
  return std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
    return l.level == level && l.text.find(text) != std::string::npos;
  });
}
int CaptureSink::Count(std::string_view text) const {
  // Counts matching lines, not occurrences: a line holding the text twice adds one.
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

namespace {
// The longest prefix of `s` of at most `n` bytes that does not split a UTF-8 character.
size_t CutAt(std::string_view s, size_t n) {
  // Past this test s[n] is a valid index: the first byte to be dropped. While it is a continuation
  // byte (10xxxxxx) the cut moves back, so cutting C3 A9 at 1 gives 0.
  if (n >= s.size()) return s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

void AppendEscaped(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 intact; the unsigned cast is what makes
    // them compare above 0x20.
    if (c >= 0x20 && c != 0x7f) {
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

// `s`, cut to `max` bytes with "... (N bytes)" when longer.
void AppendCut(std::string& out, std::string_view s, size_t max) {
  if (s.size() <= max) {
    AppendEscaped(out, s);
    return;
  }
  // Cut before escaping, so an escape such as \x1b is never split here, and the limit and the note
  // count the original bytes.
  AppendEscaped(out, s.substr(0, CutAt(s, max)));
  out += fmt::format("... ({} bytes)", s.size());
}
}  // namespace

std::string Printable(std::string_view text, size_t maxQuoted, size_t maxTotal) {
  std::string out;
  out.reserve(std::min(text.size(), maxTotal) + 32);
  size_t i = 0;
  while (i < text.size()) {
    size_t q = text.find_first_of("\"'", i);
    if (q == std::string_view::npos) {
      AppendEscaped(out, text.substr(i));
      break;
    }
    AppendEscaped(out, text.substr(i, q + 1 - i));
    // Only the same mark closes the value, so 'a "b" c' is one value. Without a closing mark the
    // rest of the text is treated as quoted; a lone apostrophe has that effect too.
    size_t close = text.find(text[q], q + 1);
    size_t end = close == std::string_view::npos ? text.size() : close;
    AppendCut(out, text.substr(q + 1, end - q - 1), maxQuoted);
    if (close == std::string_view::npos) break;
    out += text[q];
    i = close + 1;
  }
  // This limit applies to the escaped text, after the inner cuts. The note is added on top, so the
  // result can run slightly past maxTotal.
  if (out.size() > maxTotal) {
    size_t whole = out.size();
    out.resize(CutAt(out, maxTotal));
    out += fmt::format("... ({} bytes in all)", whole);
  }
  return out;
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = state();
  std::vector<std::shared_ptr<LogSink>> sinks;
  std::shared_ptr<LogSink> watcher;
  {
    // Sinks are called outside this lock because the mutex is not recursive: a sink that logs or
    // changes the list would otherwise deadlock. The copied pointers keep a sink alive if it is
    // removed meanwhile.
    std::lock_guard<std::mutex> g(s.mu);
    watcher = s.watcher;
    if (s.enabled) sinks = s.sinks;
  }
  if (!watcher && sinks.empty()) return;
  LogLine line{level, Printable(text)};
  if (watcher) watcher->Write(line);
  for (auto& sink : sinks) sink->Write(line);
}

void Log::Flush() {
  std::vector<std::shared_ptr<LogSink>> sinks;
  {
    auto& s = state();
    std::lock_guard<std::mutex> g(s.mu);
    // Taken whatever the switch says, so lines held back before logging was turned off still go
    // out. The watcher is not flushed.
    sinks = s.sinks;
  }
  for (auto& sink : sinks) sink->Flush();
}

void Log::SetEnabled(bool on) {
  std::lock_guard<std::mutex> g(state().mu);
  state().enabled = on;
}
bool Log::Enabled() {
  std::lock_guard<std::mutex> g(state().mu);
  return state().enabled;
}
void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard<std::mutex> g(state().mu);
  state().sinks.push_back(std::move(sink));
}
void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard<std::mutex> g(state().mu);
  auto& v = state().sinks;
  v.erase(std::remove(v.begin(), v.end(), sink), v.end());
}
void Log::ClearSinks() {
  std::lock_guard<std::mutex> g(state().mu);
  state().sinks.clear();
}
void Log::ResetToDefault() {
  // The watcher is left in place.
  std::lock_guard<std::mutex> g(state().mu);
  state().enabled = true;
  state().sinks = {std::make_shared<StderrSink>()};
}

void Log::SetWatcher(std::shared_ptr<LogSink> sink) {
  std::lock_guard<std::mutex> g(state().mu);
  state().watcher = std::move(sink);
}

std::string SourceSuffix(const SourceLocation& at) {
  std::string_view file = at.file_name();
  // "src/engine/log.cpp" becomes "log.cpp"; a name without a slash stays whole.
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  return fmt::format(" ({}:{})", file, at.line());
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) {
  std::lock_guard<std::mutex> g(state().mu);
  // The switch is not touched, so nothing is captured while logging is off.
  saved_ = state().sinks;
  state().sinks = {sink_};
}
ScopedLogCapture::~ScopedLogCapture() {
  std::lock_guard<std::mutex> g(state().mu);
  // Puts back the whole saved list, dropping sinks added in between. Nested captures must
  // therefore end in reverse order.
  state().sinks = saved_;
}

}  // namespace engine
