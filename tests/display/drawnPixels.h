// Reading back what the game drew, for the display tests and the flash
// screening tool.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL/SDL.h>

#include <cstdint>
#include <vector>

// The picture in the framebuffer the game draws into, bottom row first,
// three bytes a pixel, `width` x `height`: the window's back buffer on
// classic SDL, the library's framebuffer object on sdl12-compat (where
// GL_BACK cannot be read). Needs the game's GL context current.
inline std::vector<uint8_t> drawnPixels(int width, int height) {
  GLint drawFramebuffer = 0, readFramebuffer = 0, drawBuffer = GL_BACK;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
  glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
  auto bindRead = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
  const bool rebind = readFramebuffer != drawFramebuffer && bindRead != nullptr;
  if (rebind) bindRead(GL_READ_FRAMEBUFFER, GLuint(drawFramebuffer));
  glReadBuffer(GLenum(drawBuffer));
  std::vector<uint8_t> pixels(size_t(width) * height * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  if (rebind) bindRead(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
  return pixels;
}
