// Which show the player plays: the embedded one, or one from a show file.
#pragma once

#include <string>
#include <vector>

// Reads and checks a show file, then makes it the show: the loader gets its
// arrays, the clock its tempo, the music and the pictures their files in the
// show's folder. Nothing is changed on a fault: false with its one line.
// A show chosen again (a live reload) keeps the arrays of the one before
// alive until the next choice, so the graph loaded from them can still be
// freed after this returns.
bool chooseShowFile(const std::string& path, std::string& error);

// The chosen show file and its pictures' files, as read; empty for the
// embedded show.
const std::vector<std::string>& chosenShowFiles();

// Writes the show chosen (the embedded one unless a file was chosen) as a show
// file; the file appears whole or not at all.
bool exportShow(const std::string& path, std::string& error);

// A short fingerprint of the chosen show (16 hex digits): two runs that draw
// the same show give the same one.
std::string showFingerprint();
