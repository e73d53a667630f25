// Grade and experience. The grade is stored; experience lives for the run only. Reaching the
// grade's maximum experience carries the rest over into the next grade, one grade per change.
#pragma once

#include "core/Send.h"
#include "core/Singleton.h"

class GradeMgr : public Singleton<GradeMgr> {
 public:
  static constexpr int DefaultMaxExp = 100;
  static constexpr int GradeMaxExp = 100;
  static constexpr const char* GRADE = "Grade";

  int m_curGrade = 1;
  int m_maxExp = GradeMaxExp * 1 + DefaultMaxExp;
  int m_curExp = 0;

  int CurGrade() const { return m_curGrade; }
  // Stores the grade, recomputes the maximum and sends GradeChange [change, new grade].
  void SetCurGrade(int value);
  int CurExp() const { return m_curExp; }
  // Sets the experience; at or past the maximum, the rest carries into one more grade. Sends
  // ExpChange [value - old experience, experience after, maximum after].
  void SetCurExp(int value);
  int MaxExp() const { return m_maxExp; }
  void MaxExpCalculation() { m_maxExp = GradeMaxExp * m_curGrade + DefaultMaxExp; }
  // objs[0]: the amount to add.
  void OnExpAdd(const SendArgs& objs);

  void Init();
  void Clear() {}
};
