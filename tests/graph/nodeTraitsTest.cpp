// The node classes say some of what the traits table says through virtual
// functions, which no static_assert can call: the inputs a program-using node
// reads its parameters and its render target's size from.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graph/loader.h"
#include "graph/nodeTraits.h"
#include "nodes/nodeTypes.h"

namespace {

TEST(NodeTraits, ProgramNodesReadTheInputsTheTableGives) {
  for (const NodeTraits& traits : nodeTraitsTable) {
    const std::unique_ptr<Node> node(nodeFactories[typeCode(traits.type)]());
    ASSERT_NE(node, nullptr);
    const std::string name = traits.name;
    const ProgramNode* programNode = dynamic_cast<const ProgramNode*>(node.get());
    ASSERT_EQ(programNode != nullptr, traits.usesProgram()) << name;
    if (!programNode) continue;
    EXPECT_EQ(programNode->programInput(), 0) << name;
    EXPECT_EQ(programNode->firstParameterInput(), traits.firstParameterInput) << name;
    // Scopes names inputs for a size yet draws at one of its own: only the
    // sizes the table gives need the class to agree.
    if (traits.targetSizeInput < 0) continue;
    EXPECT_EQ(programNode->widthInput(), traits.targetSizeInput) << name;
    EXPECT_EQ(programNode->heightInput(), traits.targetSizeInput + 1) << name;
  }
}

}  // namespace
