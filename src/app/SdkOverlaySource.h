// The executable's wiring of the desktop SDK stand-ins (local test ad network, consent form, the
// SDK root's frame-rate label) into the front end's overlay. Kept out of the front end library
// so that it, and the tools that draw with it, do not depend on the SDK layer.
#pragma once

#include "platform/sdl/SdkOverlay.h"

namespace platform {

OverlaySource SdkOverlaySource();

}  // namespace platform
