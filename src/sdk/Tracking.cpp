/*
 * Orders two version texts. CompareVersions() cuts off a beta marker and its number, settles pairs
 * with the same remaining text by the beta part where that differs, and otherwise compares the
 * dotted pieces as integers through Pieces() and ParseInt().
 */
#include "sdk/Tracking.h"

#include <charconv>
#include <vector>

namespace Corvalt::Bundles::Internal {

namespace {

// An integer as the whole text, else 0.
int ParseInt(const std::string& s) {
  int v = 0;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars does not accept a leading plus, so it is skipped here.
  if (b != e && *b == '+') ++b;
  auto r = std::from_chars(b, e, v);
  // Trailing characters and overflow both give 0: "12a" is 0, not 12.
  if (r.ec != std::errc() || r.ptr != e) return 0;
  return v;
}

std::vector<int> Pieces(const std::string& v) {
  std::vector<int> out;
  size_t start = 0;
  while (true) {
    size_t dot = v.find('.', start);
    // Empty pieces are kept as 0: "1..2" gives 1, 0, 2, and an empty text gives a single 0.
    out.push_back(ParseInt(v.substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

VersionComparisonResult Tracking::CompareVersions(const std::string& versionA, const std::string& versionB) {
  if (versionA == versionB) return VersionComparisonResult::Equal;
  std::string a = versionA, b = versionB;
  bool aBeta = false, bBeta = false;
  int aNum = 0, bNum = 0;
  const std::string marker = "-beta";
  if (auto p = a.find(marker); p != std::string::npos) {
    aBeta = true;
    aNum = ParseInt(a.substr(p + marker.size()));
    a = a.substr(0, p);
  }
  if (auto p = b.find(marker); p != std::string::npos) {
    bBeta = true;
    bNum = ParseInt(b.substr(p + marker.size()));
    b = b.substr(0, p);
  }
  // "1.2-beta2" is Lesser than "1.2" and also Lesser than "1.2-beta3".
  if (a == b) {
    if (aBeta && !bBeta) return VersionComparisonResult::Lesser;
    if (bBeta && !aBeta) return VersionComparisonResult::Greater;
    if (aBeta && bBeta && aNum != bNum)
      return aNum < bNum ? VersionComparisonResult::Lesser : VersionComparisonResult::Greater;
  }
  auto pa = Pieces(a), pb = Pieces(b);
  const size_t n = std::max(pa.size(), pb.size());
  // Missing pieces count as 0, so "1.2" equals "1.2.0"; "1.9" is below "1.10" because 9 < 10.
  for (size_t i = 0; i < n; ++i) {
    int x = i < pa.size() ? pa[i] : 0;
    int y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? VersionComparisonResult::Lesser : VersionComparisonResult::Greater;
  }
  return VersionComparisonResult::Equal;
}

}  // namespace Corvalt::Bundles::Internal
