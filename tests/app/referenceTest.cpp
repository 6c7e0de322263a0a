#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/commandLine.h"
#include "app/reference.h"
#include "app/runPlan.h"
#include "graph/nodeTraits.h"
#include "programs/programReference.h"
#include "programs/programTable.h"
#include "show/showNames.h"
#include "tests/support/playerRun.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The list is read back as a person reads it: a program's heading is its
// index and name at the start of a line, its parameters the rows that start
// with "+". Each row must be the program's next parameter in the program
// table's order (units, then float slots), with the inputs it takes and
// the type the tables give it.
TEST(ReferenceTest, ProgramListAgreesWithTheProgramTables) {
  const std::vector<std::string> lines = linesOf(programListText());
  int32_t program = -1;
  std::vector<int32_t> rowsSeen(programCount, 0);
  int32_t nextInput = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = wordsOf(line);
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      ASSERT_EQ(words.size(), 2u) << line;
      ++program;
      ASSERT_LT(program, programCount);
      EXPECT_EQ(words[0], std::to_string(program));
      EXPECT_EQ(words[1], show::programName(program));
      nextInput = 0;
      continue;
    }
    if (words.empty() || words[0][0] != '+') continue;
    ASSERT_GE(program, 0) << line;
    const ParameterRows rows = parameterRows(program);
    const int32_t k = rowsSeen[program]++;
    ASSERT_LT(k, rows.unitCount + rows.slotCount) << "program " << program << ": " << line;
    const ParameterInfo& parameter = parametersOf(program)[k];
    ASSERT_GE(words.size(), 4u) << line;
    EXPECT_EQ(words[1], parameter.name) << line;
    const int32_t inputs = k < rows.unitCount ? 1 : rows.slots[k - rows.unitCount].components;
    const std::string expected =
        "+" + std::to_string(nextInput) + (inputs > 1 ? ".." + std::to_string(nextInput + inputs - 1) : "");
    EXPECT_EQ(words[0], expected) << line;
    nextInput += inputs;
    static const char* const vectors[] = {"", "float", "vec2", "vec3", "vec4"};
    if (k < rows.unitCount)
      EXPECT_TRUE(words[2] == "texture" || words[2] == "image" || words[2] == "buffer") << line;
    else
      EXPECT_EQ(words[2], vectors[inputs]) << line;
  }
  EXPECT_EQ(program, programCount - 1);
  int32_t total = 0;
  for (int32_t p = 0; p < programCount; ++p) {
    const ParameterRows rows = parameterRows(p);
    EXPECT_EQ(rowsSeen[p], rows.unitCount + rows.slotCount) << "program " << p;
    EXPECT_EQ(programInfos[p].parameterCount, rows.unitCount + rows.slotCount) << "program " << p;
    total += rowsSeen[p];
  }
  EXPECT_EQ(total, parameterUnitCount + parameterSlotCount);
}

// Every parameter and every program says what it does: a declaration added
// to a shader without its note, or a stage file without its opening comment,
// would leave a blank in the list and the page.
TEST(ReferenceTest, EveryProgramAndParameterHasANote) {
  for (int32_t p = 0; p < programCount; ++p) {
    EXPECT_STRNE(programInfos[p].about, "") << "program " << p << " " << show::programName(p);
    for (int32_t k = 0; k < programInfos[p].parameterCount; ++k)
      EXPECT_STRNE(parametersOf(p)[k].about, "")
          << "program " << p << " " << show::programName(p) << ": " << parametersOf(p)[k].name;
  }
}

// The page is the list in another form: the same programs, parameters,
// defaults and notes.
TEST(ReferenceTest, ProgramPageHoldsWhatTheListHolds) {
  const std::string page = programListMarkdown();
  for (int32_t p = 0; p < programCount; ++p) {
    EXPECT_NE(page.find("\n## " + std::to_string(p) + " " + show::programName(p) + "\n"), std::string::npos) << p;
    for (int32_t k = 0; k < programInfos[p].parameterCount; ++k)
      EXPECT_NE(page.find("| `" + std::string(parametersOf(p)[k].name) + "` |"), std::string::npos)
          << show::programName(p) << ": " << parametersOf(p)[k].name;
  }
  // A vector's default, as the list writes it.
  EXPECT_NE(page.find("| `colorA` | vec3 | (0.8, 0.3, 0) | colour at the bottom left |"), std::string::npos);
  EXPECT_EQ(occurrences(page, "\n## "), static_cast<size_t>(programCount));
}

TEST(ReferenceTest, NodeListHasEveryTypeWithItsFixedInputs) {
  const std::vector<std::string> lines = linesOf(nodeListText());
  int32_t rows = 0;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.size() < 2 || words[0].find_first_not_of("0123456789") != std::string::npos) continue;
    const NodeTraits* traits = nodeTraitsOf(std::stoi(words[0]));
    ASSERT_NE(traits, nullptr) << line;
    EXPECT_EQ(words[0], std::to_string(rows)) << "in code order: " << line;
    EXPECT_EQ(words[1], traits->name);
    EXPECT_EQ(words[2], traits->usesProgram() ? std::to_string(traits->firstParameterInput) : "-") << line;
    ++rows;
  }
  EXPECT_EQ(rows, nodeTypeCount);
  // Inputs by name, with what a name left out holds and where parameters go.
  const std::string text = nodeListText();
  EXPECT_NE(text.find("TextNode: x, y, size = 0.1, red = 1, green = 1, blue = 1, centred, framebuffer (framebuffer), "
                      "width (int), height (int)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ScreenPassNode: program, (the program's parameters), framebuffer (framebuffer), width (int), "
                      "height (int)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CameraFrameNode: position[3], direction[3] = (0, 0, -1)"), std::string::npos) << text;
  EXPECT_EQ(text.find("ValueNode:"), std::string::npos) << "a type without names takes a list";
}

// The player prints the lists on stdout, says nothing else and exits 0.
TEST(ReferenceTest, PlayerPrintsTheLists) {
  const PlayerRun programs = runPlayer("--list-programs");
  EXPECT_EQ(programs.exitCode, 0) << programs.output;
  EXPECT_EQ(programs.output, programListText());
  const PlayerRun nodes = runPlayer("--list-nodes");
  EXPECT_EQ(nodes.exitCode, 0) << nodes.output;
  EXPECT_EQ(nodes.output, nodeListText());
}

// A list takes no other option: each one of the table, given with it, is
// refused with exit code 2 and the list's own words, whichever comes first.
TEST(ReferenceTest, ListsRefuseEveryOtherOption) {
  for (Option list : {Option::ListPrograms, Option::ListNodes}) {
    const OptionRow& chooser = optionRow(list);
    for (const OptionRow& row : optionTable) {
      if (row.runs == 0 || &row == &chooser) continue;
      std::vector<std::string> value;
      switch (row.form) {
        case ValueForm::Flag: break;
        case ValueForm::Size: value = {"64x36"}; break;
        case ValueForm::Word: value = {row.value}; break;
        case ValueForm::Part: value = {"1/2"}; break;
        case ValueForm::BeatRange: value = {"8:16"}; break;
        case ValueForm::Files: value = {"o.mp4", "a.mp4"}; break;
        case ValueForm::File:
        case ValueForm::Folder: value = {row.option == Option::Shaders ? "." : "x.png"}; break;
        default: value = {"1"}; break;
      }
      for (bool listFirst : {true, false}) {
        std::vector<std::string> words = {row.name};
        words.insert(words.end(), value.begin(), value.end());
        words.insert(listFirst ? words.begin() : words.end(), chooser.name);
        std::vector<const char*> args{"brantivo"};
        for (const std::string& word : words) args.push_back(word.c_str());
        SCOPED_TRACE(std::string(chooser.name) + " with " + row.name);
        CommandLine options;
        std::string error;
        ASSERT_TRUE(parseCommandLine(static_cast<int>(args.size()), args.data(), options, error)) << error;
        RunPlan plan;
        EXPECT_EQ(makeRunPlan(options, plan, error), 2);
        // Of the two lists, --list-programs is the one that chooses the run.
        const OptionRow& chosen = row.option == Option::ListPrograms ? row : chooser;
        EXPECT_EQ(error, std::string(chosen.name) + " " + chosen.does + "; nothing goes with it");
      }
    }
  }
}

}  // namespace
