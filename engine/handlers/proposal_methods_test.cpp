// The crystallization.* methods over the per-space proposal queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "support/testutil.h"
#include "handlers/proposal_methods.h"
#include "util/fs.h"
#include "writing/proposal_queue.h"

namespace zephol {
namespace {

using testing::error_of;

// Each test sets its own `space`, because a queue belongs to one space and the exact counts
// checked here would change if tests shared one.
class Proposals : public ::testing::Test {
 protected:
  // Takes `params` by value, so adding the id leaves the caller's object alone. `space` is read at
  // the time of the call, so reassigning it mid-test sends later calls to another queue.
  ojson call(ojson (*f)(const ojson&), ojson params) {
    params["space_id"] = space;
    return f(params);
  }
  std::string space = "team/one";
};

TEST_F(Proposals, DedupeParentsAndWarnings) {
  space = "dedupe/space";
  // Only the first parent survives: "likes" is not an accepted role, and the third has a blank
  // target. Bad parents are dropped without failing the proposal.
  ojson a = call(crystallization_propose, {{"type", "decision"}, {"title", "Use SQLite"},
                           {"parents", ojson::array({ojson{{"role", "derived_from"}, {"target", "Speed"}},
                                                     ojson{{"role", "likes"}, {"target", "x"}},
                                                     ojson{{"role", "Supports"}, {"target", " "}}})}});
  EXPECT_EQ(a["source"], "manual");
  ASSERT_EQ(a["parents"].size(), 1u);
  EXPECT_EQ(a["parents"][0]["role"], "derived_from");
  // Type and title are compared trimmed and without regard to case, so this updates the first
  // proposal. It keeps its id and creation time, takes the new body, and gains the new parent: 1 +
  // 1 = 2.
  ojson b = call(crystallization_propose, {{"type", " Decision "}, {"title", "use sqlite "}, {"body", "why"},
                           {"parents", ojson::array({ojson{{"role", "supports"}, {"target", "Plan"}}})}});
  EXPECT_EQ(b["id"], a["id"]);
  EXPECT_EQ(b["created_at"], a["created_at"]);
  EXPECT_EQ(b["parents"].size(), 2u);
  EXPECT_EQ(b["body"], "why");
  // The type is part of the identity, so the same title under another type is a separate proposal.
  ojson other = call(crystallization_propose, {{"type", "question"}, {"title", "Use SQLite"}});
  EXPECT_NE(other["id"], a["id"]);

  ojson insight = call(crystallization_propose, {{"type", "insight"}, {"title", "Caching helps"}});
  EXPECT_EQ(insight["warnings"][0]["code"], "knowing_without_parent");
  // Merges into the insight above, which now has a parent, so the warning goes away.
  ojson grounded = call(crystallization_propose, {{"type", "insight"}, {"title", "Caching helps"},
                                  {"parents", ojson::array({ojson{{"role", "raises"}, {"target", "Q"}}})}});
  EXPECT_FALSE(grounded.contains("warnings"));

  ojson listed = call(crystallization_list, ojson::object());
  // Five proposals were made, but two of them merged into earlier ones, leaving a decision, a
  // question and an insight.
  EXPECT_EQ(listed["count"], 3);
  EXPECT_EQ(listed["items"][0]["title"], "Caching helps");  // newest first

  struct Missing { ojson params; const char* error; };
  // Each row leaves out one required key. The method is called directly because `call` would fill
  // in the missing space_id.
  for (const auto& m : {Missing{{{"type", "x"}, {"title", "y"}}, "space_id is required"},
                        Missing{{{"space_id", "s"}, {"title", "y"}}, "type is required"},
                        Missing{{{"space_id", "s"}, {"type", "x"}}, "title is required"}})
    EXPECT_EQ(error_of([&] { crystallization_propose(m.params); }), m.error);
  // Titles are written between [[ and ]] in the commit body, so one holding brackets and a newline
  // would break that markup. Only the presence of an error is checked, not its text.
  EXPECT_NE(error_of([&] { call(crystallization_propose, {{"type", "x"}, {"title", "a]]\n[[b"}}); }), "");
}

TEST_F(Proposals, ConfirmWritesTheEntityAndRemovesOnlyIt) {
  space = "confirm/space";
  // Confirming commits to the space's repository, so it must exist first; proposing alone does not
  // need it.
  MemoryRepository::create(space, "", "ann");
  ojson q = call(crystallization_propose, {{"type", "question"}, {"title", "Which database"},
                           {"parents", ojson::array({ojson{{"role", "raises"}, {"target", "Storage plan"}}})}});
  ojson i = call(crystallization_propose, {{"type", "insight"}, {"title", "Indexes matter"}, {"body", "Measured."}});
  ojson keep = call(crystallization_propose, {{"type", "note"}, {"title", "Keep me"}});

  ojson r = call(crystallization_confirm, {{"id", q["id"]}});
  EXPECT_EQ(r["entity_label"], "Which database");
  EXPECT_TRUE(r["merged_into"].is_null());
  EXPECT_EQ(r["remaining"], 2);
  auto repo = MemoryRepository::open(space);
  auto last = repo.log(1)[0];
  EXPECT_EQ(last.subject, "crystallize · Which database");
  // A question's label carries a leading "?" inside the brackets, while the subject and
  // `entity_label` show it plain. Each parent becomes an arrow line after a blank line.
  EXPECT_EQ(last.body, "[[?Which database]]\n\n[[?Which database]] →(raises) [[Storage plan]]");

  // Merging writes under the target's label, so "Indexes matter" appears nowhere in the commit.
  // The edited body replaces "Measured.", and the role keeps the case it was given in.
  ojson m = call(crystallization_confirm, {{"id", i["id"]}, {"merge_into", "Performance"},
                                    {"edits", {{"body", "Edited."}}},
                                    {"parents", ojson::array({ojson{{"role", "Supports"}, {"target", "Goal"}}})}});
  EXPECT_EQ(m["merged_into"], "Performance");
  last = repo.log(1)[0];
  EXPECT_EQ(last.subject, "merge · Performance");
  EXPECT_EQ(last.body, "[[Performance]]\n\nEdited.\n\n[[Performance]] →(Supports) [[Goal]]");

  EXPECT_EQ(error_of([&] { call(crystallization_confirm, {{"id", "nope"}}); }), "suggestion 'nope' not found");
  ojson listed = call(crystallization_list, ojson::object());
  ASSERT_EQ(listed["count"], 1);
  EXPECT_EQ(listed["items"][0]["id"], keep["id"]);

  ojson typed = call(crystallization_propose, {{"type", "insight"}, {"title", "Typed"}});
  call(crystallization_confirm, {{"id", typed["id"]}});
  // A new insight has its type written as a line under its label, unlike the question and the
  // merge above.
  EXPECT_EQ(repo.log(1)[0].body, "[[Typed]]\n>>type: insight");
}

// Each damaged queue is moved aside unchanged, named on standard error; listing says so,
// and the next proposal starts a fresh queue beside it.
TEST_F(Proposals, DamagedQueuesAreMovedAsideUnchanged) {
  // Returns the contents of the files set aside for the current `space`, sorted because directory
  // iteration has no fixed order.
  auto asides = [&] {
    std::vector<std::string> texts;
    std::string prefix = queue_file_for(space).filename().string() + ".damaged-";
    for (const auto& e : std::filesystem::directory_iterator(paths().pending_dir))
      if (e.path().filename().string().rfind(prefix, 0) == 0) texts.push_back(*read_file(e.path()));
    std::sort(texts.begin(), texts.end());
    return texts;
  };
  // A real queue of two proposals, cut short the way a crash mid-write would leave it.
  space = "damaged/source";
  call(crystallization_propose, {{"type", "note"}, {"title", "First capture"}});
  call(crystallization_propose, {{"type", "note"}, {"title", "Second capture"}});
  std::string whole = *read_file(queue_file_for(space));
  // Half of a JSON array has lost its closing bracket, so it cannot parse.
  const std::string truncated = whole.substr(0, whole.size() / 2);

  // `list_first` picks which call meets the damage: listing fails with an error, while proposing
  // carries on with a fresh queue. Valid JSON that is not an array counts as damaged, and so does
  // an empty file.
  struct Case { const char* space; std::string content; bool list_first; };
  for (const auto& c : {Case{"damaged/cut", truncated, true}, Case{"damaged/cut-propose", truncated, false},
                        Case{"damaged/object", "{\"not\": \"an array\"}", true},
                        Case{"damaged/empty", "", false}}) {
    space = c.space;
    const std::string file = queue_file_for(space).string();
    write_file_atomic(queue_file_for(space), c.content);
    ::testing::internal::CaptureStderr();
    if (c.list_first) {
      std::string error = error_of([&] { call(crystallization_list, ojson::object()); });
      EXPECT_NE(error.find("The proposal queue " + file + " cannot be read"), std::string::npos) << error;
      EXPECT_NE(error.find(file + ".damaged-"), std::string::npos) << error;
      // The failed listing already moved the file away, so the second one sees an empty queue.
      EXPECT_EQ(call(crystallization_list, ojson::object())["count"], 0) << c.space;
    }
    ojson fresh = call(crystallization_propose, {{"type", "note"}, {"title", "New"}});
    std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("[sidecar] proposal queue " + file + " cannot be read"), std::string::npos) << told;
    // The first and last match coincide only if the phrase was printed once, so the calls after
    // the move add no further notice.
    EXPECT_EQ(told.find("proposal queue"), told.rfind("proposal queue")) << "told once: " << told;
    ojson listed = call(crystallization_list, ojson::object());
    ASSERT_EQ(listed["count"], 1) << c.space;
    EXPECT_EQ(listed["items"][0]["id"], fresh["id"]);
    EXPECT_EQ(asides(), std::vector<std::string>{c.content}) << c.space;
  }

  // Damaged again and again: every damaged file is kept, none replaces another.
  space = "damaged/twice";
  // The contents differ so that the sorted result shows both files were kept. The file is written
  // anew in each pass because the reject moves it away.
  for (const char* content : {"[{\"id\": \"a\"", "[{\"id\": \"b\""}) {
    write_file_atomic(queue_file_for(space), content);
    ::testing::internal::CaptureStderr();
    EXPECT_NE(error_of([&] { call(crystallization_reject, {{"id", "a"}}); }), "");
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(asides(), (std::vector<std::string>{"[{\"id\": \"a\"", "[{\"id\": \"b\""}));
  // Unlike a proposal, a failed reject starts no new queue file.
  EXPECT_FALSE(std::filesystem::exists(queue_file_for(space)));
}

TEST_F(Proposals, RejectRemovesById) {
  space = "reject/space";
  ojson a = call(crystallization_propose, {{"type", "note"}, {"title", "A"}});
  call(crystallization_propose, {{"type", "note"}, {"title", "B"}});
  ojson r = call(crystallization_reject, {{"id", a["id"]}});
  EXPECT_EQ(r["remaining"], 1);
  // Rejecting an unknown id is not an error and removes nothing, whereas confirming one fails.
  EXPECT_EQ(call(crystallization_reject, {{"id", "none"}})["remaining"], 1);
  EXPECT_EQ(error_of([&] { crystallization_reject({{"space_id", "x"}}); }), "space_id and id are required");
}

}  // namespace
}  // namespace zephol
