// The overlays at the GL seam: nothing drawn when nothing shows (so the
// scene's picture stays what it was), and when something shows, the help,
// then the capture, then the notices, with the GL state left as it was found.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/gameState.h"
#include "app/world.h"
#include "render/overlay.h"
#include "tests/seam/glRecorder.h"

namespace {

struct Overlays : ::testing::Test {
  TTF_Font* face = nullptr;
  void SetUp() override {
    glRecorder::reset();
    TTF_Init();
    face = TTF_OpenFont("DejaVuSans-Bold.ttf", 15);
    overlayPlan = OverlayPlan();
    setStateDefaults();  // the window's size
  }
  void TearDown() override {
    overlayPlan = OverlayPlan();
    TTF_CloseFont(face);
  }
};

TEST_F(Overlays, NothingShownDrawsNothing) {
  const size_t before = glRecorder::calls().size();
  drawOverlays(planOverlayFrame(interactionMode, screenWidth, screenHeight));
  EXPECT_EQ(glRecorder::calls().size(), before);
}

TEST_F(Overlays, HelpCaptureAndNoticesInThatOrderWithTheStateRestored) {
  OverlayImage help[3] = {makeHelpPanel(face, WalkMode), makeHelpPanel(face, EditMode),
                          makeHelpPanel(face, ObjectMode)};
  OverlayImage notice = makeTextPanel(face, "Press Escape to quit", TextTone{255, 163, 23});
  for (const OverlayImage& image : help) {
    ASSERT_NE(image.texture, 0u);
    EXPECT_LE(image.width, screenWidth);
    EXPECT_LE(image.height, screenHeight);
  }
  // Each mode has its own panel, naming it.
  const std::vector<std::string>& texts = glRecorder::renderedTexts();
  for (const char* mode : {"Walking", "Editing", "Object"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("Quarrow controls. Mode: ") + mode), texts.end())
        << mode;
  }
  // The scene leaves its state: the blending and culling it set up, its texture and colour.
  glEnable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  GLuint sceneTexture = 0;
  glGenTextures(1, &sceneTexture);
  glBindTexture(GL_TEXTURE_2D, sceneTexture);
  glColor3f(float(0.25), float(0.5), float(0.75));
  const float colour[4] = {glRecorder::currentColour()[0], glRecorder::currentColour()[1],
                           glRecorder::currentColour()[2], glRecorder::currentColour()[3]};

  std::vector<uint8_t> picture;
  interactionMode = EditMode;
  overlayPlan.help = help;
  overlayPlan.notices[0] = notice;
  overlayPlan.noticeCount = 1;
  overlayPlan.capture = &picture;
  const size_t start = glRecorder::calls().size();
  drawOverlays(planOverlayFrame(interactionMode, screenWidth, screenHeight));
  EXPECT_EQ(picture.size(), size_t(screenWidth) * size_t(screenHeight) * 4);

  // The help's quad (the edit mode's texture), the capture, the notice's quad.
  size_t read = 0, helpQuad = 0, noticeQuad = 0;
  const std::vector<glRecorder::Call>& calls = glRecorder::calls();
  unsigned bound = 0;
  for (size_t i = start; i < calls.size(); ++i) {
    if (calls[i].name == "glBindTexture") bound = unsigned(calls[i].args[1]);
    if (calls[i].name == "glReadPixels") read = i;
    if (calls[i].name == "glBegin" && bound == help[EditMode].texture) helpQuad = i;
    if (calls[i].name == "glBegin" && bound == notice.texture) noticeQuad = i;
  }
  ASSERT_NE(helpQuad, 0u);
  EXPECT_LT(helpQuad, read);
  EXPECT_LT(read, noticeQuad);

  EXPECT_TRUE(glRecorder::enabled(GL_CULL_FACE));
  EXPECT_TRUE(glRecorder::enabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glRecorder::enabled(GL_TEXTURE_2D));
  EXPECT_EQ(glRecorder::boundTexture(), sceneTexture);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(glRecorder::currentColour()[c], colour[c]) << c;
  int depth = 0;
  for (size_t i = start; i < calls.size(); ++i) {
    depth += calls[i].name == "glPushMatrix" || calls[i].name == "glPushAttrib";
    depth -= calls[i].name == "glPopMatrix" || calls[i].name == "glPopAttrib";
  }
  EXPECT_EQ(depth, 0);
  for (const std::string& a : glRecorder::anomalies()) ADD_FAILURE() << a;
  const unsigned noticeTexture = notice.texture;
  for (OverlayImage& image : help) freeOverlayImage(&image);
  freeOverlayImage(&notice);
  EXPECT_EQ(glRecorder::texture(noticeTexture), nullptr);
  EXPECT_EQ(notice.texture, 0u);
}

}  // namespace
