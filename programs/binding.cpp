#include "gl/glFunctions.h"
#include "graph/node.h"
#include "programs/ownPrograms.h"
#include "programs/programTable.h"

namespace {

void sendVector(const UniformSlot& slot, const float* vector) {
  switch (slot.components) {
    case 1: glUniform1fv(slot.location, 1, vector); break;
    case 2: glUniform2fv(slot.location, 1, vector); break;
    case 3: glUniform3fv(slot.location, 1, vector); break;
    default: glUniform4fv(slot.location, 1, vector); break;
  }
}

// Binds a texture, image or storage-buffer input's object (0 to release) on
// the unit that the program expects for it.
void bindUnit(int32_t kind, int32_t unit, GLuint object) {
  switch (kind) {
    case slotTexture:
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, object);
      break;
    case slotImage:
      glBindImageTexture(static_cast<GLuint>(unit), object, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
      break;
    default: glBindBufferBase(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(unit), object); break;
  }
}

// A negative value names no object (an attachment or image node's -1): it
// binds 0, as releasing does, rather than a huge unsigned name.
GLuint objectName(Cell value) { return value.i < 0 ? 0 : value.u; }

// The node's constants (unlinked float inputs) that feed uniforms the program
// may have compiled in, walked as bindParameterRows fills the slots.
int32_t constantsToCompileIn(ProgramNode& node, const ParameterRows& rows, const Specialisable& entry,
                             SpecialisedValue* values) {
  int32_t count = 0, filled = 0, slot = 0;
  for (int32_t i = node.firstParameterInput(); i < node.inputCount && slot < rows.slotCount; ++i) {
    if (node.inputs[i].type != slotFloat) continue;
    const UniformSlot& target = rows.slots[slot];
    if (target.components == 1 && node.inputs[i].link == notLinked && count < maxSpecialised)
      for (int32_t l = 0; l < entry.count; ++l)
        if (entry.locations[l] == target.location) values[count++] = {target.location, node.inputs[i].value};
    if (++filled == target.components) {
      ++slot;
      filled = 0;
    }
  }
  return count;
}

// Inputs beyond the program's rows are passed over, so a node with more
// parameters than its program takes never reads past the tables.
void bindParameterRows(ProgramNode& node, const ProgramVariant& program, const ParameterRows& rows, bool release) {
  glUseProgram(program.object);
  // Consecutive float inputs fill one slot's vector; inputs of other kinds
  // may stand between them without breaking it.
  float vector[4] = {0, 0, 0, 0};
  int32_t filled = 0, slot = 0, unit = 0;
  for (int32_t i = node.firstParameterInput(); i < node.inputCount; ++i) {
    switch (node.inputs[i].type) {
      case slotFloat:
        if (release || slot >= rows.slotCount) break;
        vector[filled++] = node.inputValue(i).f;
        if (filled == rows.slots[slot].components) {
          if (!program.compiledIn(rows.slots[slot].location)) sendVector(rows.slots[slot], vector);
          ++slot;
          filled = 0;
        }
        break;
      case slotTexture:
      case slotImage:
      case slotBuffer:
        if (unit >= rows.unitCount) break;
        bindUnit(node.inputs[i].type, rows.units[unit], release ? 0 : objectName(node.inputValue(i)));
        ++unit;
        break;
      default: break;
    }
  }
}

// The build the node draws with: the program with the node's constants, and
// the `extra` values that it decides itself, compiled in where they may be.
const ProgramVariant& chosenBuild(ProgramNode& node, const ParameterRows& rows, const SpecialisedValue* extra,
                                  int32_t extraCount) {
  const int32_t program = node.programIndex();
  SpecialisedValue constants[2 * maxSpecialised];
  const Specialisable* entry = specialisable(program);
  int32_t count = entry ? constantsToCompileIn(node, rows, *entry, constants) : 0;
  for (int32_t k = 0; k < extraCount && count < 2 * maxSpecialised; ++k) constants[count++] = extra[k];
  return programVariant(program, constants, count);
}

}  // namespace

void bindProgramParameters(ProgramNode& node, const SpecialisedValue* extra, int32_t extraCount) {
  const int32_t program = node.programIndex();
  if (!programObject(program)) return;
  const ParameterRows rows = programRows(program);
  bindParameterRows(node, chosenBuild(node, rows, extra, extraCount), rows, false);
}

void releaseProgramParameters(ProgramNode& node) {
  const int32_t program = node.programIndex();
  if (!programObject(program)) return;
  const ParameterRows rows = programRows(program);
  // Chosen from the node's constants alone: for a node that bound with
  // `extra` values, not the build it drew with, and on first use one built
  // for this. The node makes program 0 current next.
  bindParameterRows(node, chosenBuild(node, rows, nullptr, 0), rows, true);
}
