// The game's sound effects by event, played through the sound manager when the player has
// sound switched on. Names are the files under the resource folder "Sound/".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace GameSound {
inline constexpr const char* Tap = "tap";
inline constexpr const char* Walk = "walk";
inline constexpr const char* Bump = "bump";
inline constexpr const char* Fall = "fall";
inline constexpr const char* Mount = "mount";
inline constexpr const char* Turn = "turn";
inline constexpr const char* Thaw = "thaw";
inline constexpr const char* Hammer = "hammer";
inline constexpr const char* Rotate = "rotate";
inline constexpr const char* Victory = "victory";
inline constexpr const char* Defeat = "defeat";
inline constexpr const char* Button = "button";
inline constexpr const char* Window = "window";
inline constexpr const char* Music = "music";

// Plays a sound effect, unless sound is switched off or there is no sound manager (tests).
void Play(const std::string& name);
// Starts the music loop with the stored switches applied; makes every button click sound.
void Start();
// {"music": name or null, "sounds_started": n, "last_sound": name or null, "recent_sounds": [...]}.
nlohmann::ordered_json StateJson();
}  // namespace GameSound
