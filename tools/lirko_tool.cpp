// lirko-tool COMMAND ...: looks at songs, recordings and skins the way the
// program does, and prints what it finds.
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "support/common_types.hpp"
#include "tools/command_words.hpp"
#include "tools/tool_pitch.hpp"
#include "tools/tool_play.hpp"
#include "tools/tool_score.hpp"
#include "tools/tool_skin.hpp"
#include "tools/tool_song.hpp"
#include "tools/tool_take.hpp"

namespace lirko::tools {
namespace {

struct Command {
  std::string_view name;
  std::string_view usage;  // one line of the command list
  const char* help;        // what the command's --help prints
  // Called with the words after the command name; its return value becomes the exit status.
  int (*run)(Arguments);
};

// One line a command.
constexpr Command commands[] = {
    {"song", "song FILE [--melody N]   what the program makes of a MIDI or karaoke file (JSON)", Song_usage,
     Song},
    {"pitch", "pitch [--classic] FILE.wav the voice analysis of a 16-bit mono recording (JSON lines)",
     Pitch_usage, Pitch},
    {"skin",
     "skin NAME [--exedir DIR] [--sheet OUT.png] [--window OUT.png]   check a skin as the program loads it",
     Skin_usage, Skin},
    {"play",
     "play FILE [--transpose T] [--wav OUT.wav] ...   play a song on simulated time (JSON lines, or a WAVE practice track)",
     Play_usage, Play},
    {"take",
     "take SONG VOICE.wav [--png OUT.png] ...   the main window after singing a recording through a song",
     Take_usage, Take},
    {"score",
     "score SONG VOICE.wav [--melody N] [--transpose T] [--latency MS]   each note of a recording judged (JSON)",
     Score_usage, Score},
};

// --help or -h anywhere among a command's words.
bool Asks_for_help(Arguments arguments) {
  // Any word counts, so help wins even when the other words are wrong.
  return std::any_of(arguments.begin(), arguments.end(),
                     [](std::string_view word) { return word == "--help" || word == "-h"; });
}

int Usage(std::FILE* out, int status) {
  std::fputs("usage: lirko-tool COMMAND ARGUMENTS\n\ncommands:\n", out);
  for (const auto& c : commands) {
    // Commands without a run function are left out of the list, and the dispatch below cannot pick
    // them either.
    if (c.run != nullptr) std::fprintf(out, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
  }
  return status;
}

}  // namespace
}  // namespace lirko::tools

int main(int argc, char** argv) {
  using namespace lirko::tools;
  // The words after the program name.
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  // No words at all: the usage goes to the error stream with status 2.
  if (words.empty()) return Usage(stderr, 2);
  if (words[0] == "--help" || words[0] == "-h") return Usage(stdout, 0);
  for (const auto& c : commands) {
    if (c.run != nullptr && c.name == words[0]) {
      // Help is looked for before the command runs, so it is printed to standard output with
      // status 0 whatever else was given.
      if (Asks_for_help(Arguments(words).subspan(1))) {
        std::fputs(c.help, stdout);
        return 0;
      }
      // Any exception escaping a command is reported on the error stream with status 1.
      try {
        return c.run(Arguments(words).subspan(1));
      } catch (...) {
        std::fprintf(stderr, "lirko-tool: %s\n",
                     lirko::common_types::Exception_information(std::current_exception()).c_str());
        return 1;
      }
    }
  }
  // A first word that names no command is reported, then the usage follows on the error stream
  // with status 2.
  std::fprintf(stderr, "lirko-tool: unknown command '%.*s'\n", static_cast<int>(words[0].size()),
               words[0].data());
  return Usage(stderr, 2);
}
