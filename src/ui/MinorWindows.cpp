/*
 * Registers both window components so that templates can name them.
 */
#include "ui/MinorWindows.h"

#include "engine/registry.h"

HEXODUS_COMPONENT(BattleWindow);
HEXODUS_COMPONENT(PauseWindow);
