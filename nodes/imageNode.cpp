// Image files turned into mipmapped textures. The files come from outside the
// program. A file that cannot be read leaves the output at 0, is reported
// once, and is read again at the node's next run. Bytes that were read but
// make no texture (they do not decode, the picture is larger than GL's
// biggest texture, or its header claims an absurd number of pixels; see
// nodes/picture.h) are reported once and rejected for good: output -1, and
// no further decoding, which for a huge picture would cost most of a second
// every frame.
#include <string>

#include "gl/glFunctions.h"
#include "nodes/nodeTypes.h"
#include "nodes/picture.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/showFiles.h"

ImageNode::~ImageNode() {
  platform::releaseFile(fileData);
  if (loaded) glDeleteTextures(1, &outputs[0].value.u);
}

void ImageNode::reportOnce(const char* problem) {
  if (problemReported) return;
  problemReported = true;
  platform::say(platform::MessageLevel::Warning, "image '%s': %s; trying again at later frames",
                fileName ? fileName : "", problem);
}

void ImageNode::reject(const char* problem) {
  rejected = true;
  outputs[0].value.i = -1;
  platform::say(platform::MessageLevel::Warning, "image '%s': %s; not shown", fileName ? fileName : "", problem);
}

void ImageNode::evaluate() {
  if (loaded || rejected) return;
  if (!fileData) {
    const std::string path = platform::findShowFile(fileName ? fileName : "");
    const platform::FileStatus status =
        platform::readWholeFile(path.c_str(), maxPictureFileMegabytes << 20, fileData, fileSize);
    if (status == platform::FileStatus::TooLarge)
      return reportOnce(
          ("is larger than the " + std::to_string(maxPictureFileMegabytes) + " MB the player reads").c_str());
    if (status == platform::FileStatus::Missing && !problemReported)
      return reportOnce(
          (std::string(platform::describe(status)) + " (looked in " + platform::showFoldersSearched() + ")").c_str());
    if (status != platform::FileStatus::Ok) return reportOnce(platform::describe(status));
  }
  static GLint maxSize = 0;  // fixed for the context
  if (maxSize == 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  DecodedPicture picture = decodePicture(fileData, fileSize, maxSize);
  if (!picture.pixels) return reject(picture.problem);

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Top row first, unflipped: the image's top is at t = 0.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels);
  freePicture(picture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glGenerateMipmap(GL_TEXTURE_2D);
  outputs[0].value.u = texture;
  loaded = true;
  // Nothing reads the file again once it is a texture.
  platform::releaseFile(fileData);
  fileData = nullptr;
  fileSize = 0;
}
