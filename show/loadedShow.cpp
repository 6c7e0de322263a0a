#include "show/loadedShow.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/nodeTraits.h"
#include "music/music.h"
#include "nodes/renderTarget.h"
#include "nodes/text.h"
#include "platform/outputFile.h"
#include "platform/platform.h"
#include "show/shippedProject.h"
#include "show/showFile.h"

namespace {

// A show file as chosen: its document and the arrays serialized from it,
// which live as long as a graph built from them (the loader keeps
// references to the strings inside them).
struct ShowFileArrays {
  std::unique_ptr<show::ShowDocument> document;
  std::unique_ptr<show::SerializedProject> arrays;
};

ShowFileArrays chosenFile;
ShowFileArrays previousFile;  // the file chosen before, whose graph may not be freed yet
ChosenShow chosen;

ChosenShow embeddedShow() {
  ChosenShow facts;
  facts.musicFile = defaultMusicFile;
  facts.beatsPerMinute = defaultBeatsPerMinute;
  facts.endTime = shippedProjectStreams().f[0];
  return facts;
}

// The graph of the chosen show, from nothing.
void buildGraph() {
  destroyGraph();
  createGraph();
  if (!graph) platform::fatalError("out of memory for the node graph");
  // The font is made once, where the loader's order puts it, and kept.
  loadProjectFrom(chosenProjectStreams(), textFontListBase ? nullptr : createTextFont);
}

}  // namespace

const ChosenShow& chosenShow() {
  if (chosen.musicFile.empty()) chosen = embeddedShow();
  return chosen;
}

bool chooseShowFile(const std::string& path, std::string& error) {
  auto document = std::make_unique<show::ShowDocument>();
  if (!show::readShowFile(path, *document, error)) return false;
  const std::string folder = show::showFolderPrefix(path);
  show::ProjectSpec project = document->project;
  ChosenShow facts;
  facts.path = path;
  facts.files = {path};
  for (show::NodeSpec& node : project.nodes)
    if (nodeTraitsOf(node.typeCode)->data == NodeData::file) {
      node.text = folder + node.text;  // read by this name
      facts.files.push_back(node.text);
    }
  facts.musicFile = folder + document->music;
  facts.beatsPerMinute = document->beatsPerMinute;
  facts.endTime = document->project.endTime;
  previousFile = std::move(chosenFile);
  chosenFile.arrays = std::make_unique<show::SerializedProject>(show::serialize(project));
  chosenFile.document = std::move(document);
  chosen = std::move(facts);
  setMusicFile(chosen.musicFile.c_str());
  setMusicTempo(chosen.beatsPerMinute);
  return true;
}

void loadShow() {
  buildGraph();
  frameCounter = 0;
}

bool replaceShow(const std::string& path, std::string& error) {
  if (!chooseShowFile(path, error)) return false;
  keepTargetsForReuse();
  buildGraph();
  return true;
}

ProjectStreams chosenProjectStreams() {
  if (!chosenFile.arrays) return shippedProjectStreams();
  const show::SerializedProject& a = *chosenFile.arrays;
  return ProjectStreams{a.f.data(), a.s.data(), a.i.data(), a.b.data()};
}

namespace {

std::string chosenShowText() {
  return show::writeShowText(chosenFile.document ? *chosenFile.document : show::shippedShowDocument());
}

}  // namespace

bool exportShow(const std::string& path, std::string& error) {
  const std::string text = chosenShowText();
  std::string reason;
  if (platform::writeWholeFile(path, text.data(), text.size(), reason)) return true;
  return error = "cannot write '" + path + "': " + reason, false;
}

std::string showFingerprint() {
  // FNV-1a over the show as a show file would hold it: the embedded show and
  // its exported file give the same fingerprint.
  const std::string text = chosenShowText();
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}
