/*
 * Tests of the write paths: dated blocks, raw and structured commits, entity merges and the
 * proposal queue. Tests that write take a space of their own from new_space(), so commit counts
 * and documents can be compared exactly. The refusal tests pin down the error text and, in the
 * larger tables, also compare the log and documents with their state before the attempts, because
 * a refused write must leave nothing behind.
 */
#include <gtest/gtest.h>

#include "core/memory_repository.h"
#include "core/paths.h"
#include "core/test_data_root.h"
#include "support/testutil.h"
#include "util/error.h"
#include "util/fs.h"
#include "writing/commit_writer.h"
#include "writing/convention_check.h"
#include "writing/dated_block.h"
#include "writing/proposal_queue.h"

namespace zephol {
namespace {

using testing::error_of;

// Shared by all tests of the process, so each call gets a new id: w/space0, then w/space1.
int space_counter = 0;
MemoryRepository new_space() {
  return MemoryRepository::create("w/space" + std::to_string(space_counter++), "", "ann");
}

// Surplus newlines at both joins are normalised: the three after "# Doc" become one blank line
// before the heading, and the two after "[[A]]" become a single final newline.
TEST(DatedBlock, Layout) {
  EXPECT_EQ(append_dated_block("# Doc\n\n\n", "Title", "[[A]]\n\n", "2025-03-14 09:15:00"),
            "# Doc\n\n## Title\n_2025-03-14 09:15:00 UTC_\n\n[[A]]\n");
}

TEST(SpaceCommit, LimitsAreCheckedBeforeAnythingIsWritten) {
  auto repo = new_space();
  // Each "가" takes three bytes in UTF-8, so 72 of them are 216 bytes. Accepting this subject below
  // proves that the limit counts characters, not bytes.
  std::string korean72;
  for (int i = 0; i < 72; ++i) korean72 += "가";
  std::string body_max(65536, 'a');
  // Five bytes replace five, so the body holds a reference and stays at exactly 65536 bytes, the
  // largest size accepted.
  body_max.replace(0, 5, "[[A]]");
  struct Case {
    std::string subject, body;
    ZcpHeaders headers;
    std::string error;
  };
  // The oversize cases go just past a limit: one more character, one more byte. The ZCP-Note value
  // alone is exactly 64KB, so its refusal shows that the headers limit counts more than the value.
  // The ZCP-Type value would forge a second header, ZCP-Agent, if its line break got through.
  std::vector<Case> cases = {
      {"  ", "[[A]]", {}, "subject is empty"},
      {korean72 + "가", "[[A]]", {}, "subject must be 72 chars or less"},
      {"ok", body_max + "a", {}, "body must be 64KB or less"},
      {"ok", " \n ", {}, "body is empty"},
      {"two\nlines", "[[A]]", {}, "subject must be a single line"},
      {"ok",
       "[[A]]",
       {{"ZCP-Type", "note\nZCP-Agent: ai"}},
       "header ZCP-Type must be a single line"},
      {"ok", "[[A]]", {{"ZCP-Note", std::string(65536, 'n')}}, "headers must be 64KB or less"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(error_of([&] {
                commit_zmd(repo, {c.subject, c.headers, c.body});
              }),
              c.error)
        << c.subject;
  EXPECT_EQ(repo.log(50).size(), 1u);  // only the creation commit
  // The document must not even be seeded by a refused write.
  EXPECT_FALSE(repo.read(kOverrideDocument).has_value());

  // Subject and body both sit exactly on their limits, and the commit goes through.
  EXPECT_EQ(commit_zmd(repo, {korean72, {}, body_max}).sha.size(), 8u);
}

TEST(SpaceCommit, SeedsTheOverrideDocumentAndCommitsTheBlock) {
  auto repo = new_space();
  ojson r = commit_zmd(repo, {"First edit", {{"ZCP-Type", "note"}}, "[[*Choice]]\n"}).to_json();
  auto text = *repo.read(kOverrideDocument);
  // rfind with position 0 can match only at the start, so this is a prefix test: the seed comes
  // first and the block is appended after it.
  EXPECT_EQ(text.rfind(kRegistryEditsSeed, 0), 0u);
  EXPECT_NE(text.find("\n\n## First edit\n_"), std::string::npos);
  EXPECT_TRUE(text.ends_with(" UTC_\n\n[[*Choice]]\n"));
  auto log = repo.log(1);
  EXPECT_EQ(log[0].sha, r["sha"]);
  // The commit message carries the body without its final newline, while the document keeps it.
  EXPECT_EQ(log[0].body, "[[*Choice]]");
  EXPECT_EQ(log[0].header("ZCP-Type"), "note");
  // No author was passed in the headers, so the writer adds this one itself; it is not the "ann"
  // given to new_space().
  EXPECT_EQ(log[0].header("ZCP-Author"), "tester");
  // "*" marks a decision, and this one has no parent field. That only warns: the commit above was
  // still made.
  ASSERT_EQ(r["warnings"].size(), 1u);
  EXPECT_EQ(r["warnings"][0]["entity"], "Choice");
  EXPECT_EQ(r["warnings"][0]["type"], "decision");
}

// A document that exists but cannot be read fails the write and is never replaced by a
// fresh seed; nothing is committed.
TEST(SpaceCommit, AFailedCommitPutsAnEmptyDocumentBackAsItWas) {
  auto repo = new_space();
  // An empty document differs from a missing one. After the failure it must read as "" again, so
  // both a deleted file (nullopt) and a leftover seed or block would fail the last check.
  repo.write(kOverrideDocument, "");
  repo.commit("empty edits");
  // Conflict markers make the commit itself refuse, after the document was written.
  EXPECT_NE(error_of([&] {
              commit_zmd(repo, {"Markers", {}, "[[A]]\n<<<<<<< a\nx\n=======\ny\n>>>>>>> b\n"});
            }).find("conflict markers"),
            std::string::npos);
  EXPECT_EQ(repo.read(kOverrideDocument), std::optional<std::string>(""));
}

TEST(SpaceCommit, UnreadableDocumentFailsTheWriteAndIsKept) {
  auto repo = new_space();
  commit_zmd(repo, {"First", {}, "[[Kept]]\n"});
  const std::filesystem::path doc = repo.dir() / kOverrideDocument;
  const std::string before = *read_file(doc);
  const size_t commits = repo.log(50).size();
  std::filesystem::permissions(doc, std::filesystem::perms::none);
  struct Case {
    const char* what;
    std::function<void()> write;
  } cases[] = {
      {"space.commit",
       [&] {
         commit_zmd(repo, {"Second", {}, "[[New]]\n"});
       }},
      {"space.commit_structured",
       [&] { commit_structured(repo, entity_draft("New"), /*override=*/true); }},
      {"graph.merge_entities",
       [&] {
         // This lookup knows every id, so the merge is not refused for the unknown "New" and gets
         // as far as reading the document.
         merge_entities(repo, "Kept", "New", [](const std::string& id) {
           return std::optional<ZMDEntity>(ZMDEntity{.name = id});
         });
       }},
  };
  for (const auto& c : cases) {
    // Lives for one loop pass, so it covers the write and is gone before the permissions are
    // restored.
    testing::ObeyFilePermissions obey;
    std::string error = error_of(c.write);
    EXPECT_NE(error.find("Cannot read " + doc.string()), std::string::npos) << c.what << ": " << error;
  }
  // Must come before the comparisons, which read the document again.
  std::filesystem::permissions(doc, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(*read_file(doc), before);
  EXPECT_EQ(repo.log(50).size(), commits);
  // Empty output means no modified, staged or untracked file was left in the work tree.
  EXPECT_EQ(testing::git(repo.dir(), {"status", "--porcelain"}), "");
}

TEST(ConventionCheck, KnowingEntitiesNeedAParentField) {
  struct Case {
    const char* body;
    size_t warnings;
  };
  // One warning per entity, so "!Stuck" and "~Idea" give two. A parent field clears it whatever
  // its letter case, as "Derived-From" shows. "Idea A" carries its type in a field instead of a
  // sigil and draws none.
  for (Case c : {Case{"[[*Choice]]", 1}, Case{"[[*Choice]]\n>>supports: earlier reasoning", 0},
                 Case{"[[Idea A]]\n>>type: insight", 0}, Case{"[[?Why]]\n>>Derived-From: x", 0},
                 Case{"[[!Stuck]]\n[[~Idea]]", 2}, Case{"plain prose", 0}})
    EXPECT_EQ(check_conventions(c.body).size(), c.warnings) << c.body;
}

TEST(CommitStructured, InboxAndOverrideDocuments) {
  auto repo = new_space();
  // The draft is normalised on its way into the block: the double space in "open  now" collapses,
  // the role "Supports" is lower-cased and the target gains its brackets. With override false the
  // block goes to the inbox.
  ojson r =
      commit_structured(
          repo,
          entity_draft("New Line Of Inquiry", nullptr, ojson{{"status", "open  now"}},
                       ojson::array({ojson{{"role", "Supports"}, {"target", "Goal"}}}), "Why not."),
          false)
          .to_json();
  EXPECT_EQ(r["entity_id"], "new_line_of_inquiry");
  auto inbox = *repo.read("_reasoning/inbox.md");
  EXPECT_EQ(inbox.rfind(kReasoningInboxSeed, 0), 0u);
  EXPECT_NE(inbox.find("## New Line Of Inquiry\n"), std::string::npos);
  EXPECT_NE(inbox.find("[[New Line Of Inquiry]]\n>>status: open now\n>>supports: [[Goal]]\n\nWhy not.\n"),
            std::string::npos);
  // The draft had a null type, so "idea" is the default written to the header.
  EXPECT_EQ(repo.log(1)[0].header("ZCP-Type"), "idea");

  commit_structured(repo, entity_draft("Other", "decision"), true);
  // A structured write seeds the override document with its own text, not the kRegistryEditsSeed
  // that commit_zmd uses.
  EXPECT_EQ(repo.read(kOverrideDocument)->rfind(kRegistryEditsStructuredSeed, 0), 0u);
  EXPECT_EQ(repo.log(1)[0].header("ZCP-Type"), "decision");

  // Each name would close or open a reference, or start a field, inside the composed block. Only
  // the refusal is checked here, not its wording.
  for (const char* bad : {"A]]\n[[B", "x >> y", "[[x"})
    EXPECT_NE(error_of([&] { commit_structured(repo, entity_draft(bad), false); }), "");
  EXPECT_NE(
      error_of([&] {
        commit_structured(repo, entity_draft("X", nullptr, ojson{{"a\nZCP-Agent", "v"}}), false);
      }),
      "");
  EXPECT_EQ(error_of([&] { commit_structured(repo, entity_draft(" "), false); }),
            "entity is required");
}

TEST(MergeEntities, RefusalsAndAliasBody) {
  auto repo = new_space();
  commit_zmd(repo, {"seed", {}, "[[@Ann Lee]]\n>>type: person\n[[Ann]]\n[[Smith, John]]\n"});
  auto lookup = head_graph_lookup(repo);
  // Neither name exists in this space, so the sameness check must run before the lookup. It also
  // ignores letter case.
  EXPECT_EQ(error_of([&] { merge_entities(repo, "Acme Corp", "acme corp", lookup); }),
            "canonical and duplicate are the same entity");
  EXPECT_EQ(error_of([&] { merge_entities(repo, " ", "x", lookup); }),
            "canonical and duplicate are both required");
  // Both missing names are reported in one message.
  EXPECT_EQ(error_of([&] { merge_entities(repo, "Nobody", "Ghost", lookup); }),
            "unknown entity: Nobody, Ghost");
  // Both entities exist and differ, so the refusal rests on the duplicate's name, which would have
  // to be written as an alias; plain "Ann" is accepted below.
  EXPECT_NE(error_of([&] { merge_entities(repo, "Ann Lee", "Smith, John", lookup); }), "");

  ojson r = merge_entities(repo, "Ann Lee", "Ann", lookup);
  EXPECT_EQ(r["canonical_id"], "ann_lee");
  EXPECT_EQ(r["merged_id"], "ann");
  auto last = repo.log(1)[0];
  EXPECT_EQ(last.subject, "merge: Ann → Ann Lee");
  // The block restates the canonical entity with its sigil and type, then adds the duplicate's
  // name as an alias.
  EXPECT_EQ(last.body, "[[@Ann Lee]]\n>>type: person\n>>alias: Ann");
  EXPECT_EQ(last.header("ZCP-Type"), "merge");
}

// git ends a commit message at a NUL: the body and every ZCP header after it would be
// lost. Every write path refuses control characters in its one-line texts (tab is kept)
// and holds to one body limit, before anything is written.
TEST(WriteGuards, ControlCharactersAndOversizeBodiesOnEveryPath) {
  // The explicit length is needed: built from the literal alone, the string would end at the NUL
  // and be empty.
  const std::string nul("\0", 1);
  // Exactly at the limit, so it is valid as a bare body. In the structured cases the entity line
  // and field syntax around it push the composed block over; the proposal case has to add a byte.
  const std::string big(kMaxBodyBytes, 'x');
  auto repo = new_space();
  commit_zmd(repo, {"seed", {}, "[[Ann]]\n[[Bo]]\n"});
  const size_t commits = repo.log(50).size();
  const std::string edits = *repo.read(kOverrideDocument);
  // A lookup as a hand-edited document could give it: names with control characters.
  EntityLookup odd_names = [](const std::string& id) -> std::optional<ZMDEntity> {
    ZMDEntity e;
    // Only the second name is bad, so the error must blame the duplicate and not the canonical
    // entity.
    e.name = id == "ann" ? "Ann" : "Bo\x1b[2J";
    return e;
  };

  struct Case {
    const char* what;
    std::function<void()> write;
    std::string error;
  };
  // The C1 literal is split before "b" because a hex escape takes every hex digit that follows,
  // and "b" is one.
  std::vector<Case> cases = {
      {"subject NUL", [&] { commit_zmd(repo, {"cut" + nul + "here", {}, "[[A]]"}); },
       "subject must not contain control characters"},
      {"subject DEL", [&] { commit_zmd(repo, {"a\x7f", {}, "[[A]]"}); },
       "subject must not contain control characters"},
      {"subject C1", [&] { commit_zmd(repo, {"a\xC2\x9B" "b", {}, "[[A]]"}); },
       "subject must not contain control characters"},
      {"header value", [&] { commit_zmd(repo, {"ok", {{"ZCP-Type", "n" + nul}}, "[[A]]"}); },
       "header ZCP-Type must not contain control characters"},
      {"header name", [&] { commit_zmd(repo, {"ok", {{"ZCP-\x01", "n"}}, "[[A]]"}); },
       "header name must not contain control characters"},
      {"body NUL", [&] { commit_zmd(repo, {"ok", {}, "[[A]]\n" + nul + "\n"}); },
       "body must not contain NUL characters"},
      {"entity", [&] { commit_structured(repo, entity_draft("A" + nul), false); },
       "entity must not contain control characters"},
      {"field key",
       [&] { commit_structured(repo, entity_draft("A", nullptr, ojson{{"k\x02", "v"}}), false); },
       "field key must not contain control characters"},
      {"field value",
       [&] { commit_structured(repo, entity_draft("A", nullptr, ojson{{"k", "v" + nul}}), false); },
       "field k must not contain control characters"},
      {"field value size",
       [&] { commit_structured(repo, entity_draft("A", nullptr, ojson{{"k", big}}), false); },
       "body must be 64KB or less"},
      {"structured body size",
       [&] { commit_structured(repo, entity_draft("A", nullptr, nullptr, nullptr, big), true); },
       "body must be 64KB or less"},
      {"merge name", [&] { merge_entities(repo, "Ann", "Bo", odd_names); },
       "duplicate must not contain control characters"},
      {"proposal title",
       [&] { queue_proposal({.space_id = repo.space_id(), .type = "idea", .title = "T\x1b"}); },
       "title must not contain control characters"},
      {"proposal body",
       [&] {
         queue_proposal({.space_id = repo.space_id(), .type = "idea", .title = "T", .body = big + "x"});
       },
       "body must be 64KB or less"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.write), c.error) << c.what;
  // After all the refusals, the log, the override document, the inbox and the proposal queue must
  // be as they were before the loop.
  EXPECT_EQ(repo.log(50).size(), commits);
  EXPECT_EQ(*repo.read(kOverrideDocument), edits);
  EXPECT_FALSE(repo.read("_reasoning/inbox.md").has_value());
  EXPECT_EQ(list_proposals(repo.space_id())["count"], 0);

  // A tab is text, and the headers after the body survive.
  commit_zmd(repo, {"tab\there", {{"ZCP-Type", "note"}}, "[[A]]\n"});
  auto last = repo.log(1)[0];
  EXPECT_EQ(last.subject, "tab\there");
  EXPECT_EQ(last.header("ZCP-Type"), "note");
}

// In "../../etc" each ".." becomes "_" and each "/" becomes "__", giving six underscores before
// "etc", so the path cannot climb out of the pending directory. A single dot is percent-encoded
// instead: "a.b" becomes "a%2Eb".
TEST(ProposalQueue, QueueFileNames) {
  EXPECT_EQ(queue_file_for("team/one").filename(), "team__one.json");
  EXPECT_EQ(queue_file_for("../../etc").filename(), "______etc.json");
  EXPECT_EQ(queue_file_for("../../etc").parent_path(), paths().pending_dir);
  EXPECT_EQ(queue_file_for("a.b").filename(), "a%2Eb.json");
}

}  // namespace
}  // namespace zephol
