#include "show/showSource.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "graph/nodeType.h"
#include "music/music.h"
#include "show/shippedProject.h"
#include "show/showFile.h"

namespace {

// The chosen show and its arrays live until the process ends: the loader
// keeps references to the strings inside them.
std::unique_ptr<show::ShowDocument> chosenShow;
std::unique_ptr<show::SerializedProject> chosenArrays;
std::string chosenMusic;
std::vector<std::string> chosenFiles;
// The show chosen before, whose graph a live reload frees only after the
// new show is chosen.
std::unique_ptr<show::ShowDocument> previousShow;
std::unique_ptr<show::SerializedProject> previousArrays;

}  // namespace

bool chooseShowFile(const std::string& path, std::string& error) {
  auto document = std::make_unique<show::ShowDocument>();
  if (!show::readShowFile(path, *document, error)) return false;
  const std::string folder = show::showFolderPrefix(path);
  show::ProjectSpec project = document->project;
  chosenFiles = {path};
  for (show::NodeSpec& node : project.nodes)
    if (node.typeCode == typeCode(NodeType::image)) {
      node.text = folder + node.text;  // read by this name
      chosenFiles.push_back(node.text);
    }
  previousShow = std::move(chosenShow);
  previousArrays = std::move(chosenArrays);
  chosenArrays = std::make_unique<show::SerializedProject>(show::serialize(project));
  chosenMusic = folder + document->music;
  chosenShow = std::move(document);
  const show::SerializedProject& a = *chosenArrays;
  useProject(ProjectStreams{a.f.data(), a.s.data(), a.i.data(), a.b.data()});
  setMusicFile(chosenMusic.c_str());
  samplesPerBeat = show::samplesPerBeatAt(chosenShow->beatsPerMinute);
  return true;
}

const std::vector<std::string>& chosenShowFiles() { return chosenFiles; }

bool exportShow(const std::string& path, std::string& error) {
  const std::string text = show::writeShowText(chosenShow ? *chosenShow : show::shippedShowDocument());
  const std::string partial = path + ".partial";
  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (!file) return error = "cannot write '" + path + "'", false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) {
    std::remove(partial.c_str());
    return error = "cannot write '" + path + "'", false;
  }
  std::error_code e;
  std::filesystem::rename(partial, path, e);
  if (e) {
    std::remove(partial.c_str());
    return error = "cannot write '" + path + "': " + e.message(), false;
  }
  return true;
}

std::string showFingerprint() {
  // FNV-1a over the show as a show file would hold it: the embedded show and
  // its exported file give the same fingerprint.
  const std::string text = show::writeShowText(chosenShow ? *chosenShow : show::shippedShowDocument());
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}
