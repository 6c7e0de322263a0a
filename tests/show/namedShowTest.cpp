// Inputs and program parameters by name: the same arrays as the list they
// stand for, the program's defaults for what is left out, and one placed line
// with the closest name for every mistake.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "graph/nodeTraits.h"
#include "programs/programReference.h"
#include "programs/programTable.h"
#include "show/shippedProject.h"
#include "show/showFile.h"
#include "show/showNames.h"

namespace {

// A path that cannot be opened yields an empty string, which the parse in read then rejects.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A show around the given nodes, output "out".
std::string showWith(const std::string& nodes, const std::string& extra = "") {
  // extra is spliced between the output key and the nodes array, so callers start it with a space
  // and end it with a comma.
  return "{\"brantivoShow\": 1, \"music\": \"m.ogg\", \"endTime\": 8, \"output\": \"out\"," + extra +
         " \"nodes\": [\n" + nodes + "\n]}";
}

// A node "t" with a single float output, which later cases link into a float parameter and into an
// int input.
const std::string timeNode = R"({"id": "t", "type": "MusicTimeNode", "outputs": ["float"]})";

// Uses EXPECT rather than ASSERT, so a failed parse is reported with its error and the text while
// the caller carries on with whatever was filled in.
show::ShowDocument read(const std::string& text) {
  show::ShowDocument show;
  std::string error;
  EXPECT_TRUE(show::parseShowText(text, "s.json", show, error)) << error << "\n" << text;
  return show;
}

// Returns the parser's message for text that must be rejected; a text that parses is reported as a
// failure and yields an empty message.
std::string fault(const std::string& text) {
  show::ShowDocument show;
  std::string error;
  EXPECT_FALSE(show::parseShowText(text, "s.json", show, error)) << text;
  return error;
}

// Two documents count as equal here when all four serialized arrays match, whatever form their
// text was written in.
bool sameArrays(const show::ShowDocument& a, const show::ShowDocument& b) {
  const show::SerializedProject x = show::serialize(a.project), y = show::serialize(b.project);
  return x.f == y.f && x.s == y.s && x.i == y.i && x.b == y.b;
}

// The shipped show, written with every parameter named, reads back into the
// arrays compiled into the player; the example written as lists reads into
// the same arrays by name.
TEST(NamedShow, NamedAndListedFormsGiveTheSameArrays) {
  const show::ShowDocument shipped = show::shippedShowDocument();
  const std::string text = show::writeShowText(shipped);
  // Writing the shipped show must produce program parameters as a named object, such as the
  // cam_pos list, and no program node in list form.
  EXPECT_NE(text.find("\"parameters\": {"), std::string::npos);
  EXPECT_NE(text.find("\"cam_pos\": ["), std::string::npos);
  EXPECT_EQ(text.find("{\"type\": \"program\""), std::string::npos) << "a program node was written as a list";
  const show::ShowDocument again = read(text);
  EXPECT_TRUE(sameArrays(shipped, again));
  // A second write of the reread document must reproduce the same text, so the named form survives
  // a round trip without drift.
  EXPECT_EQ(show::writeShowText(again), text);

  // afterglow is written as lists throughout.
  const std::string listed = readText(std::string(BRANTIVO_SOURCE_DIR) + "/examples/afterglow/show.json");
  // Guards that afterglow really is in list form; otherwise the comparison below would be named
  // against named.
  ASSERT_EQ(listed.find("\"parameters\""), std::string::npos);
  const show::ShowDocument fromLists = read(listed);
  const std::string named = show::writeShowText(fromLists);
  EXPECT_NE(named.find("\"parameters\""), std::string::npos);
  EXPECT_TRUE(sameArrays(fromLists, read(named)));
}

// Checks where named and omitted parameters land in the node's input array.
TEST(NamedShow, ParametersLeftOutTakeTheShadersInitialValues) {
  // 19_ValueNoise.frag.glsl: size 8, contrast 0.1, evolution 10, X 0.1, Y 0.1;
  // the node's order is X, Y, contrast, evolution, size.
  const show::ShowDocument show = read(showWith(timeNode + R"(,
{"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": 64, "height": 32},
 "parameters": {"size": 4, "Y": {"link": {"node": "t", "output": 0}}}, "outputs": ["texture"]})"));
  const auto& in = show.project.nodes[1].inputs;
  // Three fixed inputs (program, width, height) followed by the five ValueNoise parameters give 8;
  // only size and Y come from the show.
  ASSERT_EQ(in.size(), 8u);
  EXPECT_EQ(in[0].type, slotProgram);
  EXPECT_EQ(in[1].type, slotInt);
  EXPECT_EQ(in[1].value.i, 64);
  EXPECT_EQ(in[2].value.i, 32);
  EXPECT_FLOAT_EQ(in[3].value.f, 0.1f);   // X
  // The link index is 0 because "t" is the first node in the list.
  EXPECT_EQ(in[4].link, 0);               // Y, linked
  EXPECT_FLOAT_EQ(in[5].value.f, 0.1f);   // contrast
  EXPECT_FLOAT_EQ(in[6].value.f, 10.0f);  // evolution
  EXPECT_FLOAT_EQ(in[7].value.f, 4.0f);   // size, given

  // Textures come before floats, a vec4 takes four; a node's fixed names
  // take the table's values when left out.
  const show::ShowDocument text = read(showWith(
      R"({"id": "fb", "type": "TargetNode", "inputs": {"width": 8, "height": 8}, "outputs": ["framebuffer", "int", "int"]},
{"id": "out", "type": "TextNode", "inputs": {"framebuffer": {"link": {"node": "fb", "output": 0}}, "width": {"link": {"node": "fb", "output": 1}}, "height": {"link": {"node": "fb", "output": 2}}},
 "outputs": [], "text": "A"})"));
  const auto& target = text.project.nodes[0].inputs;
  EXPECT_EQ(target[2].value.i, 1);  // colours
  const auto& words = text.project.nodes[1].inputs;
  // With the colour's four components starting at index 3, the linked framebuffer falls at 7 and
  // the width at 8.
  ASSERT_EQ(words.size(), 10u);
  EXPECT_FLOAT_EQ(words[2].value.f, 0.1f);  // size
  EXPECT_FLOAT_EQ(words[3].value.f, 1.0f);  // red
  EXPECT_EQ(words[7].type, slotFramebuffer);
  EXPECT_EQ(words[8].type, slotInt);
}

TEST(NamedShow, EveryMistakeIsOnePlacedLine) {
  // Left open after the inputs object so each case can append its own parameters and outputs.
  const std::string pass =
      R"({"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": 64, "height": 32}, )";
  struct Case {
    const char* name;
    std::string text;
    const char* said;
  };
  // Each case pairs a faulty show with a fragment of the single line that must report it.
  const Case cases[] = {
      {"misspelt input",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "widht": 64}, "outputs": []})"),
       "nodes[0] \"out\" inputs widht: a PassNode has no input 'widht' (did you mean 'width'?); its inputs are "
       "program, width, height"},
      {"misspelt parameter", showWith(pass + R"("parameters": {"contarst": 1}, "outputs": []})"),
       "parameters contarst: program ValueNoise has no parameter 'contarst' (did you mean 'contrast'?)"},
      {"far from any name", showWith(pass + R"("parameters": {"zzzzzzzz": 1}, "outputs": []})"),
       "program ValueNoise has no parameter 'zzzzzzzz'"},
      {"a fraction where an int is named",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": 64.5, "height": 32}, "outputs": []})"),
       "'width' is an int; expected a whole number, not 64.5"},
      {"960.0 is no int either",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": 960.0, "height": 32}, "outputs": []})"),
       "'width' is an int; expected a whole number, not 960.0"},
      {"a type the name does not have",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": {"type": "float", "value": 3}, "height": 32}, "outputs": []})"),
       "inputs width type: 'width' is an int, not a float"},
      {"a vector of the wrong length",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": {"program": "SolidColor", "width": 8, "height": 8}, "parameters": {"color": [1, 0, 0]}, "outputs": []})"),
       "'color' has 4 components: expected a list of 4 numbers or inputs"},
      {"parameters with listed inputs",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": [{"type": "program", "value": "SolidColor"}, 8, 8], "parameters": {}, "outputs": []})"),
       "parameters: parameters by name go with inputs by name"},
      {"parameters on a node without a program",
       showWith(R"({"id": "out", "type": "TimelineNode", "inputs": {}, "parameters": {}, "outputs": []})"),
       "unknown key 'parameters'"},
      {"a type whose inputs have no names",
       showWith(R"({"id": "out", "type": "ValueNode", "inputs": {"value": 1}, "outputs": ["float"]})"),
       "a ValueNode's inputs have no names; give them as a list"},
      {"no program",
       showWith(R"({"id": "out", "type": "PassNode", "inputs": {"width": 8, "height": 8}, "outputs": []})"),
       "inputs: 'program' is missing"},
      {"misspelt program",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": {"program": "ValueNiose", "width": 8, "height": 8}, "outputs": []})"),
       "unknown program 'ValueNiose' (did you mean 'ValueNoise'?)"},
      {"a link of another type",
       showWith(
           timeNode +
           R"(, {"id": "out", "type": "PassNode", "inputs": {"program": "ValueNoise", "width": {"link": {"node": "t", "output": 0}}, "height": 8}, "outputs": []})"),
       "output 0 of \"t\" is a float, the input an int"},
      {"a show's program by list",
       showWith(
           R"({"id": "out", "type": "PassNode", "inputs": [{"type": "program", "value": "Mine"}, 8, 8], "outputs": []})",
           R"( "programs": [{"name": "Mine", "fragment": "mine.glsl"}],)"),
       "a program of the show's own takes its parameters by name"},
      {"a program named as a built-in one",
       showWith("", R"( "programs": [{"name": "BlendModes", "fragment": "a.glsl"}],)"),
       "'BlendModes' is a built-in program's name"},
      {"two programs of one name",
       showWith("", R"( "programs": [{"name": "A", "fragment": "a.glsl"}, {"name": "A", "fragment": "b.glsl"}],)"),
       "program 1 name: the name 'A' is taken by programs[0]"},
      {"a stage outside the folder", showWith("", R"( "programs": [{"name": "A", "fragment": "../a.glsl"}],)"),
       "program 0 fragment: '../a.glsl' leaves the show's folder"},
      {"no fragment stage", showWith("", R"( "programs": [{"name": "A", "vertex": "a.glsl"}],)"),
       "program 0: 'fragment' is missing"},
      {"an unknown key in a program",
       showWith("", R"( "programs": [{"name": "A", "fragment": "a.glsl", "compute": "c.glsl"}],)"),
       "unknown key 'compute'"},
      {"too many programs",
       showWith(
           "", " \"programs\": [" +
                   [] {
                     std::string list;
                     // k runs from 0 through maxShowPrograms inclusive, one entry over the limit;
                     // the expected text names 64 and 65, which matches a limit of 64.
                     for (int k = 0; k <= show::maxShowPrograms; ++k)
                       list += (k ? ", " : "") + std::string("{\"name\": \"p") + std::to_string(k) +
                               "\", \"fragment\": \"a.glsl\"}";
                     return list;
                   }() +
                   "],"),
       "a show has at most 64 programs of its own, not 65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string said = fault(c.text);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // Every message must also be a single line that starts with the file name passed to the
    // parser.
    EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    EXPECT_EQ(said.compare(0, 7, "s.json:"), 0) << said;
  }
}

// A suggestion appears for transpositions, a dropped letter and a change of case, but not for an
// unrelated word, an empty name or a very long string.
TEST(NamedShow, TheClosestNameIsOfferedOnlyWhenItIsClose) {
  const std::vector<std::string> names = {"contrast", "evolution", "size", "X", "Y", "bloom_amount"};
  const struct {
    const char* typed;
    const char* closest;
  } cases[] = {{"contarst", "contrast"},
               {"Size", "size"},
               {"sise", "size"},
               {"x", "X"},
               {"evolutoin", "evolution"},
               {"bloom_amout", "bloom_amount"},
               {"brightness", ""},
               {"", ""},
               {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""}};
  for (const auto& c : cases) EXPECT_EQ(show::closestName(c.typed, names), c.closest) << c.typed;
  // An empty list of names gives no suggestion instead of failing.
  EXPECT_EQ(show::closestName("a", {}), "");
}

// A type whose inputs are all fixed names each of them.
TEST(NamedShow, FixedInputsAreAllNamed) {
  // For each node type whose inputs are fixed, the count of names must equal the count of fixed
  // inputs, so every fixed input can be given by name.
  for (const NodeTraits& t : nodeTraitsTable)
    if (t.fixedInputs) {
      EXPECT_EQ(t.inputNames.inputCount(), t.fixedInputCount()) << t.name;
    }
}

// Every built-in program's parameters are named, once each, and account for
// every float component and unit of its rows.
TEST(NamedShow, TheReferenceCoversEveryParameterOfEveryProgram) {
  for (int32_t p = 0; p < programCount; ++p) {
    SCOPED_TRACE(show::programName(p));
    const ParameterInfo* list = parametersOf(p);
    int32_t units = 0, floats = 0;
    // Walks each built-in program's parameter list once, counting non-float parameters as units
    // and summing the components of float ones.
    for (int32_t k = 0; k < programInfos[p].parameterCount; ++k) {
      EXPECT_NE(list[k].name[0], '\0');
      if (list[k].kind == slotFloat) {
        floats += list[k].components;
        // At each float, the units seen so far must already equal the program's unit count, which
        // requires every unit parameter to come before the first float.
        EXPECT_EQ(units, programInfos[p].unitCount) << "units come first";
      } else {
        ++units;
      }
      // Compares each name with all earlier ones, so duplicates are caught at the cost of a
      // quadratic loop over small lists.
      for (int32_t j = 0; j < k; ++j) EXPECT_STRNE(list[j].name, list[k].name);
    }
    EXPECT_EQ(units, programInfos[p].unitCount);
    int32_t components = 0;
    const ParameterRows rows = parameterRows(p);
    for (int32_t s = 0; s < rows.slotCount; ++s) components += rows.slots[s].components;
    // The components summed over the row slots must equal the float components of the named
    // parameters; a vec3 and a float, for example, must account for 4.
    EXPECT_EQ(floats, components);
    EXPECT_EQ(units, rows.unitCount);
  }
}

}  // namespace
