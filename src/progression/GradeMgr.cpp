/*
 * Loads and changes grade and experience, writing only the grade to the local save. SetCurExp
 * calls SetCurGrade when the maximum is reached, so GradeChange goes out before ExpChange.
 */
#include "progression/GradeMgr.h"

#include "core/LocalSave.h"

void GradeMgr::Init() {
  m_curGrade = LocalSave::GetInt(GRADE, 1);
  MaxExpCalculation();
  m_curExp = 0;
}

void GradeMgr::SetCurGrade(int value) {
  int old = m_curGrade;
  m_curGrade = value;
  LocalSave::SetInt(GRADE, value);
  MaxExpCalculation();
  Send::SendMsg(SendType::GradeChange, {value - old, value});
}

void GradeMgr::SetCurExp(int value) {
  const int max = m_maxExp;
  const int old = m_curExp;
  m_curExp = value;
  // At grade 1 the maximum is 200: a value of 250 leaves 50 experience at grade 2, whose maximum
  // is 300.
  if (value >= max) {
    m_curExp = value - max;
    SetCurGrade(m_curGrade + 1);
  }
  Send::SendMsg(SendType::ExpChange, {value - old, m_curExp, m_maxExp});
}

void GradeMgr::OnExpAdd(const SendArgs& objs) { SetCurExp(m_curExp + objs.Get<int>(0)); }
