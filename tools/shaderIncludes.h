// Joins a GLSL stage file with the shared files it includes. A line of the
// form  #include "lib/name.glsl"  is replaced by that file's text (paths are
// relative to the shader folder); each file is joined at most once per stage.
#pragma once

#include <string>

bool joinShaderSource(const std::string& shaderDir, const std::string& fileName, std::string& joined,
                      std::string& error);

// The same for a text held in memory (tests build small probe stages this way).
bool joinShaderText(const std::string& shaderDir, const std::string& text, std::string& joined, std::string& error);
