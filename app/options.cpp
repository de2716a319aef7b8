/*
 * Reads the command line once from left to right into a GameOptions, then checks the pairings that
 * can be judged only when every argument is known. Plain switches are matched whole in
 * parseOptions, while the three demo options go through takeValue, which may consume a second
 * argument. The first bad argument ends the parse with status 2, so the options may then be only
 * partly filled in.
 */
#include "app/options.h"

#include <cstdio>
#include <cstring>

#include "buildInfo.h"

static const char usageText[] =
    "usage: quarrow [OPTION]\n"
    "Walk an endless land, reshape it and reach the goals. Escape quits;\n"
    "F1 or H shows the controls, P pauses, F12 saves a screenshot, C calms\n"
    "the picture, F5 saves the game. A game ends with its save, in\n"
    "$XDG_DATA_HOME/quarrow/ (~/.local/share/quarrow/), the newest ten kept.\n"
    "\n"
    "  --continue       go on with the newest saved game\n"
    "  --continue=FILE  go on with the game saved in FILE\n"
    "  --save-on-exit=no  do not save the game when it ends (F5 still saves)\n"
    "  --record FILE    play and record a demo into FILE (written as FILE.part\n"
    "                   until the game ends)\n"
    "  --force          with --record: replace FILE if it exists\n"
    "  --play FILE      play a demo back in the window at the game's pace\n"
    "  --hold           with --play: keep the last picture until Escape\n"
    "  --timedemo FILE  play a demo back as fast as it goes and print timings\n"
    "  --calm           start with the calm picture: steady highlights, soft\n"
    "                   lightning, no shaking (C switches it)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when the game ends normally (or a demo ends where it was\n"
    "recorded), 1 when the display or the font cannot be had, 2 for a bad\n"
    "command line, demo file or save, 3 when a demo ends in another world than\n"
    "recorded, 4 when the recording could not be saved in full, 5 when the\n"
    "output could not be written.\n";

static int badUsage(const char* what, const char* option) {
  // The usage goes to stderr with the error, leaving stdout for what --help and --version print.
  std::fprintf(stderr, "quarrow: %s '%s'\n%s", what, option, usageText);
  return 2;
}

// "--name VALUE" or "--name=VALUE"; advances i past the value. A value that
// starts with '-' is taken only in the "--name=VALUE" form (or written
// ./-NAME): "quarrow --record --help" is a forgotten file name, and must
// not record into a file named "--help".
static bool takeValue(int argc, char** argv, int* i, const char* name, std::string* value, bool* missing) {
  const char* arg = argv[*i];
  const size_t n = std::strlen(name);
  // False means the argument is some other option and nothing was changed. True means the name
  // matched, even when no value came with it, so the caller must look at missing before using
  // value.
  if (std::strncmp(arg, name, n) != 0) return false;
  if (arg[n] == '=') {
    *value = arg + n + 1;
    *missing = value->empty();
    return true;
  }
  // Matching the first n characters is not enough: "--playback" begins with "--play" but has 'b'
  // at index 6, so it is left to end as an unrecognised option.
  if (arg[n] != '\0') return false;
  // The bounds test comes first because argv[argc] is a null pointer. On this path i stays on the
  // option, so the caller can still quote the refused word as argv[i + 1].
  if (*i + 1 >= argc || argv[*i + 1][0] == '-') {
    *missing = true;
    return true;
  }
  *value = argv[++*i];
  *missing = value->empty();
  return true;
}

int parseOptions(int argc, char** argv, GameOptions* options) {
  *options = GameOptions();
  bool modeSet = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0) {
      std::fputs(usageText, stdout);
      return 0;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::printf("quarrow %s\n", QUARROW_VERSION);
      return 0;
    }
    if (std::strcmp(arg, "--force") == 0) {
      options->force = true;
      continue;
    }
    if (std::strcmp(arg, "--calm") == 0) {
      options->calm = true;
      continue;
    }
    if (std::strcmp(arg, "--hold") == 0) {
      options->hold = true;
      continue;
    }
    if (std::strcmp(arg, "--continue") == 0 || std::strncmp(arg, "--continue=", 11) == 0) {
      // "--continue" is 10 characters long, so arg[10] is either the terminator or '='. Index 11
      // is read only after '=' was found, which keeps the read inside the string.
      if (arg[10] == '=' && arg[11] == '\0') return badUsage("a file name must follow", "--continue=");
      options->continueGame = true;
      options->savePath = arg[10] == '=' ? arg + 11 : "";
      continue;
    }
    if (std::strcmp(arg, "--save-on-exit=no") == 0 || std::strcmp(arg, "--save-on-exit=yes") == 0) {
      // "--save-on-exit=" fills indexes 0 to 14, so arg[15] is the first letter of yes or no. When
      // the option is repeated, the last one holds.
      options->saveOnExit = arg[15] == 'y';
      continue;
    }
    static const struct {
      const char* name;
      GameOptions::Mode mode;
    } modes[] = {
        {"--record", GameOptions::Record}, {"--play", GameOptions::PlayDemo}, {"--timedemo", GameOptions::TimeDemo}};
    // matched is renewed for each argument and carries the result out of the inner loop, where a
    // continue would only move to the next mode. modeSet lives for the whole parse.
    bool matched = false;
    for (const auto& m : modes) {
      std::string value;
      bool missing = false;
      if (!takeValue(argc, argv, &i, m.name, &value, &missing)) continue;
      if (missing && i + 1 < argc && argv[i + 1][0] == '-') {
        std::fprintf(stderr,
                     "quarrow: a file name must follow '%s', not '%s' (a name that starts with '-' is written "
                     "%s=%s or ./%s)\n%s",
                     m.name, argv[i + 1], m.name, argv[i + 1], argv[i + 1], usageText);
        return 2;
      }
      if (missing) return badUsage("a file name must follow", m.name);
      // Repeating the same option is refused too: "--play a --play b" stops at the second.
      if (modeSet) return badUsage("only one of --record, --play and --timedemo may be given, not also", m.name);
      options->mode = m.mode;
      options->demoPath = value;
      modeSet = matched = true;
      break;
    }
    if (matched) continue;
    // A lone "-" is reported as an unexpected argument, not as an option.
    if (arg[0] == '-' && arg[1] != '\0') return badUsage("unrecognised option", arg);
    return badUsage("unexpected argument", arg);
  }
  // Tested after the loop so that order does not matter: "--force --record f" is as good as
  // "--record f --force".
  if (options->force && options->mode != GameOptions::Record)
    return badUsage("this option goes with --record:", "--force");
  if (options->hold && options->mode != GameOptions::PlayDemo)
    return badUsage("this option goes with --play:", "--hold");
  // A demo plays from where it was recorded (a continued game's recording
  // holds its save); a continued game may be recorded.
  if (options->continueGame && (options->mode == GameOptions::PlayDemo || options->mode == GameOptions::TimeDemo))
    return badUsage("--continue goes with no demo played back, not with",
                    options->mode == GameOptions::PlayDemo ? "--play" : "--timedemo");
  // Negative, so that it cannot be confused with an exit status; main runs the game only for a
  // value below 0.
  return -1;
}
