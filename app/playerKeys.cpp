#include "app/playerKeys.h"

#include <SDL/SDL.h>
#include <SDL/SDL_ttf.h>

#include <time.h>

#include <cstdio>
#include <vector>

#include "app/fontFile.h"
#include "app/gameState.h"
#include "app/screenshot.h"
#include "input/requests.h"
#include "input/sdlSource.h"
#include "render/frame.h"
#include "render/overlay.h"

namespace {

struct Notice {
  std::string text;
  double until;  // seconds of the monotonic clock
  bool warning;
  OverlayImage image;
};

bool keysWanted = true;
bool helpShown = false;
bool screenshotWanted = false;  // the frame planned last captures for a screenshot
bool pauseWanted = false;       // ... for the pause
bool saveWanted = false;        // F5 was pressed: the game saves after this pass
OverlayImage helpPanels[modeCount];
OverlayImage pausedSign;
std::vector<Notice> notices;
std::vector<uint8_t> captured;
TTF_Font* helpFont = nullptr;
TTF_Font* noticeFont = nullptr;
TTF_Font* signFont = nullptr;

const double closeHintSeconds = 3;
const double savedNoticeSeconds = 2;
const double calmNoticeSeconds = 2;
const int helpPointSize = 15, noticePointSize = 22, signPointSize = 48;
const TextTone white = {255, 255, 255}, amber = {255, 163, 23};

double monotonicSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double (*noticeClock)() = monotonicSeconds;

double now() { return noticeClock(); }

// The fonts are opened when first needed, so a game whose player never
// asks for any of this opens nothing more than before.
TTF_Font* fontOf(TTF_Font** font, int pointSize) {
  if (*font == nullptr) *font = openHelpFont(pointSize);
  return *font;
}

void planNotices() {
  const double t = now();
  for (size_t i = 0; i < notices.size();) {
    if (notices[i].until <= t) {
      freeOverlayImage(&notices[i].image);
      notices.erase(notices.begin() + long(i));
    } else {
      ++i;
    }
  }
  // Only the newest ones fit.
  while (notices.size() > size_t(maxNoticesShown)) {
    freeOverlayImage(&notices.front().image);
    notices.erase(notices.begin());
  }
  overlayPlan.noticeCount = 0;
  for (Notice& n : notices) {
    if (n.image.texture == 0) {
      n.image = makeTextPanel(fontOf(&noticeFont, noticePointSize), n.text.c_str(), n.warning ? amber : white);
    }
    overlayPlan.notices[overlayPlan.noticeCount++] = n.image;
  }
}

void toggleHelp() {
  helpShown = !helpShown;
  if (helpShown && helpPanels[0].texture == 0) {
    TTF_Font* font = fontOf(&helpFont, helpPointSize);
    for (int mode = 0; mode < modeCount; ++mode) helpPanels[mode] = makeHelpPanel(font, mode);
  }
  overlayPlan.help = helpShown ? helpPanels : nullptr;
}

void saveCapturedScreenshot() {
  std::string path, error;
  const std::string folder = picturesFolder();
  const bool saved =
      saveScreenshot(captured, screenWidth, screenHeight, folder, (long long)(time(nullptr)), &path, &error);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (saved) {
    std::printf("quarrow: screenshot saved to %s\n", path.c_str());
    std::fflush(stdout);
    showNotice("Saved " + name, savedNoticeSeconds);
  } else {
    std::fprintf(stderr, "quarrow: cannot save the screenshot %s: %s\n", path.c_str(), error.c_str());
    // The notice says so too: the player looks at the window, not the terminal.
    showNotice("Not saved: " + name + ": " + error, savedNoticeSeconds, true);
  }
}

// The last frame stays on screen, kept as the picture the frame captured,
// with the sign over it: drawn again when the window is uncovered and when
// a notice comes or goes, never from the world.
void showPaused() {
  planNotices();
  showKeptPicture(captured, pausedSign);
}

// No pass runs until P again (true) or Escape or a signal (false). The
// pointer is let go and shown; every event is drained, motion dropped; on
// the way out the pointer goes back to where the game last saw it, so the
// next pass finds it as the last one left it.
bool runPause(const volatile std::sig_atomic_t& terminationRequested) {
  if (pausedSign.texture == 0) pausedSign = makeTextPanel(fontOf(&signFont, signPointSize), "Paused", white);
  int pointerX = 0, pointerY = 0;
  SDL_GetMouseState(&pointerX, &pointerY);
  const int cursorWas = SDL_ShowCursor(SDL_QUERY);
  SDL_ShowCursor(SDL_ENABLE);
  showPaused();
  bool goOn = true;
  for (;;) {
    if (terminationRequested || drainSdlEvents()) {
      goOn = false;
      break;
    }
    const unsigned requests = takeRequests();
    if (requests & RequestPause) break;
    size_t shown = notices.size();
    if (requests & RequestClose) showNotice("Press Escape to quit", closeHintSeconds);
    planNotices();
    if ((requests & (RequestRedraw | RequestClose)) || notices.size() != shown) showKeptPicture(captured, pausedSign);
    SDL_Delay(20);
  }
  SDL_ShowCursor(cursorWas);
  if (!goOn) return false;
  SDL_WarpMouse(Uint16(pointerX), Uint16(pointerY));
  // Whatever the warp brings is dropped here; on the classic library its
  // motion comes at a later pump.
  for (int tries = 0; tries < 20; ++tries) {
    drainSdlEvents();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    if (x == pointerX && y == pointerY) break;
    SDL_Delay(5);
  }
  takeRequests();
  forgetSdlPresses();
  return true;
}

}  // namespace

void startPlayerKeys(bool wanted) {
  keysWanted = wanted;
  saveWanted = false;
  overlayPlan = OverlayPlan();
}

void setNoticeClock(double (*clock)()) { noticeClock = clock != nullptr ? clock : monotonicSeconds; }

void showNotice(const std::string& text, double seconds, bool warning) {
  for (Notice& n : notices) {
    if (n.text == text) {
      n.until = now() + seconds;
      return;
    }
  }
  notices.push_back(Notice{text, now() + seconds, warning, OverlayImage()});
}

void planOverlays() {
  unsigned requests = takeRequests();
  if (!keysWanted) requests &= RequestClose;
  if (requests & RequestClose) showNotice("Press Escape to quit", closeHintSeconds);
  if (requests & RequestHelp) toggleHelp();
  if (requests & RequestCalm) {
    setCalmPicture(!calmPicture());
    showNotice(calmPicture() ? "Calm picture: on" : "Calm picture: off", calmNoticeSeconds);
  }
  screenshotWanted = (requests & RequestScreenshot) != 0;
  pauseWanted = (requests & RequestPause) != 0;
  if (requests & RequestSave) saveWanted = true;
  planNotices();
  overlayPlan.capture = screenshotWanted || pauseWanted ? &captured : nullptr;
}

bool afterFrameShown(const volatile std::sig_atomic_t& terminationRequested) {
  overlayPlan.capture = nullptr;
  if (screenshotWanted) saveCapturedScreenshot();
  screenshotWanted = false;
  if (!pauseWanted) return true;
  pauseWanted = false;
  return runPause(terminationRequested);
}

bool takeSaveRequest() {
  const bool wanted = saveWanted;
  saveWanted = false;
  return wanted;
}

void stopPlayerKeys() {
  for (OverlayImage& panel : helpPanels) freeOverlayImage(&panel);
  freeOverlayImage(&pausedSign);
  for (Notice& n : notices) freeOverlayImage(&n.image);
  notices.clear();
  overlayPlan = OverlayPlan();
  for (TTF_Font** font : {&helpFont, &noticeFont, &signFont}) {
    if (*font != nullptr) TTF_CloseFont(*font);
    *font = nullptr;
  }
  helpShown = false;
}
