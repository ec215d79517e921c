// Small text helpers shared by the legacy rule context's readers, scorers and report.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zephol::legacy::rule_text {

// The first `n` characters (code points) of `s`, and whether anything was cut.
std::string prefix_chars(std::string_view s, size_t n, bool* cut = nullptr);
bool contains(std::string_view hay, std::string_view needle);
std::string format_fixed(double v, int decimals);
double round1(double v);
// Whole days from `then` to `now` (floor, as a day count of a time difference).
int64_t whole_days(int64_t now, int64_t then);
std::string icon_for(const std::string& type);
double intent_boost(const std::string& intent, const std::string& type);
// The significant lower-cased words of a blocker text, for comparing two blockers.
std::set<std::string> blocker_keys(std::string_view text);
// `s` with every [[reference]] replaced by its bare name.
std::string replace_references(std::string_view s);
// `v` without repeats, first occurrence kept.
std::vector<std::string> unique(const std::vector<std::string>& v);

}  // namespace zephol::legacy::rule_text
