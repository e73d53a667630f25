// A snapshot of the progression values and the reference-table sizes, for the app's state
// report at exit.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

struct ProgressionState {
  int gold = 0;
  int grade = 1;
  int best_score = 0;
  int sign_in_day = 0;
  int language = 10;
  std::size_t shop_records = 0;
  std::size_t sign_records = 0;
  std::size_t task_records = 0;
  std::size_t language_records = 0;
};

// Reads the managers as they stand (gold, grade, best score, current language) and the stored
// sign-in count.
ProgressionState CaptureProgressionState();
// {"gold", "grade", "best_score", "sign_in_day", "language", "shop_records", "sign_records",
//  "task_records", "language_records"}, in that order; fits StateOut::Register("", ...).
nlohmann::ordered_json ProgressionStateJson();
// Adds these values to the exit snapshot (StateOut), once per process however often it is called.
void RegisterProgressionStateOut();
