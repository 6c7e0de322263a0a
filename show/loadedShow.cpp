#include "show/loadedShow.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "graph/evaluation.h"
#include "graph/graph.h"
#include "graph/nodeTraits.h"
#include "music/music.h"
#include "nodes/nodeTypes.h"
#include "nodes/picture.h"
#include "nodes/renderTarget.h"
#include "nodes/text.h"
#include "platform/files.h"
#include "platform/outputFile.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "show/graphExport.h"
#include "show/shippedProject.h"
#include "show/showFile.h"
#include "show/showPrograms.h"

namespace {

// A show file as chosen: its document and the arrays serialized from it,
// which live as long as a graph built from them (the loader keeps
// references to the strings inside them).
struct ShowFileArrays {
  std::unique_ptr<show::ShowDocument> document;
  std::unique_ptr<show::SerializedProject> arrays;
};

ShowFileArrays chosenFile;
// The chosen show's own programs, read and waiting for the GL thread's
// first loadShow; empty once built (or for a show without any).
std::vector<std::vector<OwnStage>> programsToBuild;
ShowFileArrays previousFile;  // the file chosen before, whose graph may not be freed yet
ChosenShow chosen;
void release(std::vector<PreparedShow::Picture>& pictures) {
  for (PreparedShow::Picture& picture : pictures) platform::releaseFile(picture.data);
  pictures.clear();
}

// The chosen show's pictures as its reading found them, until its graph
// takes them; a show chosen and never built (a run that ends first) gives
// them back at exit.
struct PicturesRead : std::vector<PreparedShow::Picture> {
  using std::vector<PreparedShow::Picture>::operator=;
  ~PicturesRead() { release(*this); }
};
PicturesRead picturesRead;

// Each image node takes the bytes read for its file, so that nothing of a
// reloaded show is read on the frame's thread; a node left without them
// reads the file itself.
void handPicturesToImageNodes() {
  for (int32_t n = 0; n < graph->nodes.size() && !picturesRead.empty(); ++n) {
    auto* image = dynamic_cast<ImageNode*>(graph->nodes[n]);
    if (!image || image->fileData || !image->fileName) continue;
    for (auto picture = picturesRead.begin(); picture != picturesRead.end(); ++picture)
      if (picture->file == image->fileName) {
        image->fileData = picture->data;
        image->fileSize = picture->size;
        picturesRead.erase(picture);
        break;
      }
  }
  release(picturesRead);
}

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
  handPicturesToImageNodes();
}

}  // namespace

const ChosenShow& chosenShow() {
  if (chosen.musicFile.empty()) chosen = embeddedShow();
  return chosen;
}

PreparedShow::PreparedShow() = default;
PreparedShow::PreparedShow(PreparedShow&&) noexcept = default;
PreparedShow& PreparedShow::operator=(PreparedShow&&) noexcept = default;
PreparedShow::~PreparedShow() { release(pictures); }

// The arrays of a show whose pictures are named from the show's folder.
std::unique_ptr<show::SerializedProject> arraysOf(const show::ShowDocument& document, const std::string& folder) {
  show::ProjectSpec project = document.project;
  for (show::NodeSpec& node : project.nodes)
    if (nodeTraitsOf(node.typeCode)->data == NodeData::file) node.text = folder + node.text;
  return std::make_unique<show::SerializedProject>(show::serialize(project));
}

bool prepareShowFile(const std::string& path, PreparedShow& prepared, std::string& error) {
  auto document = std::make_unique<show::ShowDocument>();
  if (!show::readShowFile(path, *document, error)) return false;
  const std::string folder = show::showFolderPrefix(path);
  show::ProjectSpec project = document->project;
  ChosenShow facts;
  facts.path = path;
  facts.files = {path};
  if (!show::readShowPrograms(*document, folder, prepared.programSources, facts.files, error)) return false;
  for (const std::vector<OwnStage>& program : prepared.programSources)
    for (const OwnStage& stage : program) {
      if (!facts.programTextHash) facts.programTextHash = 14695981039346656037ull;
      for (const unsigned char c : stage.joined.text)
        facts.programTextHash = (facts.programTextHash ^ c) * 1099511628211ull;
    }
  // Each file once, and no more bytes in all than a few of the largest
  // pictures: an image node reads its file itself when it is not among them.
  std::size_t budget = std::size_t{2} * (maxPictureFileMegabytes << 20);
  for (show::NodeSpec& node : project.nodes)
    if (nodeTraitsOf(node.typeCode)->data == NodeData::file) {
      node.text = folder + node.text;  // read by this name
      const bool readAlready = std::find(facts.files.begin(), facts.files.end(), node.text) != facts.files.end();
      facts.files.push_back(node.text);
      PreparedShow::Picture picture{node.text};
      if (!readAlready && platform::readWholeFile(node.text.c_str(), std::min(maxPictureFileMegabytes << 20, budget),
                                                  picture.data, picture.size) == platform::FileStatus::Ok) {
        budget -= picture.size;
        prepared.pictures.push_back(std::move(picture));
      }
    }
  facts.musicFile = folder + document->music;
  facts.beatsPerMinute = document->beatsPerMinute;
  facts.endTime = document->project.endTime;
  if (document->programs.empty()) prepared.arrays = arraysOf(*document, folder);
  prepared.document = std::move(document);
  prepared.facts = std::move(facts);
  return true;
}

bool buildPreparedPrograms(PreparedShow& prepared, std::string& error) {
  if (prepared.arrays || !prepared.document) return true;
  if (!show::buildShowPrograms(*prepared.document, prepared.programSources, prepared.programBuilds, error))
    return false;
  prepared.arrays = arraysOf(*prepared.document, show::showFolderPrefix(prepared.facts.path));
  prepared.programSources.clear();
  return true;
}

void choosePreparedShow(PreparedShow&& prepared) {
  // Built programs go in with the show; read ones wait for loadShow.
  if (prepared.arrays) {
    programsToBuild.clear();
    installOwnPrograms(std::move(prepared.programBuilds));
  } else {
    programsToBuild = std::move(prepared.programSources);
  }
  previousFile = std::move(chosenFile);
  chosenFile.arrays = std::move(prepared.arrays);
  chosenFile.document = std::move(prepared.document);
  chosen = std::move(prepared.facts);
  release(picturesRead);
  picturesRead = std::move(prepared.pictures);
  prepared.pictures.clear();
  setMusicFile(chosen.musicFile.c_str());
  setMusicTempo(chosen.beatsPerMinute);
}

bool chooseShowFile(const std::string& path, std::string& error) {
  PreparedShow prepared;
  if (!prepareShowFile(path, prepared, error)) return false;
  choosePreparedShow(std::move(prepared));
  return true;
}

void loadShow() {
  if (chosenFile.document && !chosenFile.arrays) {
    PreparedShow building;
    building.document = std::move(chosenFile.document);
    building.facts = chosen;
    building.programSources = std::move(programsToBuild);
    std::string error;
    if (!buildPreparedPrograms(building, error)) {
      const std::size_t end = error.find('\n');
      platform::fatalError(error.substr(0, end).c_str(), "Brantivo",
                           end == std::string::npos ? nullptr : error.c_str() + end + 1);
    }
    installOwnPrograms(std::move(building.programBuilds));
    chosenFile.document = std::move(building.document);
    chosenFile.arrays = std::move(building.arrays);
  }
  buildGraph();
  frameCounter = 0;
}

bool replaceShow(const std::string& path, std::string& error) {
  PreparedShow prepared;
  return prepareShowFile(path, prepared, error) && replaceShowWith(std::move(prepared), error);
}

bool replaceShowWith(PreparedShow&& prepared, std::string& error) {
  if (!buildPreparedPrograms(prepared, error)) return false;
  choosePreparedShow(std::move(prepared));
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

bool exportGraph(const std::string& path, std::string& error) {
  const std::string text =
      show::writeGraphText(chosenFile.document ? *chosenFile.document : show::shippedShowDocument());
  std::string reason;
  if (platform::writeWholeFile(path, text.data(), text.size(), reason)) return true;
  return error = "cannot write '" + platform::printable(path) + "': " + reason, false;
}

std::string showFingerprint() {
  // FNV-1a over the show as a show file would hold it: the embedded show and
  // its exported file give the same fingerprint.
  const std::string text = chosenShowText();
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  // A show's own programs draw as their files say: an edit of one makes
  // another show.
  for (int shift = 0; shift < 64 && chosen.programTextHash; shift += 8)
    hash = (hash ^ ((chosen.programTextHash >> shift) & 0xFF)) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}
