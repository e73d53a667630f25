/*
 * Holds the running score in memory and the best score in the store, and announces changes to
 * both.
 */
#include "progression/ScoreMgr.h"

#include "core/LocalSave.h"
#include "core/Send.h"
#include "refdata/RefTask.h"

void ScoreMgr::Init() {
  m_bestScore = LocalSave::GetInt(TaskType::BestScore, 0);
  m_score = 0;
}

void ScoreMgr::SetScore(int value) {
  int old = m_score;
  m_score = value;
  if (value > m_bestScore) SetBestScore(value);
  // Sends the difference first: going from 30 to 50 sends 20 and 50.
  Send::SendMsg(SendType::ScoreChange, {value - old, value});
}

void ScoreMgr::SetBestScore(int value) {
  m_bestScore = value;
  LocalSave::SetInt(TaskType::BestScore, value);
  Send::SendMsg(SendType::TaskValueChange, {TaskType::BestScore});
}
