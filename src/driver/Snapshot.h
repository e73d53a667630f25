// The exit snapshot (--state-out) as the executable writes it: progression values, the SDK's
// state, the open windows, the play and the screens, in that order.
#pragma once

// Registers every part of the snapshot with StateOut; once per process however often called.
void RegisterSnapshot();
