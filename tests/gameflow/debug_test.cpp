/*
 * Wins the current level through the driver, continues to the next and taps the rotation button,
 * printing what the UI raycast finds at that point, the resulting click status and the lines
 * logged.
 */
#include "play_fixture.h"
#include "engine/ui_events.h"
#include "board/Solver.h"
using namespace playtest;
TEST_F(PlayTest, Debug) {
  std::string why;
  ASSERT_TRUE(driver.PlayCurrentLevel(&why)) << why;
  driver.ContinueVictory();
  driver.WaitForPlay();
  game->RunFrames(5);
  auto p = PlayDriver::WindowControlPoint("MainWindow", "MainWindow/btnRotation");
  ASSERT_TRUE(p);
  printf("btn at %f %f\n", p->x, p->y);
  for (auto& r : engine::EventSystem::current()->RaycastAll(*p)) {
    std::string path;
    for (auto* t = &r.gameObject->transform(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
    printf("ui hit %s\n", path.c_str());
  }
  // Emptied here so that the lines printed below start with the tap.
  game->log().sink().Clear();
  driver.TapScreen(*p);
  printf("status %d\n", int(gm().clickStatus));
  for (auto& l : game->log().lines()) if (l.text.find("SDK") == std::string::npos) printf("%s\n", l.text.c_str());
}
