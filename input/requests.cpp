#include "input/requests.h"

static unsigned pending = 0;  // requests noted and not yet taken

void noteRequest(PlayerRequest request) { pending |= request; }

unsigned takeRequests() {
  const unsigned taken = pending;
  pending = 0;
  return taken;
}
