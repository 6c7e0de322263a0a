/*
 * Chains the per-frame stages behind stepFrame, the single call each host makes per frame.
 */
#include "show/step.h"

#include "graph/evaluation.h"
#include "music/music.h"
#include "show/liveAuthoring.h"
#include "show/transport.h"

bool stepFrame() {
  if (!transportBeforeFrame(musicPosition())) return false;
  applyFileChanges();
  runFrame();
  drawReloadFault();
  transportAfterFrame();
  return true;
}
