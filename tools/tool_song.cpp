/*
 * Runs the song command and provides Load_song to the other commands. Load_song drives
 * Loaded_song::Load with callbacks that answer the file question with the given path and the track
 * choice with --melody. While the song is still in memory, these callbacks also copy the candidate
 * rows and track rows that a refused load leaves behind. The outcome selects one of three JSON
 * reports: the full report of a loaded song, a choice report when a melody must be chosen, or an
 * error report with the error, the last message box and the tracks. Windows-1252 text from the
 * song is turned into UTF-8 for the JSON and for the terminal.
 */
#include "tools/tool_song.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/base/message_box.hpp"
#include "platform/system/code_page.hpp"
#include "song/player.hpp"
#include "song/song.hpp"
#include "song/midi_file.hpp"
#include "support/log.hpp"
#include "tools/json_writer.hpp"

namespace lirko::tools {
namespace {

using midi_file::Event_list;
using midi_file::Song;


struct Options {
  std::string file;
  std::optional<std::int32_t> melody;
};

// --melody may be given once and must be followed by a number; a second --melody, or a value
// Number rejects, makes the call wrong.
std::optional<Options> Parse(Arguments arguments) {
  Options options;
  const auto file = File_and_options(arguments, [&](std::size_t& i) {
    if (arguments[i] != "--melody" || i + 1 >= arguments.size() || options.melody) return false;
    options.melody = Number(arguments[++i]);
    return options.melody.has_value();
  });
  if (!file) return std::nullopt;
  options.file = *file;
  return options;
}

// A name that is absent stays absent, so the report shows null for it.
std::optional<std::string> Decoded(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Windows_1252_to_utf8(*text);
}

void Text_or_null(Json_writer& json, const std::optional<std::string>& text) {
  if (text) {
    json.Value(*text);
  } else {
    json.Null();
  }
}

void Number_or_null(Json_writer& json, bool present, std::int64_t number) {
  if (present) {
    json.Value(number);
  } else {
    json.Null();
  }
}

void Song_lists(Json_writer& json, const Song& song) {
  json.Key("tempos").Begin_array();
  // Each list is walked from first through next, so an empty list gives an empty array.
  for (auto* e = song.tempo_list.first; e != nullptr; e = e->next) {
    json.Begin_object()
        .Key("tick")
        .Value(e->time)
        .Key("ms")
        .Value(e->ms)
        .Key("tempo")
        .Value(e->tempo())
        .End_object();
  }
  json.End_array();
  json.Key("time_signatures").Begin_array();
  for (auto* e = song.time_signature_list.first; e != nullptr; e = e->next) {
    json.Begin_object().Key("tick").Value(e->time).Key("ms").Value(e->ms).Key("bytes").Begin_array();
    // Signature gives the event's bytes, which are printed as plain numbers.
    for (auto b : midi_file::Signature(song, *e)) json.Value(b);
    json.End_array().End_object();
  }
  json.End_array();
}

// A track as the report shows it; taken while the song is still in memory.
struct Track_row {
  std::int32_t number = 0;
  std::optional<std::string> name;
  std::optional<std::string> instrument_name;
  std::int32_t program = 0;
  std::int32_t largest_polyphony = 0;
  std::int32_t lyrics_score = 0;
  std::int64_t events = 0;
  // Null when Why_not_melody gives no reason, that is, when the track can be the melody.
  std::optional<std::string> not_candidate;
};

// Rows are paired with song.tracks by index, one for each entry Polyphonies returns. Each
// polyphony also gives the reason, if any, that its track is not a candidate.
std::vector<Track_row> Track_rows(const Song& song) {
  const auto polyphonies = song::Polyphonies(song);
  std::vector<Track_row> rows;
  for (std::size_t i = 0; i < polyphonies.size(); ++i) {
    const auto& track = song.tracks[i];
    // The names are decoded at this point, because the refusal report is written only after the
    // load has returned.
    rows.push_back({track.number, Decoded(track.name), Decoded(track.instrument_name), track.program,
                    track.largest_polyphony, track.lyrics_score,
                    static_cast<std::int64_t>(track.storage.size()), song::Why_not_melody(polyphonies[i])});
  }
  return rows;
}

void Tracks(Json_writer& json, const std::vector<Track_row>& rows) {
  json.Key("tracks").Begin_array();
  for (const auto& row : rows) {
    json.Begin_object().Key("number").Value(row.number);
    Text_or_null(json.Key("name"), row.name);
    Text_or_null(json.Key("instrument_name"), row.instrument_name);
    json.Key("program").Value(row.program);
    json.Key("largest_polyphony").Value(row.largest_polyphony);
    json.Key("lyrics_score").Value(row.lyrics_score);
    json.Key("events").Value(row.events);
    Text_or_null(json.Key("not_candidate"), row.not_candidate);
    json.End_object();
  }
  json.End_array();
}

void Melody(Json_writer& json, const song::Loaded_song& loaded) {
  json.Key("melody_notes").Begin_array();
  for (auto* n = loaded.First_melody_note(); n != nullptr; n = n->next) {
    json.Begin_array().Value(n->start).Value(n->end).Value(n->note).End_array();
  }
  json.End_array();
  json.Key("bars").Begin_array();
  for (auto* b = loaded.First_bar(); b != nullptr; b = b->next) {
    json.Begin_array().Value(b->number).Value(b->start).Value(b->end).End_array();
  }
  json.End_array();
}

// What the lyrics panel shows from the start of the song.
void Lyrics(Json_writer& json, song::Loaded_song& loaded) {
  json.Key("lyrics").Begin_array();
  // Rewinds the player so that Next_Lyric starts at the beginning. The first call passes false and
  // each later call true, and the walk stops at the first lyric without text.
  player::Rewind();
  for (auto l = loaded.Next_Lyric(false); l.text; l = loaded.Next_Lyric(true)) {
    json.Begin_array().Value(l.time).Value(Windows_1252_to_utf8(*l.text)).End_array();
  }
  json.End_array();
}

std::string Loaded_report(song::Loaded_song& loaded, const std::string& file) {
  // Dereferenced without a check: this is called only after Load_song returned 0.
  const Song& song = *loaded.Current_song();
  Json_writer json;
  json.Begin_object();
  json.Key("file").Value(file);
  json.Key("song_name").Value(loaded.Song_Name());
  json.Key("division").Value(song.division);
  json.Key("track_count").Value(song.track_count);
  Song_lists(json, song);
  Tracks(json, Track_rows(song));
  const auto* lyrics = loaded.Lyrics_track();
  // lyrics_track is null when the song has no lyrics track.
  Number_or_null(json.Key("lyrics_track"), lyrics != nullptr, lyrics != nullptr ? lyrics->number : 0);
  json.Key("candidates").Begin_array();
  for (const auto& c : song::Candidates(song)) json.Value(c.track_number);
  json.End_array();
  json.Key("melody_track").Value(loaded.Melody_track_number());
  json.Key("song_length_ms").Value(loaded.Song_length());
  json.Key("lowest_note").Value(loaded.Lowest_note());
  json.Key("highest_note").Value(loaded.Highest_note());
  Melody(json, loaded);
  Lyrics(json, loaded);
  return json.End_object().Text();
}

// What a refused load leaves to report: the tracks of the song that was let go.
struct Refusal {
  std::vector<song::Candidate> offered;  // the rows of the track choice
  // Filled by whichever callback the load reaches, select_track or no_candidate; it stays empty
  // when the load fails before either.
  std::vector<Track_row> tracks;
};

// With a wrong --melody, the tracks say why the chosen one cannot be the melody.
std::string Choice_report(const Refusal& refusal, bool melody_given) {
  Json_writer json;
  json.Begin_object().Key("candidates").Begin_array();
  for (const auto& c : refusal.offered) json.Value(c.track_number);
  // The labels follow the candidates in the same order, so index i of each array refers to the
  // same row.
  json.End_array().Key("labels").Begin_array();
  for (const auto& c : refusal.offered) json.Value(Windows_1252_to_utf8(c.label));
  json.End_array();
  // The tracks are reported only when --melody was given, so that the refused number can be looked
  // up.
  if (melody_given) Tracks(json, refusal.tracks);
  return json.End_object().Text();
}

std::string Error_report(const std::vector<platform::Message_box>& boxes, const Refusal& refusal,
                         const song::Loaded_song& loaded) {
  Json_writer json;
  // Only the last recorded box is reported, as caption|text, and the key is null when no box was
  // shown.
  json.Begin_object().Key("error").Value(loaded.Last_load_error()).Key("box");
  if (boxes.empty()) {
    json.Null();
  } else {
    json.Value(boxes.back().caption + "|" + boxes.back().text);  // file names stay as the system gives them
  }
  // The reader says where it failed; nothing to add for other refusals.
  if (const std::string reason = midi_file::Last_failure_reason();
      !reason.empty() && loaded.Last_load_error() == "MIDIFILE_PKG.INVALID_MIDI")
    json.Key("reason").Value(reason);
  // Tracks appear only when the load got far enough to call one of the two callbacks.
  if (!refusal.tracks.empty()) Tracks(json, refusal.tracks);
  return json.End_object().Text();
}

// The track choice as the dialog shows it, for the person at the terminal.
void List_candidates(const std::vector<song::Candidate>& offered) {
  std::fputs("lirko-tool: several tracks can be the melody; choose one with --melody N:\n", stderr);
  for (const auto& c : offered) {
    // One aligned row per candidate: track number, label, instrument, note count, range and score.
    std::fprintf(stderr, "  N =%s  %-29s %-24s %5s notes  %s  %s\n", log::Image(c.track_number).c_str(),
                 Windows_1252_to_utf8(c.label).c_str(), c.instrument.c_str(), c.notes.c_str(),
                 Windows_1252_to_utf8(c.range).c_str(), c.score.c_str());
  }
}

// A candidate is taken, so a track named by --melody and refused is never one.
void Say_why_not(std::int32_t melody, const std::vector<Track_row>& tracks) {
  const auto row =
      std::find_if(tracks.begin(), tracks.end(), [&](const Track_row& r) { return r.number == melody; });
  // A track that exists but has no recorded reason is reported with an empty reason.
  const std::string why = row == tracks.end() ? "there is no such track" : row->not_candidate.value_or("");
  std::fprintf(stderr, "lirko-tool: track %d is not a melody candidate: %s\n", melody, why.c_str());
}

}  // namespace

int Load_song(song::Loaded_song& loaded, const std::string& file, std::optional<std::int32_t> melody,
              std::string& report) {
  Refusal refusal;
  song::Load_context context;
  // The file question is answered with the path given, so no dialog is needed.
  context.ask_midi_file = [&] { return file; };
  context.select_track = [&](const midi_file::Song& song, const midi_file::Track*,
                             std::span<const song::Candidate> rows) {
    // The rows are copied out of the span here, because the report is built after Load has
    // returned.
    refusal.offered.assign(rows.begin(), rows.end());
    refusal.tracks = Track_rows(song);
    // Only a number among the offered candidates is returned, and -1 refuses the choice: with
    // candidates 2 and 5, --melody 7 or no --melody gives -1.
    const bool known = std::any_of(rows.begin(), rows.end(),
                                   [&](const auto& c) { return melody && c.track_number == *melody; });
    return known ? *melody : -1;
  };
  context.no_candidate = [&](const midi_file::Song& song) { refusal.tracks = Track_rows(song); };
  // Clears boxes recorded earlier, so that the error report shows a box from this load only.
  platform::Take_recorded_boxes();
  if (loaded.Load(context)) return 0;
  const auto boxes = platform::Take_recorded_boxes();
  // A choice was offered and no error was recorded, so the refusal came from the track choice:
  // exit 2 with the choice report. Any other refusal goes to Error_report and exits 1.
  if (!refusal.offered.empty() && loaded.Last_load_error().empty()) {
    report = Choice_report(refusal, melody.has_value());
    if (melody) Say_why_not(*melody, refusal.tracks);
    List_candidates(refusal.offered);
    return 2;
  }
  report = Error_report(boxes, refusal, loaded);
  return 1;
}

// Each byte is mapped to a UTF-16 code through the platform and then written as one to three UTF-8
// bytes. E.g. code 0xE9 gives C3 A9, and code 0x20AC gives E2 82 AC.
std::string Windows_1252_to_utf8(std::string_view text) {
  std::string out;
  for (char c : text) {
    const std::uint32_t code = platform::Ansi_to_utf16(c);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

int Song_report(Arguments arguments, std::string& report) {
  const auto options = Parse(arguments);
  // On a wrong call, report is left as the caller passed it, so Song prints an empty string.
  if (!options) {
    std::fputs(Song_usage, stderr);
    return 2;
  }
  return Like_the_program([&] {
    song::Loaded_song loaded;
    player::Use_song(loaded);
    const int status = Load_song(loaded, options->file, options->melody, report);
    // The full report takes the place of the one Load_song left only after a successful load.
    if (status == 0) report = Loaded_report(loaded, options->file);
    return status;
  });
}

int Song(Arguments arguments) {
  std::string report;
  const int status = Song_report(arguments, report);
  // The report is printed whatever the status, so refusals and track choices also produce JSON on
  // standard output.
  std::fputs(report.c_str(), stdout);
  return status;
}

}  // namespace lirko::tools
