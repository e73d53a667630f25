#include "refdata/RefDataMgr.h"

#include "refdata/RefLanguage.h"
#include "refdata/RefShop.h"

void RefDataMgr::InitBasic() {
  LoadGeneric<int32_t, RefShop>(RefShop::cacheMap);
  // Texts show in the player's language, so the language table is loaded with the shop's.
  LoadGeneric<std::string, RefLanguage>(RefLanguage::cacheMap);
}

engine::Routine RefDataMgr::Init() {
  engine::Log::Info("RefDataMgr Init Start!!!");
  for (size_t i = 0; i < initRoutines.size(); ++i) co_await initRoutines[i]();
  engine::Log::Info("RefDataMgr Init End!!!");
}
