// The transport keys of a live run with --controls: pause, seek and loop
// while the music plays, and a readout of where the show is. Without
// --controls no key but Escape does anything.
//
//   Space            pause / resume, picture and sound together
//   Left / Right     the previous / next whole beat
//   Page Up / Down   the previous / next multiple of 8 beats
//   Home             beat 0
//   L                loop the four bars (16 beats) the current beat lies in;
//                    again ends the loop
//   Tab              show / hide the readout (bottom left)
//
// A seek, and a loop going round, start the picture afresh (every render
// target cleared, feedback and delays forgotten), as a show started at that
// beat would draw it. A seek out of the loop ends the loop. With the keys the
// show does not end at its end: it holds there, paused.
#pragma once

#include "platform/platform.h"

// Turns the keys on (--controls) or off; says them once on stderr when on.
void startTransport(bool keys);

// Whether the transport keys are on.
bool transportKeysOn();

// A key pressed in the show window; true when it was a transport key.
bool handleTransportKey(const platform::Message& message);

// Called before each frame with the music's position. Returns false when
// the show ends here: the position reached the end time without the keys.
bool transportBeforeFrame(uint32_t position);

// Called after each frame is drawn: the readout, when shown, and the frame time.
void transportAfterFrame();
