// What a run of the game with demo options does besides playing: the demo
// played back or recorded around the game's loop (app/game.cpp), pass by
// pass, and what the run says at its end. No platform call: the loop hands
// in what only the platform knows (Escape held, the pass's time) and shows
// the notice a stopped recording gives.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "app/options.h"
#include "demo/demo.h"

class DemoSession {
public:
  explicit DemoSession(const GameOptions& options) : options_(options) {}
  DemoSession(const DemoSession&) = delete;
  DemoSession& operator=(const DemoSession&) = delete;

  bool playing() const { return options_.mode == GameOptions::PlayDemo || options_.mode == GameOptions::TimeDemo; }
  bool recording() const { return options_.mode == GameOptions::Record; }
  bool timed() const { return options_.mode == GameOptions::TimeDemo; }
  bool stoppedEarly() const { return stoppedEarly_; }
  long played() const { return played_; }

  // A continued game: its recording holds `save`, the save it starts from.
  void continueFrom(const std::string& save) { startSave_ = save; }
  // The save the demo played back starts from (a continued game's
  // recording), or empty.
  const std::string& playedStartSave() const { return demo_.startSave(); }
  // Loads the demo to play or opens the recording, before anything starts.
  // Returns the status the run ends with, after one line on stderr: 2 for a
  // bad file, 0 when `stop` was set while the demo was checked ("stopped
  // while checking"); -1 when the run goes on.
  int prepare(const volatile std::sig_atomic_t* stop = nullptr);
  // The run ends after prepare, before the window opened (a signal): says
  // so as a stop at pass 0, or as a recording with no pass; the status.
  int endBeforeStart();
  // The input source the passes read once start-up made `inner`: the demo's
  // own in a playback, `inner` kept pass by pass in a recording, else `inner`.
  const InputSource* inputSource(const InputSource* inner);
  // Before each pass of a playback: takes the demo's next pass. False when
  // playback ends before it: the demo played to its end, Escape held (asked
  // of `escapeHeld` only while passes remain), or the file no longer reads
  // as it did. Always true when no demo plays.
  bool beginPass(bool (*escapeHeld)());
  // Once the pass is made, before the sleep, in a recording: writes the
  // pass. Returns the text the scene shows when the recording stopped at
  // this pass, or its .part was found removed (and made again) or moved
  // (the whole of it is on stderr then), else an empty string.
  std::string recordPass();
  // Once the pass's picture is shown: `milliseconds` is its time (a
  // timedemo's figures), then the world is compared with the recorded one.
  void passShown(double milliseconds);
  // The loop ended before the demo's end: Escape during a pause, or (with
  // `terminated`) a signal while passes remained.
  void stopEarly() {
    if (playing()) stoppedEarly_ = true;
  }
  void loopEnded(bool terminated) {
    if (playing() && terminated && played_ < demo_.passes()) stoppedEarly_ = true;
  }

  // Says how playback ended and gives the exit status: 0 when the world is
  // the one recorded (or playback was stopped early), 3 when it is not, 2
  // when the file stopped reading as it did when it was checked.
  int reportPlayback(double wallSeconds);
  bool readFailed() const { return !readError_.empty(); }
  // Gives the recording its trailer and its name; the status of the run: 4
  // when passes were lost (a write, the sync or the naming failed), whatever
  // ended the game. A game that ended before its first pass leaves nothing.
  int finishRecording();
  // Start-up failed: an unfinished recording is removed.
  void discard() { recorder_.discard(); }

private:
  std::string noteRecordingFile();

  const GameOptions& options_;
  DemoReader demo_;            // the demo played back
  DemoPass pass_;              // its pass under way
  long played_ = 0;            // passes of it played
  std::string readError_;      // set when the demo stopped reading as it did
  DemoRecorder recorder_;      // the demo being recorded
  std::string startSave_;      // the save a continued game's recording starts from
  DemoPass capture_;           // the raw input of the pass under way
  long firstDiffering_ = 0;    // first played pass whose digest differs, 0 while all agree
  bool stoppedEarly_ = false;  // Escape or a signal ended playback before its end
  std::vector<double> passMilliseconds_;
};
