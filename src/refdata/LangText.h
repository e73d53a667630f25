// Localised label texts. A label set here shows the text of its key in the current language and
// stays bound to the key, so a language change re-renders it (LangProxy).
#pragma once

#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace LangText {

// Shows the localised text of `str` on `text` and binds the label to that key. Earlier format
// arguments stay with the binding. Nothing happens for no label.
void SetText(engine::Text* text, const std::string& str);
// The same, formatted with `objs` ({0}, {1}, ...), which the binding keeps.
void SetTextFormat(engine::Text* text, const std::string& str, const std::vector<std::string>& objs);

// Routes Util::SetText and Util::SetTextFormat here. Done at start-up and again by
// LanguageMgr::Init, so a test that resets the game gets it back with the language.
void Install();

}  // namespace LangText
