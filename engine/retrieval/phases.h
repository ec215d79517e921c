// The information phase of an entity, computed at query time from nothing but its type and
// fields, and the retrieval multiplier each phase gives. Nothing is stored. Pure functions,
// thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zmd/ordered_map.h"

namespace zephol {

inline constexpr std::string_view PHASE_CRYSTALLINE = "crystalline";
inline constexpr std::string_view PHASE_EVENT = "event";
inline constexpr std::string_view PHASE_SLOW_DRIFT = "slow-drift";
inline constexpr std::string_view PHASE_DECAYING = "decaying";
inline constexpr std::string_view PHASE_LIQUID = "liquid";
inline constexpr std::string_view PHASE_PROSPECTIVE = "prospective";

// Decay time constant of a phase in days, or nullopt for phases that do not decay.
std::optional<double> phase_decay_days(std::string_view phase);

// Reads an ISO 8601 date or date-time ("2024-05-01", "2024-05-01 10:00",
// "2024-05-01T10:00:00Z", with or without offset; no offset means UTC) as seconds since
// the epoch. Tries the whole text, then the part before the first space, then the part
// before the first "T". Empty or unreadable text gives nullopt.
std::optional<double> read_instant(std::string_view text);

// One of the six phase names for an entity of this type (absent reads as "") and fields.
std::string classify(std::optional<std::string_view> type, const OrderedMap<std::string>& fields);

// The retrieval multiplier in [0.05, 1.6] for an entity in `phase` with these fields and
// per-field timestamps (Unix seconds, 0 = undated), at `now` (Unix seconds).
double weight(std::string_view phase, const OrderedMap<std::string>& fields,
              const OrderedMap<double>& field_ts, double now);

}  // namespace zephol
