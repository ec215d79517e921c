// English templates of the recall benchmark. Questions are phrased the way people ask,
// mostly with other inflections and number than the turn that answers them.
#include "tables.h"

namespace recall_bench {

// Supplies the English sentence templates and the words that go into them, as one constant set of
// tables. A lambda fills the set on the first call, and later calls return the same object by
// reference. Names in braces are slots filled by text replacement, so an entry has to read as
// proper English wherever its slot occurs. Names, activities, turns and questions serve the
// conversations, while topics and aspects serve the project notes.
const LanguageTables& english_tables() {
  // A local static is initialised once, even when several threads call at the same time, and it
  // lives until the program ends, so callers may keep the reference.
  static const LanguageTables t = [] {
    // This t hides the outer one, which is still being initialised while the lambda runs.
    // note_type is not assigned below, so it keeps its default "decision" from tables.h.
    LanguageTables t;
    t.language = "en";
    // Some names carry accents, so a question about Zoë or José puts non-ASCII UTF-8 bytes into
    // the search text.
    t.names = {"Caroline", "Melanie", "Chloé",  "Daniel", "José",  "Fatima", "George", "Hannah",
               "Renée",    "Jonas",   "Kiran",  "Laura",  "Marcus", "Zoë",    "Oliver", "Priya"};
    // Columns follow the field order of Activity: verb, past, ing, said, asked. They are all
    // strings, so two swapped columns still compile and only spoil the sentences. The past tense
    // is spelled out because it can be irregular (teach, taught; swim, swam). The said column must
    // read on directly after the verb, so it may start with a preposition; the asked column is a
    // noun phrase without an article, because templates put "the", "Which" or a possessive before
    // it. Accents can differ between the two: "crème brûlée" is said, "creme brulee" is asked.
    t.activities = {
        {"research", "researched", "researching", "adoption agencies for older dogs", "adoption agency"},
        {"paint", "painted", "painting", "watercolor landscapes of the lake", "watercolor landscape"},
        {"volunteer", "volunteered", "volunteering", "at the animal shelter on weekends", "animal shelter"},
        {"bake", "baked", "baking", "sourdough loaves with rye flour", "sourdough bread"},
        {"train", "trained", "training", "for the city half marathon", "half marathon"},
        {"knit", "knitted", "knitting", "wool scarves for my nieces", "scarf"},
        {"plant", "planted", "planting", "tomatoes and basil in raised beds", "tomato"},
        {"learn", "learned", "learning", "conversational Japanese with an app", "Japanese"},
        {"teach", "taught", "teaching", "chess to kids at the library", "chess lesson"},
        {"coach", "coached", "coaching", "my son's soccer team", "soccer team"},
        {"organize", "organized", "organizing", "a charity run for the hospital", "charity run"},
        {"repair", "repaired", "repairing", "an old motorcycle from the seventies", "motorcycle"},
        {"build", "built", "building", "a treehouse in the backyard", "treehouse"},
        {"photograph", "photographed", "photographing", "migrating birds at the marsh", "bird"},
        {"hike", "hiked", "hiking", "the coastal trail near Big Sur", "coastal trail"},
        {"swim", "swam", "swimming", "laps at the community pool", "pool"},
        {"sing", "sang", "singing", "in a choir at church", "choir"},
        {"dance", "danced", "dancing", "salsa at a studio downtown", "salsa class"},
        {"compose", "composed", "composing", "piano pieces for my recital", "piano piece"},
        {"sketch", "sketched", "sketching", "portraits of strangers on the train", "portrait"},
        {"mentor", "mentored", "mentoring", "two junior developers at work", "junior developer"},
        {"donate", "donated", "donating", "blood at the Red Cross", "blood donation"},
        {"renovate", "renovated", "renovating", "the kitchen in our old house", "kitchen"},
        {"explore", "explored", "exploring", "caves in the national park", "cave"},
        {"publish", "published", "publishing", "a short story in a magazine", "short story"},
        {"perform", "performed", "performing", "stand-up comedy at open mic nights", "comedy show"},
        {"record", "recorded", "recording", "a podcast about local history", "podcast episode"},
        {"design", "designed", "designing", "a logo for my friend's bakery", "bakery logo"},
        {"rescue", "rescued", "rescuing", "a stray kitten from the storm drain", "kitten"},
        {"collect", "collected", "collecting", "vintage vinyl records", "vinyl record"},
        {"visit", "visited", "visiting", "my grandmother in Lisbon", "grandmother"},
        {"study", "studied", "studying", "marine biology at night school", "marine biology"},
        {"cook", "cooked", "cooking", "crème brûlée for the neighbors", "creme brulee"},
        {"write", "wrote", "writing", "a fantasy novel about lighthouses", "novel"},
        {"run", "ran", "running", "a book club at the Café Central", "cafe book club"},
        {"travel", "traveled", "traveling", "through Patagonia by bus", "Patagonia trip"},
        {"camp", "camped", "camping", "at Yosemite with my brothers", "Yosemite"},
        {"adopt", "adopted", "adopting", "a retired greyhound named Pepper", "greyhound"},
        {"garden", "gardened", "gardening", "in the community plot on Elm Street", "community garden"},
        {"fish", "fished", "fishing", "for trout in the mountain streams", "trout"},
    };
    // Each word has to fit after both "last" and "my", since the turns below use it in both
    // places: "last spring", "the best part of my spring".
    t.when = {"weekend", "month", "spring", "summer", "fall", "winter", "vacation"};
    t.fact_turns = {
        "I {past} {said} last {when}, and it went better than I expected.",
        "These days I'm {ing} {said}; it keeps me sane after work.",
        "Guess what? I finally {past} {said}!",
        "Honestly, {ing} {said} has been the best part of my {when}.",
        "We {past} {said} over the holidays, the whole family joined.",
    };
    t.questions = {
        "What did {S} {verb}?",
        "What has {S} been {ing} lately?",
        "When did {S} {verb} the {asked}?",
        "Did {S} ever mention {ing} {asked_plural}?",
        "Which {asked} was {S} {ing}?",
        "Tell me about {S}'s {asked}.",
    };
    // A reply repeats the activity's -ing form or its asked noun but never the said wording, so it
    // shares words with a question without stating what was done.
    t.replies = {
        "Wow, {ing} sounds like so much fun! I'd love to hear more.",
        "That's amazing. I tried {ing} once but gave up after a week.",
        "My cousin is into {asked_plural} too, you two should talk.",
    };
    // These lines have no slots and are used as they stand. Some share words with the tables
    // above, such as "weekend" and "vacation", so they are not entirely foreign to the questions.
    t.small_talk = {
        "How was your week?",
        "I've been so busy with work lately.",
        "Haha, that's so true!",
        "The weather has been awful, it rained all weekend.",
        "Did you watch the game last night?",
        "I'm thinking about taking a vacation soon.",
        "My boss finally approved my time off.",
        "Thanks for listening, it means a lot.",
        "I can't believe it's already December.",
        "Let's grab coffee next week!",
        "I started a new job last month, still getting used to it.",
        "The kids kept me up all night again.",
        "I'm so proud of you!",
        "That reminds me, I need to call my mom.",
        "Have you read anything good recently?",
        "We should plan a trip together sometime.",
        "I've been feeling a bit tired these days.",
        "Work has been crazy, but good crazy.",
        "Sounds great, count me in.",
        "Take care and talk soon!",
    };
    // A topic is put in the middle of a sentence, often after "the" or before another noun ("the
    // Orion app servers"), so it carries no article. Several overlap with activities on purpose or
    // not: "book club" and "soccer league" sit close to "cafe book club" and "soccer team".
    t.topics = {"Orion app",   "garden club", "family budget",  "wedding planning", "book club",
                "home lab",    "newsletter",  "bakery website", "soccer league",    "research grant"};
    // Columns follow Aspect: headline, what, why, question. Only what and question contain {T};
    // the headline and the reason read the same for each topic, so they cannot tell one project's
    // note from another's. The question tends to reword the decision: "Capped the {T} spending" is
    // asked as "spending limit", and "two-factor" as "two factor". Keep the fact that answers the
    // question in the what column when adding a row.
    t.aspects = {
        {"Servers moved", "Moved the {T} servers to a cheaper hosting provider.",
         "The old host had three outages in one month.", "Where is the {T} hosted now?"},
        {"Price settled", "Priced the {T} membership at nine dollars a month.",
         "Competitors charge between eight and twelve.", "How much does the {T} membership cost?"},
        {"Shorter syncs", "Weekly meetings for the {T} are shortened to twenty minutes.",
         "People were skipping the long ones.", "How long is the weekly {T} meeting?"},
        {"Nightly copies", "Backing up the {T} files every night to an external drive.",
         "We lost a week of work in March.", "When are {T} backups made?"},
        {"Helpers wanted", "Recruited four volunteers to help run the {T}.",
         "The organizers were burning out.", "How many volunteers did the {T} recruit?"},
        {"New calendar", "The {T} deadline is postponed to the end of June.",
         "The designer fell ill in May.", "When was the {T} deadline postponed to?"},
        {"Tracking work", "Switched the {T} task tracking from spreadsheets to a kanban board.",
         "Spreadsheets got out of sync.", "What do we use to track {T} tasks?"},
        {"Spending cap", "Capped the {T} spending at two thousand dollars per quarter.",
         "Costs grew faster than donations.", "What is the {T} spending limit?"},
        {"One channel", "All {T} announcements go to the shared mailing list.",
         "Messages were scattered across three chat apps.", "Where do we announce {T} news?"},
        {"Stronger logins", "Enabled two-factor authentication for every {T} account.",
         "Someone guessed a weak password.", "Did we enable two factor logins for the {T}?"},
        {"Welcome guide", "Wrote a welcome guide for new {T} members.",
         "Newcomers kept asking the same questions.", "Is there a guide for people joining the {T}?"},
        {"Survey results", "Surveyed {T} members; most prefer evening sessions.",
         "Attendance at morning sessions dropped.", "What did the {T} survey show?"},
    };
    return t;
  }();
  return t;
}

}  // namespace recall_bench
