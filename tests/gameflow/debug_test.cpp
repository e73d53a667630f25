#include "play_fixture.h"
using namespace playtest;
TEST_F(PlayTest, Debug) {
  gm().level_Map = 10; gm().LoadLevel(); game->RunFrames(2);
  int objs = 0, comps = 0, lobjs = 0, lcomps = 0;
  engine::engine().ForEachObject([&](engine::GameObject& g) { objs++; comps += int(g.components().size());
    for (auto* t = &g.transform(); t; t = t->parent()) if (t == view().Trans.get()) { lobjs++; lcomps += int(g.components().size()); break; } });
  printf("all %d objs %d comps; level %d objs %d comps\n", objs, comps, lobjs, lcomps);
}
