// One frame of the loaded show, as every host runs it. The live window, an
// offline render and a storyboard tile call stepFrame once a frame and differ
// only in what stays theirs: how the frame is presented (a swap, a read-back
// into a file) and how the clock moves on (musicFrameDrawn after presenting).
#pragma once

// Brings the loaded show to this frame and draws it: the transport first (a
// loop going round starts the picture afresh; at the end time the show
// ends, or holds there paused with the transport keys), then the file
// changes of a live reload, then runFrame, then the overlays (a reload's
// fault, the readout). Returns false, drawing nothing, when the show has
// ended at the clock's position.
bool stepFrame();
