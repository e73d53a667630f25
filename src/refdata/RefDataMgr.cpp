#include "refdata/RefDataMgr.h"

#include "refdata/RefShop.h"

void RefDataMgr::InitBasic() { LoadGeneric<int32_t, RefShop>(RefShop::cacheMap); }

engine::Routine RefDataMgr::Init() {
  engine::Log::Info("RefDataMgr Init Start!!!");
  for (size_t i = 0; i < initRoutines.size(); ++i) co_await initRoutines[i]();
  engine::Log::Info("RefDataMgr Init End!!!");
}
