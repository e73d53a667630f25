/*
 * Brings the game up in steps and then drives it frame by frame. Awake sets process-wide options
 * and completes the object's components; Start runs InitClient, which prepares the basic tables
 * before InitLogic starts the managers that follow. After that, Update and LateUpdate pass each
 * frame to the game flow, the shown level and the help manager.
 */
#include "gameflow/Launch.h"

#include "progression/GradeMgr.h"
#include "progression/CurrencyMgr.h"
#include "progression/ScoreMgr.h"
#include "progression/TaskMgr.h"
#include "progression/SignMgr.h"
#include "progression/SettingsMgr.h"
#include "progression/RateMgr.h"
#include "progression/GameSound.h"

#include "core/BattleMgr.h"
#include "core/CoDelegator.h"
#include "core/GameStateMgr.h"
#include "core/LocalSave.h"
#include "core/ObjectPool.h"
#include "core/Platform.h"
#include "core/SoundMgr.h"
#include "boardscene/MapMgr.h"
#include "gameflow/HelpMgr.h"
#include "gameflow/CameraViewMgr.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/TutorialMgr.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefDataMgr.h"
#include "engine/log.h"
#include "engine/registry.h"

HEXODUS_COMPONENT(Launch);

void Launch::Awake() {
  engine::Log::Info(" Launch Awake Begin......");
  engine::Log::Info(std::string(" CVFrameWork Version:") + kFrameworkVersion);
  Platform::SetCulture(kCulture);
  Platform::KeepScreenAwake();
  Platform::SetVSyncCount(1);

  auto* go = gameObject();
  // Added only when absent, so an object that already carries one keeps it and gets no second
  // copy.
  if (!go->GetComponent<CoDelegator>()) go->AddComponent<CoDelegator>();
  if (!go->GetComponent<SoundMgr>()) go->AddComponent<SoundMgr>();
  engine::GameObject::DontDestroyOnLoad(go);
}

void Launch::Start() { InitClient(); }

void Launch::InitClient() {
  GameStateMgr::Instance().SwitchState(GameState::Loading);
  RefDataMgr::Instance().InitBasic();
  engine::Log::Warning("测试错误位置Launch-InitBasic()");
  InitLogic();
  engine::Log::Warning("测试错误位置Launch-InitLogic()");
}

void Launch::InitLogic() {
  // The order matters: the level table exists before the game flow loads a level, and the main
  // window opens only after the level is shown, so it reads the level values when it opens.
  LanguageMgr::Instance().Init();
  ObjectPool::Instance().Init();
  BattleMgr::Instance().Init();
  GradeMgr::Instance().Init();
  CurrencyMgr::Instance().Init();
  ScoreMgr::Instance().Init();
  TaskMgr::Instance().Init();
  SignMgr::Instance().Init();
  SettingsMgr::Instance().Init();
  MapMgr::Instance().InitLevelDic();
  TutorialMgr::Instance().Init();
  RateMgr::Instance().Init();
  MapViewMgr::Instance();  // created here, not initialised
  GameMgr::Instance().Init();  // loads and shows the current level
  CameraViewMgr::Instance().Init();
  GameStateMgr::Instance().SwitchState(GameState::Main);
  GameSound::Start();
}

void Launch::Update() {
  GameMgr::Instance().Update();
  // Taken by reference after GameMgr's update, so a view replaced during that update is the one
  // that runs; with no level shown the step is skipped.
  if (auto& view = MapViewMgr::Instance().curLevelView) view->Update();
}

void Launch::LateUpdate() {
  GameMgr::Instance().LateUpdate();
  // Runs after GameMgr, so the check for a new rest sees the state GameMgr left in this frame.
  HelpMgr::Instance().LateUpdate();
}

void Launch::OnApplicationFocus(bool focus) {
  // Mobile systems may end a background app without a quit call, so losing focus already stores
  // everything.
  if (!focus) LocalSave::SaveAll();
}

void Launch::OnApplicationQuit() { LocalSave::SaveAll(); }
