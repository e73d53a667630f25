// Score of the run and the stored best score. The best score is also the counter of the
// best-score tasks, so it is stored under that task type's name.
#pragma once

#include "core/Singleton.h"

class ScoreMgr : public Singleton<ScoreMgr> {
 public:
  int m_score = 0;
  int m_bestScore = 0;

  int Score() const { return m_score; }
  // A new high raises the best score first; then ScoreChange [change, new score].
  void SetScore(int value);
  int BestScore() const { return m_bestScore; }
  // Stores it and asks the tasks to re-read it (TaskValueChange [BestScore]).
  void SetBestScore(int value);

  void Init();
  void Clear() {}
};
