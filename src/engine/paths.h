// Where the game keeps its files on this machine, and safe joining of untrusted relative paths.
//
// The user data folder holds the preference store, logs and event logs:
//   the folder given with SetDataDir (the --data-dir option), else $XDG_DATA_HOME/hexodus
//   (when that is an absolute path), else ~/.local/share/hexodus.
// It is created on first request; a folder that cannot be made is reported, never thrown.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

class Paths {
 public:
  // Overrides the data folder (empty restores the default).
  static void SetDataDir(const std::filesystem::path& dir);
  // The folder the data would live in, without touching the file system; empty when neither
  // an override, $XDG_DATA_HOME nor a home folder is known.
  static std::filesystem::path DataDirCandidate();
  // The data folder, created if missing. False (with a reason in `error`) when it cannot be
  // found or created; `out` then holds the candidate, possibly empty.
  static bool DataDir(std::filesystem::path& out, std::string* error = nullptr);

  // Joins `rel` to `base` when `rel` is a plain relative path that stays inside `base`
  // ("a/b", "a/./b"); false for empty, absolute, NUL-carrying or ".."-escaping paths. Only
  // lexical: use IsInside on the final file to catch symbolic links that lead out.
  static bool JoinInside(const std::filesystem::path& base, const std::string& rel, std::filesystem::path& out);
  // True when `p`, with every symbolic link of its existing part followed, lies inside `base`
  // (also resolved). A path equal to `base` counts as inside.
  static bool IsInside(const std::filesystem::path& base, const std::filesystem::path& p);
  // The same with `base` given as Resolve made it: a caller that checks many paths against one
  // folder resolves that folder once.
  static bool IsInsideResolved(const std::filesystem::path& resolvedBase, const std::filesystem::path& p);
  // `p` made absolute with every symbolic link of its existing part followed.
  static std::filesystem::path Resolve(const std::filesystem::path& p);
};

}  // namespace engine
