#include "ui/WindowMgr.h"
#include "progression/GameSound.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/LocalAssetMgr.h"
#include "engine/log.h"
#include "ui/BaseWindow.h"
#include "ui/MaskItemView.h"
#include "ui/UIRootTwoD.h"

void WindowMgr::Clear() {
  allList.clear();
  openList.clear();
  maskItemViewList.clear();
  failed_.clear();
}

bool WindowMgr::IsOpen(const std::string& name) const {
  return std::find(openList.begin(), openList.end(), name) != openList.end();
}

engine::Ref<BaseWindow> WindowMgr::GetWindow(const std::string& name) {
  auto it = allList.find(name);
  if (it != allList.end()) {
    if (it->second || failed_.count(name)) return it->second;
    // Windows live under the UI root, which outlives scenes; one that was destroyed anyway
    // (no root in the scene) is made again rather than handed out dead.
    std::erase(openList, name);
  }
  auto win = InstantiateWin(name);
  allList[name] = win;
  if (!win) failed_.insert(name);
  return win;
}

engine::Ref<BaseWindow> WindowMgr::InstantiateWin(const std::string& winName) {
  auto tmpl = LocalAssetMgr::Instance().Load_UI(winName);
  if (!tmpl) {
    engine::Log::Error(fmt::format("无法获得窗口{0}资源！", winName));
    return {};
  }
  // The creation step of the window runs during the copy.
  auto go = engine::GameObject::Instantiate(*tmpl);
  go->SetName("Win_" + winName);
  go->SetActive(false);
  auto win = go->GetComponent<BaseWindow>();
  if (!win) {
    engine::Log::Error("预制上没有挂对应的脚本:" + winName);
    engine::GameObject::Destroy(go);
    return {};
  }
  win->SetWindowName(winName);
  win->EnsureCreated();  // a template saved inactive was not created by the copy
  WinSetParent(*win);
  return win;
}

void WindowMgr::WinSetParent(BaseWindow& window) {
  if (auto root = UIRootTwoD::Instance()) root->SortWindow(&window.transform(), window.windowInfo().windowType);
}

void WindowMgr::OpenWindow(const std::string& name) {
  auto win = GetWindow(name);
  if (!win) {
    engine::Log::Error("open window fail window is null " + name);
    return;
  }
  if (win->hasOpen) return;
  int group = win->windowInfo().group;
  if (group != 0) CloseGroupWindow(group);
  std::erase(openList, name);  // a window closed behind the manager's back is listed once
  openList.push_back(name);
  win->transform().SetAsLastSibling();
  // Dialogs open with a sound; the result windows have their own, the screens none.
  if (win->windowInfo().windowType != WindowType::Normal && name != "VictoryWindow" && name != "DefeatWindow" &&
      name != "GameOverWindow")
    GameSound::Play(GameSound::Window);
  win->DoOpen();
}

void WindowMgr::CloseWindow(const std::string& winName) {
  auto win = GetWindow(winName);
  if (!win) {
    engine::Log::Error("open window fail window is null " + winName);
    return;
  }
  if (!win->hasOpen) return;
  std::erase(openList, winName);
  win->DoClose(true);
}

void WindowMgr::CloseGroupWindow(int group) {
  auto copy = openList;  // closing edits the list
  for (auto& name : copy) {
    auto it = allList.find(name);
    if (it == allList.end() || !it->second) continue;
    auto win = it->second;
    if (win->hasOpen && win->windowInfo().group == group) win->CloseWindow();
  }
}

std::shared_ptr<MaskItemView> WindowMgr::GetMaskView(engine::Transform* winTR) {
  if (!winTR) return nullptr;
  // Masks live next to their windows under the UI root; one lost with a scene is dropped.
  std::erase_if(maskItemViewList, [](const std::shared_ptr<MaskItemView>& m) { return !m || !m->ItemGO; });
  std::shared_ptr<MaskItemView> view;
  for (auto& m : maskItemViewList)
    if (m->State == UIMaskState::None) {
      view = m;
      break;
    }
  if (!view) {
    auto tmpl = LocalAssetMgr::Instance().Load_UIPrefab("WindowMask");
    if (!tmpl) return nullptr;  // logged by the loader; the window opens without a mask
    view = std::make_shared<MaskItemView>(engine::GameObject::Instantiate(*tmpl));
    maskItemViewList.push_back(view);
  }
  view->SetData(winTR);
  return view;
}
