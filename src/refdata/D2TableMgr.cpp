/*
 * Turns tab-separated text into a raw table of named cells for the typed loader. The text is cut
 * into lines, the field line gives the column names, and each content line becomes a row keyed by
 * its first cell.
 */
#include "refdata/D2TableMgr.h"

#include <vector>

using refdata_text::Split;
using refdata_text::Trim;

std::string RefShortName(std::string_view refName) {
  // Drops the first three characters whatever they are; a name of three or fewer gives an empty
  // string.
  std::string s(refName.size() > 3 ? refName.substr(3) : std::string_view());
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

RawTable D2TableMgr::LoadTable(const std::shared_ptr<engine::TextAsset>& tableText, int fieldLine,
                               int contentLine) {
  if (!tableText) return {};
  return LoadTableByText(tableText->name, tableText->text, fieldLine, contentLine);
}

RawTable D2TableMgr::LoadTableByText(const std::string& tableName, std::string_view tableText, int fieldLine,
                                     int contentLine) {
  RawTable table;
  // Runs of line feeds give no lines and are not counted; a line of blanks is counted.
  std::vector<std::string_view> lines;
  for (auto piece : Split(tableText, '\n'))
    if (!piece.empty()) lines.push_back(piece);

  std::vector<std::string> header;
  bool haveHeader = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const int i = static_cast<int>(n) + 1;
    std::string_view line = lines[n];
    // Blank lines are skipped after being numbered, so one standing at fieldLine leaves the table
    // without a header.
    if (Trim(line).empty()) continue;
    if (i == fieldLine) {
      header.clear();
      for (auto name : Split(line, '\t')) header.emplace_back(Trim(name));
      haveHeader = true;
      continue;
    }
    if (i < contentLine) continue;
    // Without column names no cell can be stored, so parsing stops with an empty table.
    if (!haveHeader) {
      engine::Log::Error(fmt::format("ParseTable fieldCnt null(fieldLine: {0}), name: {1}", fieldLine, tableName));
      return table;
    }
    auto cells = Split(line, '\t');
    // A single cell is an error only if the header has more columns; a one-column table passes.
    if (cells.size() <= 1 && header.size() > cells.size()) {
      engine::Log::Error(fmt::format("这是一个空行,表:{0} , 行:{1}", tableName, i));
      continue;
    }
    RowMap row;
    // The header decides the width: with 4 names and 3 cells the fourth is an empty string, and
    // cells beyond the header are dropped.
    for (size_t c = 0; c < header.size(); ++c)
      row[header[c]] = c < cells.size() ? std::string(Trim(cells[c])) : std::string();
    std::string key(cells[0]);
    if (!table.TryAdd(key, std::move(row)))
      engine::Log::Error(fmt::format("{0} {1} : 键:{2} , 行:{3}", "An item with the same key has already been added.",
                                     tableName, key, i));
  }
  return table;
}
