// A show's own programs: their stage files read (on any thread, with the
// show), then built and their parameters handed to the nodes that run them
// (on the GL thread, before the show's graph is built).
#pragma once

#include <string>
#include <vector>

#include "programs/ownPrograms.h"
#include "show/showFile.h"

namespace show {

// The stages of each of the show's programs, in the show's order.
using ShowProgramSources = std::vector<std::vector<OwnStage>>;

// Reads and joins the stage files of the show's programs: each inside the
// show's folder (`folder` as showFolderPrefix gives it), at most
// maxShaderFileBytes, its includes from the show's folder first, then from
// the built-in shader library. `files` gets every file read from the
// show's folder. False with one line placed at the program in the show file.
bool readShowPrograms(const ShowDocument& show, const std::string& folder, ShowProgramSources& sources,
                      std::vector<std::string>& files, std::string& error);

// Builds the programs and gives every node that runs one its parameters, in
// the order the build found them: those the node names, checked against
// the uniform's type, and the program's own initial values for the rest.
// False with one line (then the compiler's log, for a stage that does not
// compile); `show` is unchanged then. With `faults`, every fault goes there
// instead and the builds go on past one.
bool buildShowPrograms(ShowDocument& show, const ShowProgramSources& sources, std::vector<OwnProgramBuild>& builds,
                       std::string& error, std::vector<std::string>* faults = nullptr);

}  // namespace show
