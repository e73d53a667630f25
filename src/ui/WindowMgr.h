// Creates windows on first use (never destroying them), opens and closes them by class name,
// closes whole groups and lends out dimming masks.
//
//   WindowMgr::Instance().OpenWindow<PauseWindow>();
//   WindowMgr::Instance().CloseWindow("PauseWindow");
//
// A window's name is its class name; its template is the UI resource "ui/Win_<name>" and its
// object is named "Win_<name>". The open windows, in opening order, are `openList`.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "core/TypeName.h"
#include "engine/object.h"

class BaseWindow;
class MaskItemView;

class WindowMgr : public Singleton<WindowMgr> {
 public:
  // Every window ever created, by name; a failed creation keeps the name with none.
  std::map<std::string, engine::Ref<BaseWindow>> allList;
  // Names of the open windows, in the order they were opened.
  std::vector<std::string> openList;
  // The masks, in creation order.
  std::vector<std::shared_ptr<MaskItemView>> maskItemViewList;
  // Told as each window opens, by name (the game's sound layer plays its dialog sound here).
  std::function<void(BaseWindow&, const std::string&)> onOpen;

  void Init() {}
  // Forgets every window and mask without destroying any object.
  void Clear();

  template <class T>
  void OpenWindow() { OpenWindow(SimpleTypeName<T>()); }
  void OpenWindow(const std::string& name);
  template <class T>
  void CloseWindow() { CloseWindow(SimpleTypeName<T>()); }
  // Closes the named window with its hide animation (creating it, closed, if it never existed).
  void CloseWindow(const std::string& winName);
  // Closes every open window whose group equals `group`, 0 included.
  void CloseGroupWindow(int group);
  // The window, created closed if needed; a failed creation is not retried.
  engine::Ref<BaseWindow> GetWindow(const std::string& name);
  // Makes a window from its template and puts it on its layer canvas; none on failure (logged).
  engine::Ref<BaseWindow> InstantiateWin(const std::string& winName);
  // Puts the window on its layer canvas of the UI root.
  void WinSetParent(BaseWindow& window);
  // Lends the first free mask (making one when none is free) and places it directly behind
  // `winTR`; none when the mask template is missing.
  std::shared_ptr<MaskItemView> GetMaskView(engine::Transform* winTR);

  bool IsOpen(const std::string& name) const;
  // The open windows' names in opening order (the "open_windows" value of the exit snapshot).
  std::vector<std::string> OpenWindowNames() const { return openList; }

 private:
  std::set<std::string> failed_;  // names whose creation failed
};
