#include "song/song_load.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "song/instruments.hpp"
#include "support/common_types.hpp"
#include "support/log.hpp"

namespace lirko::song {
namespace {

using midi_file::Event_Kind;
using midi_file::Midi_Event;
using midi_file::Song;
using midi_file::Track;

constexpr std::int64_t default_tempo = 500000;
constexpr int drum_channel = 9;
constexpr std::size_t open_note_limit = 128;

bool Is_text(const Midi_Event* e) {
  return e->kind == Event_Kind::META_TEXT || e->kind == Event_Kind::META_LYRICS;
}

bool Is_note_off(const Midi_Event& e) { return e.kind == Event_Kind::NOTE_OFF; }

// The tempo in force at a tick: the last tempo entry at or before it, or 500000
// from tick 0, ms 0 before the first one. Built from the song's tempo list, which
// is in tick order; a lookup is a binary search, so no file can make it slow.
class Tempo_map {
 public:
  explicit Tempo_map(const Song& song) : division_(song.division) {
    for (const Midi_Event* e = song.tempo_list.first; e != nullptr; e = e->next) {
      entries_.push_back({e->time, e->ms, e->tempo()});
    }
  }

  std::int64_t Tempo_at(std::int64_t tick) const { return In_force(tick).tempo; }

  // Ticks to ms; a result that is negative or does not fit makes the song invalid.
  std::int32_t Ms_at(std::int64_t tick) const {
    const Entry& entry = In_force(tick);
    const std::int64_t ms = entry.ms + checked::Divide(entry.tempo / 1000 * (tick - entry.tick), division_);
    return checked::To_int32(checked::In_range(ms, 0, open_end));
  }

 private:
  struct Entry {
    std::int64_t tick, ms, tempo;
  };

  const Entry& In_force(std::int64_t tick) const {
    static constexpr Entry before_any{0, 0, default_tempo};
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), tick,
                                        [](std::int64_t t, const Entry& e) { return t < e.tick; });
    return after == entries_.begin() ? before_any : *(after - 1);
  }

  std::vector<Entry> entries_;
  std::int64_t division_;
};

// ---- Track analysis

Melody_verdict Verdict(std::int32_t largest, bool any_note, bool melodic_note) {
  if (largest == 1) return Melody_verdict::candidate;
  if (largest > 1) return Melody_verdict::overlapping_notes;
  if (!any_note) return Melody_verdict::no_notes;
  return melodic_note ? Melody_verdict::short_notes_only : Melody_verdict::drums_only;
}

// Each note-off ends the most recently started open note; when that note lasted
// more than 200 ms, the notes open with it count as sounding together.
Polyphony Track_polyphony(const Song& song, const Tempo_map& tempo, const Track& track) {
  std::array<const Midi_Event*, open_note_limit> open_notes{};
  std::size_t open = 0;
  bool any_note = false;
  bool melodic_note = false;
  Polyphony polyphony;
  for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next) {
    any_note = any_note || e->kind == Event_Kind::NOTE_ON;
    if (e->channel == drum_channel) continue;
    if (e->kind == Event_Kind::NOTE_ON) {
      melodic_note = true;
      open_notes[checked::Index(static_cast<std::int64_t>(open), open_note_limit)] = e;
      ++open;
    } else if (Is_note_off(*e)) {
      const Midi_Event* started = open > 0 ? open_notes[open - 1] : nullptr;
      const std::int64_t start = started != nullptr ? started->time : 0;
      const std::int64_t length = std::abs(e->time - start);
      const std::int64_t duration = checked::Divide(tempo.Tempo_at(e->time) / 1000 * length, song.division);
      if (duration > 200 && polyphony.largest < static_cast<std::int32_t>(open)) {
        if (open > 1 && polyphony.first_overlap == nullptr) polyphony.first_overlap = started;
        polyphony.largest = static_cast<std::int32_t>(open);
      }
      if (open > 0) --open;
    }
  }
  polyphony.verdict = Verdict(polyphony.largest, any_note, melodic_note);
  return polyphony;
}

// A track without names takes the text of its only text event as its name.
void Name_from_single_text(const Song& song, Track& track) {
  const Midi_Event* text = nullptr;
  int count = 0;
  for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next) {
    if (e->kind != Event_Kind::META_TEXT) continue;
    if (count++ == 0) text = e;
  }
  if (count == 1 && !track.name && !track.instrument_name)
    track.name = std::string(midi_file::Text(song, *text));
}

void Analyse_tracks(Song& song) {
  if (song.track_count == 0) throw midi_file::INVALID_MIDI("the song has no track");
  const auto polyphonies = Polyphonies(song);
  for (std::size_t i = 0; i < polyphonies.size(); ++i) {
    song.tracks[i].largest_polyphony = polyphonies[i].largest;
    Name_from_single_text(song, song.tracks[i]);
  }
}

// ---- Time conversion

std::int32_t Convert_times(Song& song) {
  std::int64_t ms = 0;
  std::int64_t tempo = default_tempo;
  std::int64_t tick = 0;
  for (Midi_Event* e = song.tempo_list.first; e != nullptr; e = e->next) {
    ms += checked::Divide(tempo / 1000 * (e->time - tick), song.division);
    e->ms = checked::To_int32(checked::In_range(ms, 0, open_end));
    tempo = e->tempo();
    tick = e->time;
  }
  std::int32_t length = 0;
  const Tempo_map tempo_map(song);
  auto convert_list = [&](const midi_file::Event_list& list) {
    for (Midi_Event* e = list.first; e != nullptr; e = e->next) {
      e->ms = tempo_map.Ms_at(e->time);
      length = std::max(length, e->ms);
    }
  };
  for (auto& track : song.tracks) convert_list(track.events);
  convert_list(song.time_signature_list);
  return length;
}

// ---- Lyrics track

bool Is_control(unsigned char c) { return c <= 31 || (c >= 127 && c <= 159); }

unsigned char Upper_latin_1(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 254 && c != 247)) return c - 32;
  return c;
}

bool Is_lyrics_name(const std::optional<std::string>& name) {
  if (!name) return false;
  std::string upper;
  for (char c : *name) {
    const auto u = static_cast<unsigned char>(c);
    if (upper.empty() && Is_control(u)) continue;
    upper.push_back(static_cast<char>(Upper_latin_1(u)));
  }
  for (std::string_view prefix : {"WORDS", "PAROLES", "LYRICS"}) {
    if (upper.starts_with(prefix)) return true;
  }
  return false;
}

int Text_event_count(const Track& track) {
  int count = 0;
  for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next) count += Is_text(e) ? 1 : 0;
  return count;
}

Track* Find_lyrics_track(Song& song) {
  for (auto& track : song.tracks) {
    if (Is_lyrics_name(track.name)) return &track;
  }
  for (std::int32_t polyphony : {0, 1}) {
    for (auto& track : song.tracks) {
      if (track.largest_polyphony == polyphony && Text_event_count(track) >= 21) return &track;
    }
  }
  return nullptr;
}

// Karaoke texts were often typed on DOS: its accented letters become Latin-1.
unsigned char Dos_to_latin_1(unsigned char c) {
  struct Pair {
    unsigned char dos, latin_1;
  };
  static constexpr Pair table[] = {{129, 252}, {130, 233}, {131, 226}, {132, 228}, {133, 224},
                                   {135, 231}, {136, 234}, {137, 235}, {138, 232}, {139, 239},
                                   {147, 244}, {148, 246}, {150, 251}, {151, 249}};
  for (const auto& pair : table) {
    if (pair.dos == c) return pair.latin_1;
  }
  return c;
}

// "@T" marks a title kept as text; other "@" lines are karaoke headers and go;
// "/" and "\" mark line breaks and digits are timing marks: all become blanks.
void Clean_lyrics(Song& song, Track& track) {
  Midi_Event* e = track.events.first;
  while (e != nullptr) {
    Midi_Event* following = e->next;
    const std::span<char> text = Is_text(e) ? midi_file::Text(song, *e) : std::span<char>();
    if (!text.empty()) {
      if (text[0] == '@') {
        if (text.size() >= 2 && text[1] == 'T') {
          text[0] = ' ';
          text[1] = ' ';
        } else {
          midi_file::Unlink(track.events, e);
        }
      } else {
        for (char& c : text) {
          if (c == '/' || c == '\\' || (c >= '0' && c <= '9')) c = ' ';
          c = static_cast<char>(Dos_to_latin_1(static_cast<unsigned char>(c)));
        }
      }
    }
    e = following;
  }
}

// ---- Melody choice

// The lyric times that the scores compare, taken once for all the candidates. Times
// only grow along a track, so both lists are sorted.
struct Lyric_times {
  std::vector<std::int64_t> scored;  // texts that are not empty, after the first second
  std::vector<std::int64_t> all;     // every text and lyric event
};

Lyric_times Lyric_times_from(const Song& song, const Midi_Event* lyric_cursor) {
  Lyric_times times;
  for (const Midi_Event* l = lyric_cursor; l != nullptr; l = l->next) {
    if (!Is_text(l)) continue;
    times.all.push_back(l->ms);
    if (!midi_file::Text(song, *l).empty() && l->ms > 1000) times.scored.push_back(l->ms);
  }
  return times;
}

std::int64_t Count_within(const std::vector<std::int64_t>& times, std::int64_t from, std::int64_t to) {
  return std::upper_bound(times.begin(), times.end(), to) - std::lower_bound(times.begin(), times.end(), from);
}

// Each scored lyric is matched when a note starts from 150 ms before it to 149 ms
// after it; each note when a lyric does the same around the note. The windows are
// looked up in the sorted times, so the cost grows with the track's notes and not
// with the number of lyrics times the number of candidates.
std::int32_t Lyrics_score(const Track& track, const Lyric_times& lyrics) {
  std::vector<std::int64_t> notes;
  for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next) {
    if (e->kind == Event_Kind::NOTE_ON) notes.push_back(e->ms);
  }
  std::int64_t matches = 0;
  // Lyrics to notes: the lyrics in the union of the windows [note - 149, note + 150].
  for (std::size_t i = 0; i < notes.size();) {
    const std::int64_t from = notes[i] - 149;
    std::int64_t to = notes[i] + 150;
    for (++i; i < notes.size() && notes[i] - 149 <= to + 1; ++i) to = notes[i] + 150;
    matches += Count_within(lyrics.scored, from, to);
  }
  // Notes to lyrics.
  for (const std::int64_t note : notes) {
    matches += Count_within(lyrics.all, note - 150, note + 149) > 0 ? 1 : 0;
  }
  const auto checks = static_cast<std::int64_t>(lyrics.scored.size() + notes.size());
  return checks > 0 ? static_cast<std::int32_t>(matches * 100 / checks) : 0;
}

std::size_t Note_on_count(const Track& track) {
  std::size_t count = 0;
  for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next)
    count += e->kind == Event_Kind::NOTE_ON ? 1 : 0;
  return count;
}

// A note as the pitch read-out names it: the A at 440 Hz (note 69) is A3.
std::string Note_name(std::int32_t note) {
  static constexpr std::array<std::string_view, 12> names = {"C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B"};
  return std::string(names[static_cast<std::size_t>(note % 12)]) + std::to_string(note / 12 - 2);
}

// "C3\x96G4" from the lowest to the highest note played; one note names itself, none gives "".
std::string Range(const Track& track) {
  std::int32_t lowest = 128;
  std::int32_t highest = -1;
  for (const Midi_Event* e = track.events.first; e != nullptr; e = e->next) {
    if (e->kind != Event_Kind::NOTE_ON) continue;
    lowest = std::min<std::int32_t>(lowest, e->data1);
    highest = std::max<std::int32_t>(highest, e->data1);
  }
  if (highest < 0) return std::string();
  if (lowest == highest) return Note_name(lowest);
  return Note_name(lowest) + "\x96" + Note_name(highest);
}

std::string Label(std::int32_t k, const Track& track) {
  const std::string& source = track.name              ? *track.name
                              : track.instrument_name ? *track.instrument_name
                                                      : std::string("???");
  return log::Image(k) + ": " + source.substr(0, 25);
}

Choice Choose_melody(Model& next, const Load_context& context) {
  std::vector<Track*> candidates;
  for (auto& track : next.song->tracks) {
    if (track.largest_polyphony == 1) candidates.push_back(&track);
  }
  if (candidates.empty()) return Choice::no_candidate;
  if (candidates.size() == 1) {
    next.melody_track_number = candidates[0]->number;
    return Choice::chosen;
  }
  if (next.lyrics_track != nullptr) {
    const Lyric_times lyrics = Lyric_times_from(*next.song, next.lyric_cursor);
    for (Track* track : candidates) track->lyrics_score = Lyrics_score(*track, lyrics);
  }
  const auto rows = Candidates(*next.song);
  const std::int32_t chosen = context.select_track(*next.song, next.lyrics_track, rows);
  const bool is_candidate =
      std::any_of(candidates.begin(), candidates.end(), [&](const Track* t) { return t->number == chosen; });
  if (!is_candidate) return Choice::cancelled;
  next.melody_track_number = chosen;
  return Choice::chosen;
}

// ---- Melody notes

template <typename Item>
void Link(std::vector<Item>& items) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].previous = i > 0 ? &items[i - 1] : nullptr;
    items[i].next = i + 1 < items.size() ? &items[i + 1] : nullptr;
  }
}

const Track& Track_numbered(const Song& song, std::int32_t number) {
  for (const auto& track : song.tracks) {
    if (track.number == number) return track;
  }
  checked::Fail("no track with the melody number", std::source_location::current());
}


void Build_melody_notes(Model& next) {
  auto& notes = next.notes;
  const Track& melody = Track_numbered(*next.song, next.melody_track_number);
  notes.reserve(Note_on_count(melody));
  // Index of the latest note of each note number, for the note-offs.
  std::array<std::int64_t, 256> latest;
  latest.fill(-1);
  for (const Midi_Event* e = melody.events.first; e != nullptr; e = e->next) {
    if (e->kind == Event_Kind::NOTE_ON) {
      if (!notes.empty() && notes.back().end > e->ms) notes.back().end = e->ms;
      notes.push_back({e->ms, open_end, e->data1});
      latest[e->data1] = static_cast<std::int64_t>(notes.size()) - 1;
      next.lowest = std::min<std::int32_t>(next.lowest, e->data1);
      next.highest = std::max<std::int32_t>(next.highest, e->data1);
    } else if (Is_note_off(*e) && latest[e->data1] >= 0) {
      const auto i = static_cast<std::size_t>(latest[e->data1]);
      notes[i].end = i + 1 < notes.size() ? std::min(e->ms, notes[i + 1].start) : e->ms;
    } else if (e->kind == Event_Kind::META_END_OF_TRACK && !notes.empty() && notes.back().end > e->ms) {
      notes.back().end = e->ms;
    }
  }
  for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
    if (notes[i].end == open_end) notes[i].end = notes[i + 1].start;
  }
  Link(notes);
}

// ---- Bars

// Walks a song-level list in ms order, taking what each entry at or before a time says.
class Entry_walk {
 public:
  explicit Entry_walk(const midi_file::Event_list& list) : next_(list.first) {}

  template <typename Apply>
  void Apply_to(std::int64_t ms, Apply apply) {
    for (; next_ != nullptr && next_->ms <= ms; next_ = next_->next) apply(*next_);
  }

 private:
  const Midi_Event* next_;
};

void Build_bar_list(Model& next) {
  const Song& song = *next.song;
  Entry_walk signatures(song.time_signature_list);
  Entry_walk tempos(song.tempo_list);
  std::int64_t numerator = 4;
  std::int64_t tempo = default_tempo;
  std::int64_t start = 0;
  do {
    // A numerator of 0 would make bars of no length: the previous one stays.
    signatures.Apply_to(start, [&](const Midi_Event& e) {
      const auto signature = midi_file::Signature(song, e);
      if (signature[0] != 0) numerator = signature[0];
    });
    tempos.Apply_to(start, [&](const Midi_Event& e) { tempo = e.tempo(); });
    const std::int64_t end = start + numerator * (tempo / 1000);
    next.bars.push_back({checked::To_int32(start), checked::To_int32(end),
                         checked::To_int16(static_cast<std::int64_t>(next.bars.size()) + 1)});
    start = end;
  } while (start < next.length);
}

// The bars start where the melody starts.
void Align_bars(Model& next) {
  if (next.notes.empty()) checked::Fail("the melody has no note", std::source_location::current());
  const std::int64_t first_note = next.notes.front().start;
  const auto bar =
      std::find_if(next.bars.begin(), next.bars.end(), [&](const Bar& b) { return b.end > first_note; });
  if (bar == next.bars.end())
    checked::Fail("no bar ends after the first note", std::source_location::current());
  const std::int64_t shift = first_note - bar->start;
  if (shift <= 0) return;
  for (auto& b : next.bars) {
    b.start = checked::To_int32(b.start + shift);
    b.end = checked::To_int32(b.end + shift);
  }
  next.bars.back().end = std::min(next.bars.back().end, next.length);
}

bool Near(std::int64_t a, std::int64_t b) { return std::abs(a - b) <= 99; }

// A bar line within 99 ms of a note's start or end moves onto it.
void Snap_bars(Model& next) {
  const auto& notes = next.notes;
  std::size_t n = 0;
  for (auto& bar : next.bars) {
    while (n < notes.size() && notes[n].end < bar.start) ++n;
    if (n == notes.size()) return;
    if (Near(notes[n].start, bar.start)) {
      bar.start = notes[n].start;
    } else if (Near(notes[n].end, bar.start)) {
      bar.start = notes[n].end;
    } else if (n > 0 && Near(notes[n - 1].end, bar.start)) {
      bar.start = notes[n - 1].end;
    }
  }
}

void Build_bars(Model& next) {
  Build_bar_list(next);
  Align_bars(next);
  Snap_bars(next);
  Link(next.bars);
}

std::string Without_folders(const std::string& file_name) {
  const auto slash = file_name.find_last_of("/\\");
  return slash == std::string::npos ? file_name : file_name.substr(slash + 1);
}

}  // namespace

std::vector<Polyphony> Polyphonies(const Song& song) {
  const Tempo_map tempo(song);
  std::vector<Polyphony> polyphonies;
  for (const auto& track : song.tracks) polyphonies.push_back(Track_polyphony(song, tempo, track));
  return polyphonies;
}

std::optional<std::string> Why_not_melody(const Polyphony& polyphony) {
  switch (polyphony.verdict) {
    case Melody_verdict::candidate: return std::nullopt;
    case Melody_verdict::no_notes: return "no notes";
    case Melody_verdict::drums_only: return "drums only";
    case Melody_verdict::short_notes_only: return "notes never longer than 200 ms";
    case Melody_verdict::overlapping_notes: break;
  }
  const auto& at = *polyphony.first_overlap;
  return "two long notes overlap at " + std::to_string(at.ms) + " ms (tick " + std::to_string(at.time) + ")";
}

std::string Why_no_melody(const Song& song) {
  const auto polyphonies = Polyphonies(song);
  std::string reasons;
  for (std::size_t i = 0; i < polyphonies.size(); ++i) {
    if (polyphonies[i].verdict == Melody_verdict::no_notes) continue;
    reasons += (reasons.empty() ? "track " : "; track ") + std::to_string(song.tracks[i].number) + ": " +
               Why_not_melody(polyphonies[i]).value_or("");
  }
  return reasons.empty() ? "no track has notes" : reasons;
}

std::vector<Candidate> Candidates(const Song& song) {
  std::vector<Candidate> rows;
  for (const auto& track : song.tracks) {
    if (track.largest_polyphony != 1) continue;
    const auto k = static_cast<std::int32_t>(rows.size()) + 1;
    rows.push_back({track.number, Label(k, track),
                    track.program < 128 ? std::string(instruments::Instrument_name(track.program)) : "",
                    log::Image(track.lyrics_score) + " %",
                    log::Image(static_cast<std::int64_t>(Note_on_count(track))), Range(track)});
  }
  return rows;
}

Midi_Event* First_text_event(Midi_Event* e) {
  while (e != nullptr && !Is_text(e)) e = e->next;
  return e;
}

// Everything of loading that can fail, done before the current song is touched.
Choice Prepare(const std::string& file_name, const Load_context& context, Model& next) {
  next.song = context.read_song ? context.read_song(file_name) : midi_file::Read(file_name);
  Song& song = *next.song;
  Analyse_tracks(song);
  next.length = Convert_times(song);
  next.lyrics_track = Find_lyrics_track(song);
  if (next.lyrics_track != nullptr) {
    Clean_lyrics(song, *next.lyrics_track);
    next.lyric_cursor = First_text_event(next.lyrics_track->events.first);
  }
  const Choice choice = Choose_melody(next, context);
  if (choice != Choice::chosen) return choice;
  Build_melody_notes(next);
  Build_bars(next);
  next.song_name = Without_folders(file_name);
  return Choice::chosen;
}

}  // namespace lirko::song
