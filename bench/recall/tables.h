// The template tables one language of the recall benchmark is generated from.
#pragma once

#include <string>
#include <vector>

namespace recall_bench {

// Something a person did, as said in a turn and as asked about.
struct Activity {
  std::string verb;   // English: base form; Korean: the noun of a 하다 verb
  std::string past;   // English: past tense (Korean: unused)
  std::string ing;    // English: -ing form (Korean: unused)
  std::string said;   // the object as said ("watercolor landscapes of the lake")
  std::string asked;  // the object as asked about ("watercolor landscape")
};

// A decision filed in a project note.
struct Aspect {
  std::string headline, what, why, question;  // {T} is the topic
};

struct LanguageTables {
  std::string language;
  std::vector<std::string> names;
  std::vector<Activity> activities;
  std::vector<std::string> when;
  std::vector<std::string> fact_turns;  // {past} {ing} {verb} {said} {when}
  std::vector<std::string> questions;   // {S} {S_topic} {S_subj} {verb} {past} {ing} {asked} {asked_obj}
  std::vector<std::string> replies;     // {ing} {verb} {verb_is} {asked}
  std::vector<std::string> small_talk;
  std::vector<std::string> topics;
  std::vector<Aspect> aspects;
  std::string note_type = "decision";
};

const LanguageTables& english_tables();
const LanguageTables& korean_tables();

}  // namespace recall_bench
