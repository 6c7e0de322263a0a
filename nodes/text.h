// Outline-font text drawn by text nodes.
#pragma once

// Builds the outline display lists that text nodes draw with; needs the
// window's GL context to be current.
void createTextFont();
