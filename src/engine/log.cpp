#include "engine/log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

namespace {
struct LogState {
  std::mutex mu;
  bool enabled = true;
  std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<StderrSink>()};
};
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
  std::fprintf(file_, "[%s] %s\n", LogLevelName(line.level), line.text.c_str());
  std::fflush(file_);
}

RotatingFileSink::RotatingFileSink(std::string path, long maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {
  file_ = std::fopen(path_.c_str(), "a");
  if (file_ && std::fseek(file_, 0, SEEK_END) == 0) size_ = std::ftell(file_);
}
RotatingFileSink::~RotatingFileSink() {
  if (file_) std::fclose(file_);
}
void RotatingFileSink::Write(const LogLine& line) {
  if (!file_) return;
  std::string text = fmt::format("[{}] {}\n", LogLevelName(line.level), line.text);
  if (size_ > 0 && size_ + long(text.size()) > maxBytes_) {
    std::fclose(file_);
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    file_ = std::fopen(path_.c_str(), "w");
    size_ = 0;
    if (!file_) return;
  }
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fflush(file_);
  size_ += long(text.size());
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
  return int(std::count_if(lines.begin(), lines.end(),
                           [&](const LogLine& l) { return l.text.find(text) != std::string::npos; }));
}

void Log::Write(LogLevel level, std::string_view text) {
  auto& s = state();
  std::vector<std::shared_ptr<LogSink>> sinks;
  {
    std::lock_guard<std::mutex> g(s.mu);
    if (!s.enabled) return;
    sinks = s.sinks;
  }
  LogLine line{level, std::string(text)};
  for (auto& sink : sinks) sink->Write(line);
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
  std::lock_guard<std::mutex> g(state().mu);
  state().enabled = true;
  state().sinks = {std::make_shared<StderrSink>()};
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) {
  std::lock_guard<std::mutex> g(state().mu);
  saved_ = state().sinks;
  state().sinks = {sink_};
}
ScopedLogCapture::~ScopedLogCapture() {
  std::lock_guard<std::mutex> g(state().mu);
  state().sinks = saved_;
}

}  // namespace engine
