// The system clipboard, for texts the player copies out of the game or pastes in (progress
// codes). The front end installs a backend that reaches the real clipboard; without one (headless
// runs, tests) the text is kept here, so a run can copy and paste within itself, and every text
// put on the clipboard is recorded.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Engine;

class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  virtual bool SetText(const std::string& text) = 0;
  // nullopt when the clipboard cannot be read; empty when it holds no text.
  virtual std::optional<std::string> GetText() = 0;
};

class Clipboard {
 public:
  explicit Clipboard(Engine&) {}
  // nullptr goes back to the text kept here.
  void SetBackend(std::shared_ptr<ClipboardBackend> backend) { backend_ = std::move(backend); }

  // False when the system refused the text (it is still recorded).
  bool SetText(const std::string& text) {
    written_.push_back(text);
    if (!backend_) {
      kept_ = text;
      return true;
    }
    return backend_->SetText(text);
  }
  // The clipboard's text; empty when it holds none or cannot be read.
  std::string GetText() { return backend_ ? backend_->GetText().value_or("") : kept_; }

  // Every text put on the clipboard, oldest first.
  const std::vector<std::string>& written() const { return written_; }

 private:
  std::shared_ptr<ClipboardBackend> backend_;
  std::string kept_;
  std::vector<std::string> written_;
};

}  // namespace engine
