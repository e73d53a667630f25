/*
 * Turns cells of the current row into typed values. Each getter here fetches its text through
 * Cell, which logs an absent column and returns null; absent and empty cells both give the type's
 * zero, but an empty one is not logged. The row is borrowed through the shared lineValue, so it
 * must outlive the reads.
 */
#include "refdata/RefBase.h"

#include "engine/engine.h"

namespace {
const engine::AutoReset resetLineValue([] { RefBase::lineValue = nullptr; });
}

const std::string* RefBase::Cell(std::string_view key) const {
  // With no current row every key counts as absent, so a getter logs an error and returns its
  // default.
  if (lineValue) {
    auto it = lineValue->find(key);
    if (it != lineValue->end()) return &it->second;
  }
  LogColumnError(key, "");
  return nullptr;
}

void RefBase::LogColumnError(std::string_view key, std::string_view cell) const {
  engine::Log::Error(fmt::format("表\"{0}\"：第{1}行第{2}列数据填写错误: {3}", RefName(), line, key, cell));
}

void RefBase::LogParseFailure(std::string_view type, std::string_view value, std::string_view why) {
  engine::Log::Error(fmt::format("ParseValue type:{0}, value:{1}, failed: {2}", type, value, why));
}

int32_t RefBase::GetInt(std::string_view key) const {
  const std::string* cell = Cell(key);
  if (!cell || cell->empty()) return 0;
  auto v = refdata_text::ParseInt32(*cell);
  // "abc" or a number beyond 32 bits reads as 0, and says so as a bad boolean does.
  if (!v) LogColumnError(key, *cell);
  return v.value_or(0);
}

float RefBase::GetFloat(std::string_view key) const {
  const std::string* cell = Cell(key);
  if (!cell || cell->empty()) return 0.0f;
  return refdata_text::ParseFloat(*cell).value_or(0.0f);
}

bool RefBase::GetBool(std::string_view key) const {
  const std::string* cell = Cell(key);
  if (!cell || cell->empty()) return false;
  if (refdata_text::EqualsIgnoreCase(*cell, "true")) return true;
  // A cell such as "1" or "yes" is logged and reads as false.
  if (!refdata_text::EqualsIgnoreCase(*cell, "false")) LogColumnError(key, *cell);
  return false;
}

std::string RefBase::GetString(std::string_view key) const {
  const std::string* cell = Cell(key);
  return cell ? *cell : std::string();
}
