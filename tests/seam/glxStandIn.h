// Control of the GLX stand-in (glxStandIn.cpp).
#pragma once

namespace glxStandIn {

// From now on a context is current on the calling thread.
void offerContext();
// Back to no context at all.
void withdrawContext();
// Whether the calling thread may use GL now (always, while no context is offered).
bool currentOnThisThread();
// How often the context was made current since it was offered.
int contextHandovers();

}  // namespace glxStandIn
