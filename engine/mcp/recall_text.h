// Text helpers of the briefing composer: bounded safe text, labels, terminal cell widths,
// normalised keys, times and ages, commit-subject focus and moves, the throughline word of
// a set of decision rationales, and the matching of a label to a decision. Pure functions;
// thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/memory_repository.h"
#include "retrieval/cards.h"

namespace zephol::mcp::briefing {

// Rounds to the nearest integer, halves to the even neighbour.
long long round_half_even(double x);

// Backticks made apostrophes, white space collapsed and trimmed; with bound n >= 1, a text
// longer than n characters keeps n - 1 of them (trailing " ,.·—-" stripped) plus "…".
std::string safe_text(std::string_view text, int bound = -1);
// Leading sigils and spaces removed, then trimmed.
std::string clean_label(std::string_view label);
// The safe, bounded text of the clean label.
std::string label_text(std::string_view label, int bound = 56);

// Terminal cells: wide and fullwidth characters count 2, all others 1.
int display_width(std::string_view text);
// Padded with spaces to `cells`; a text too wide is cut (at most cells - 1) and gets "…".
std::string pad_cells(std::string_view text, int cells);

// Lower-cased, keeping only 0-9, a-z and Hangul syllables.
std::string nkey(std::string_view text);
bool has_hangul_syllable(std::string_view text);

// ISO 8601 (a trailing Z is UTC, no offset is UTC) to Unix seconds; nullopt when unreadable.
std::optional<int64_t> parse_time(std::string_view text);
// "just now", "5h ago", "yesterday", "3d ago", "~2w ago", "Mar 2025"; "" when unreadable.
std::string age(std::string_view time, int64_t now);
// "today", "3 days", "~4 weeks", "~5 months"; "" when either end is unreadable.
std::string span(std::string_view oldest, std::string_view newest);

// The sigil of an entity type ("·" for any other type).
const char* sigil(std::string_view type);
// "↑ grew out of", "✓ closes", ...; any other relation "→ " + its words.
std::string relation_verb(std::string_view rel);

// The first of the gist fields with a non-blank value, safe and bounded; "" without one.
std::string gist(const Card& card, int bound);
// The gist fields of a card with non-blank values, in order of preference.
std::vector<std::pair<std::string, std::string>> gist_fields(const Card& card);
// The value of the first field in `keys` that is not blank; "" without one.
std::string first_field(const Card& card, std::initializer_list<const char*> keys);

// The name a commit subject is about, or nullopt.
std::optional<std::string> subject_focus(std::string_view subject);
// (type, text) of a commit as a recent move.
std::pair<std::string, std::string> move_of(const CommitRecord& commit);
// Commit types that are never shown as moves.
bool is_move_noise(std::string_view type);

bool is_stop_word(std::string_view word);
// The word that occurs in at least two of the rationales and is the most distinctive; ""
// when there is none.
std::string throughline(const std::vector<std::string>& whys);
// Lower-cased runs of at least two characters of 0-9, A-Z, a-z and Hangul syllables.
std::vector<std::string> word_tokens(std::string_view text);
// Index of the decision whose `what` shares at least two content tokens of the label with
// it (the most, first on ties); nullopt when none does.
std::optional<size_t> decision_for(std::string_view label, const std::vector<std::string>& whats);

}  // namespace zephol::mcp::briefing
