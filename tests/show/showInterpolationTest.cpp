// The interpolations a show names but may not number: hold, ease and
// linear-clamped read by name, are refused by number, are written back by
// name and reach the timeline that the loaded show builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph/loader.h"
#include "nodes/nodeTypes.h"
#include "show/showFile.h"
#include "show/showNames.h"

namespace {

const std::string keys = R"([{"time": 1, "values": [10]}, {"time": 3, "values": [20]}])";

// A timeline of three clips over the same two keys, one per output, each
// with the interpolation given (as it stands in the file: a name in quotes or
// a number).
std::string threeClips(const std::string& first, const std::string& second, const std::string& third) {
  auto clip = [](const std::string& interpolation, int target) {
    return R"(    {"start": 0, "length": 8, "interpolation": )" + interpolation +
           R"(, "combine": "set", "tracks": [{"target": )" + std::to_string(target) + R"(, "components": 1, "keys": )" +
           keys + "}]}";
  };
  return "{\"brantivoShow\": 1, \"music\": \"m.ogg\", \"endTime\": 8, \"output\": null, \"nodes\": [\n"
         "  {\"id\": \"t\", \"type\": \"TimelineNode\", \"inputs\": [0, 0], \"outputs\": [\"float\", \"float\", "
         "\"float\"], \"clips\": [\n" +
         clip(first, 0) + ",\n" + clip(second, 1) + ",\n" + clip(third, 2) + "\n  ]}\n]}\n";
}

const std::string byName = threeClips("\"hold\"", "\"ease\"", "\"linear-clamped\"");

TEST(ShowInterpolation, TheNewModesReadByNameAndAreWrittenBackByName) {
  show::ShowDocument read;
  std::string error;
  ASSERT_TRUE(show::parseShowText(byName, "s.json", read, error)) << error;
  const std::vector<show::ClipSpec>& clips = read.project.nodes.at(0).clips;
  ASSERT_EQ(clips.size(), 3u);
  const char* const names[] = {"hold", "ease", "linear-clamped"};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(show::interpolationCode(names[c]), clips[c].interpolation) << names[c];
    EXPECT_STREQ(show::interpolationName(clips[c].interpolation), names[c]);
  }

  const std::string written = show::writeShowText(read);
  for (const char* name : names)
    EXPECT_NE(written.find(std::string("\"interpolation\": \"") + name + "\""), std::string::npos)
        << name << " is written by name:\n"
        << written;
  show::ShowDocument again;
  ASSERT_TRUE(show::parseShowText(written, "written.json", again, error)) << error;
  const show::SerializedProject first = show::serialize(read.project), second = show::serialize(again.project);
  EXPECT_EQ(first.b, second.b);
  EXPECT_EQ(first.f, second.f);
  EXPECT_EQ(show::writeShowText(again), written);
}

// A number names only the first five interpolations; the three after them
// are refused by number in one line at the number's place, as an unknown
// code always was.
TEST(ShowInterpolation, TheNewModesAreRefusedByNumber) {
  const std::string message =
      ": nodes[0] \"t\" clip %c interpolation: unknown interpolation (step, linear, catmullRom, cosine, hermite, "
      "hold, ease, linear-clamped; by number only 0 to 4)";
  auto expected = [&](const char* place, char clip) {
    std::string m = message;
    m.replace(m.find("%c"), 2, 1, clip);
    return std::string("s.json:") + place + m;
  };
  struct Row {
    std::string text;
    std::string error;  // empty when the show reads
  } rows[] = {
      {threeClips("5", "\"ease\"", "\"linear-clamped\""), expected("3:48", '0')},
      {threeClips("\"hold\"", "6", "\"linear-clamped\""), expected("4:48", '1')},
      {threeClips("\"hold\"", "\"ease\"", "7"), expected("5:48", '2')},
      {threeClips("7.0", "\"ease\"", "\"linear-clamped\""), expected("3:48", '0')},
      {threeClips("8", "\"ease\"", "\"linear-clamped\""), expected("3:48", '0')},
      {threeClips("\"linearClamped\"", "\"ease\"", "\"hold\""), expected("3:48", '0')},
      {threeClips("0", "4", "4.0"), ""},
  };
  for (const Row& row : rows) {
    show::ShowDocument read;
    std::string error;
    EXPECT_EQ(show::parseShowText(row.text, "s.json", read, error), row.error.empty()) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}

// The codes pass through the serialized project into the loaded timeline:
// before, between and after the keys, each clip drives its own output.
TEST(ShowInterpolation, TheLoadedTimelineHoldsTheEndKeys) {
  show::ShowDocument read;
  std::string error;
  ASSERT_TRUE(show::parseShowText(byName, "s.json", read, error)) << error;
  const show::SerializedProject arrays = show::serialize(read.project);
  struct GraphScope {
    GraphScope() { createGraph(); }
    ~GraphScope() { destroyGraph(); }
  } scope;
  loadProjectFrom(ProjectStreams{arrays.f.data(), arrays.s.data(), arrays.i.data(), arrays.b.data()}, nullptr);
  ASSERT_EQ(graph->nodes.size(), 1);
  TimelineNode* timeline = static_cast<TimelineNode*>(graph->nodes[0]);
  struct Row {
    float beat;
    float hold, ease, linearClamped;
  } rows[] = {{0, 10, 10, 10}, {1.5f, 10, 11.5625f, 12.5f}, {2, 10, 15, 15}, {3, 20, 20, 20}, {7.5f, 20, 20, 20}};
  for (const Row& row : rows) {
    timeline->inputs[0].value.f = row.beat;
    timeline->evaluate();
    EXPECT_FLOAT_EQ(timeline->outputs[0].value.f, row.hold) << "hold at beat " << row.beat;
    EXPECT_FLOAT_EQ(timeline->outputs[1].value.f, row.ease) << "ease at beat " << row.beat;
    EXPECT_FLOAT_EQ(timeline->outputs[2].value.f, row.linearClamped) << "linear-clamped at beat " << row.beat;
  }
}

}  // namespace
