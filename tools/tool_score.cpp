/*
 * Scores a sung recording against a song's melody. The WAVE file is read first, and the song is
 * then loaded through Load_song inside Like_the_program. The recording is run through the precise
 * pitch analysis into timed hops. take_judge compares those hops with the melody notes, shifted by
 * --transpose and offset by --latency, and with the song's bars. The judgement is printed as one
 * JSON object with the overall scores, phrases and drift, vibrato, per-note verdicts and per-bar
 * shares, where an absent measure is null.
 */
#include "tools/tool_score.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "song/player.hpp"
#include "song/song.hpp"
#include "song/take_judge.hpp"
#include "tools/json_writer.hpp"
#include "tools/tool_pitch.hpp"
#include "tools/tool_song.hpp"

namespace lirko::tools {
namespace {

// The ranges Number_after is given for --transpose, in semitones, and for --latency, in
// milliseconds.
constexpr std::int32_t largest_transposition = 48, largest_latency_ms = 2000;
// Decimal places in the JSON: shares such as score_50 get three, and cents such as drift get one.
constexpr int share_places = 3, cents_places = 1;

struct Options {
  std::string song;
  std::string voice;
  std::optional<std::int32_t> melody;
  std::optional<std::int32_t> transpose;
  std::optional<std::int32_t> latency;
};

// Reads the option at index i and moves i past its value; any other word gives false.
bool Option(Arguments arguments, std::size_t& i, Options& options) {
  const std::string_view word = arguments[i];
  if (word == "--melody") return Number_after(arguments, i, 0, INT32_MAX, options.melody);
  if (word == "--transpose")
    return Number_after(arguments, i, -largest_transposition, largest_transposition, options.transpose);
  if (word == "--latency") return Number_after(arguments, i, 0, largest_latency_ms, options.latency);
  return false;
}

// Keep_hop takes no context of its own, so it appends through this pointer; it is set only while
// Sung_hops runs and is null otherwise.
std::vector<take_judge::Hop>* sung = nullptr;

// The precise analysis stamps each hop with the time of its sound in the file.
void Keep_hop(const pitch_analysis::Hop& hop) { sung->push_back({hop.time, hop.raw_pitch}); }

// Points sung at the local vector before the analysis and clears it afterwards, so Keep_hop fills
// only this call's result.
std::vector<take_judge::Hop> Sung_hops(const Wave_reading& wave) {
  std::vector<take_judge::Hop> hops;
  sung = &hops;
  Analyse_wave(wave, pitch_analysis::Method::precise, Keep_hop);
  sung = nullptr;
  return hops;
}

// The melody as it sounds; a note left open ends with the song.
std::vector<take_judge::Note> Melody(const song::Loaded_song& loaded, std::int32_t transpose) {
  std::vector<take_judge::Note> notes;
  for (auto* n = loaded.First_melody_note(); n != nullptr; n = n->next) {
    // An open-ended note ends at the song's length, but never before its own start: a note
    // starting at 5000 in a 4000 ms song ends at 5000 and has no length.
    const std::int32_t end = n->end == song::open_end ? std::max(n->start, loaded.Song_length()) : n->end;
    // The transposition shifts the expected pitch: note 60 with --transpose -2 is judged as 58.
    notes.push_back({n->start, end, n->note + transpose});
  }
  return notes;
}

std::vector<take_judge::Bar> Bars(const song::Loaded_song& loaded) {
  std::vector<take_judge::Bar> bars;
  for (auto* b = loaded.First_bar(); b != nullptr; b = b->next) bars.push_back({b->number, b->start, b->end});
  return bars;
}

template <typename Number>
void Or_null(Json_writer& json, const std::optional<Number>& value, int places) {
  // An absent optional is written as JSON null rather than as a number.
  value ? json.Decimal(*value, places) : json.Null();
}

void Notes(Json_writer& json, const take_judge::Take& take) {
  json.Key("notes").Begin_array();
  for (const auto& j : take.notes) {
    json.Begin_object().Key("start").Value(j.note.start).Key("end").Value(j.note.end);
    json.Key("note").Value(j.note.note);
    Or_null(json.Key("cents_off"), j.median_off, 0);
    json.Key("within_25").Decimal(j.within_25, share_places).Key("within_50").Decimal(j.within_50, share_places);
    json.Key("verdict").Value(take_judge::Verdict_name(j.verdict));
    Or_null(json.Key("onset_delay"), j.onset_delay, 0);
    json.End_object();
  }
  json.End_array();
}

void Bars(Json_writer& json, const std::vector<take_judge::Judged_bar>& bars) {
  json.Key("bars").Begin_array();
  for (const auto& b : bars) {
    json.Begin_object().Key("number").Value(b.bar.number).Key("start").Value(b.bar.start);
    json.Key("end").Value(b.bar.end);
    Or_null(json.Key("in_tune"), b.in_tune, share_places);
    json.End_object();
  }
  json.End_array();
}

void Phrases(Json_writer& json, const take_judge::Take& take) {
  json.Key("phrases").Begin_array();
  for (const auto& p : take.phrases) {
    // A phrase holds the indexes of its first and last notes in take.notes, so the count is
    // inclusive: notes 3 to 5 give 3.
    json.Begin_object().Key("start").Value(take.notes[p.first_note].note.start);
    json.Key("end").Value(take.notes[p.last_note].note.end);
    json.Key("notes").Value(p.last_note - p.first_note + 1);
    Or_null(json.Key("drift"), p.drift, cents_places);
    json.End_object();
  }
  json.End_array();
  // The take's overall drift follows the phrases array as a key of the same object.
  Or_null(json.Key("drift"), take.drift, cents_places);
}

void Vibrato(Json_writer& json, const take_judge::Take& take) {
  json.Key("vibrato");
  // With no vibrato found, the key holds null instead of an object.
  if (!take.vibrato) {
    json.Null();
    return;
  }
  json.Begin_object().Key("rate").Decimal(take.vibrato->rate, 2);
  json.Key("extent").Decimal(take.vibrato->extent, cents_places);
  json.Key("notes").Value(take.vibrato_notes).End_object();
}

std::string Report(const Options& options, const song::Loaded_song& loaded,
                   const std::vector<take_judge::Hop>& hops) {
  // A missing --transpose or --latency counts as 0, both in the judgement and in the options
  // echoed below.
  const auto take =
      take_judge::Judge(Melody(loaded, options.transpose.value_or(0)), hops, options.latency.value_or(0));
  Json_writer json;
  json.Begin_object().Key("song").Value(options.song).Key("voice").Value(options.voice);
  json.Key("transpose").Value(options.transpose.value_or(0)).Key("latency").Value(options.latency.value_or(0));
  json.Key("score_50").Decimal(take.score_50, share_places).Key("score_25").Decimal(take.score_25, share_places);
  Phrases(json, take);
  Vibrato(json, take);
  Notes(json, take);
  // Bars are judged from the already judged notes, so Judge has to run first.
  Bars(json, take_judge::Judge_bars(take.notes, Bars(loaded)));
  return json.End_object().Text();
}

int Judge(const Options& options) {
  std::vector<std::uint8_t> bytes;
  const Wave_reading wave = Read_wave_file(options.voice, bytes);
  // A non-empty refusal from the WAVE reader stops the command before any song is loaded.
  if (!wave.refusal.empty()) {
    std::fprintf(stderr, "lirko-tool score: %s: %s\n", options.voice.c_str(), wave.refusal.c_str());
    return 1;
  }
  // As in Song_report, the local song is handed to player::Use_song before Load_song fills it.
  return Like_the_program([&] {
    song::Loaded_song loaded;
    player::Use_song(loaded);
    std::string report;
    int status = Load_song(loaded, options.song, options.melody, report);
    // When the load is refused or a melody must be chosen, the report Load_song left is printed
    // instead, and its status is returned.
    if (status == 0) report = Report(options, loaded, Sung_hops(wave));
    std::fputs(report.c_str(), stdout);
    return status;
  });
}

}  // namespace

int Score(Arguments arguments) {
  const auto options = Song_voice_and_options(arguments, Option);
  // Without options the call is wrong: the usage goes to standard error and the exit status is 2.
  if (!options) {
    std::fputs(Score_usage, stderr);
    return 2;
  }
  return Judge(*options);
}

}  // namespace lirko::tools
