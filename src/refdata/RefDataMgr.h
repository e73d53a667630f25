// The start-up load of the reference tables. Start-up loads the shop and language tables; the
// sign-in and task stores stay empty unless something loads them with LoadGeneric.
#pragma once

#include <functional>
#include <vector>

#include "engine/routine.h"
#include "refdata/BaseRefDataMgr.h"

class RefDataMgr : public BaseRefDataMgr<RefDataMgr> {
 public:
  // Loads the shop and language tables synchronously.
  void InitBasic();
  // Runs the table routines of `initRoutines` one after another, each to its end, between a
  // start and an end line. The list is empty: start-up uses InitBasic.
  engine::Routine Init();

  std::vector<std::function<engine::Routine()>> initRoutines;
};
