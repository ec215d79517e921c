import { describe, expect, it } from "vitest";
import type { Thought } from "../engine/types";
import type { EntityRef } from "./entityRef";
import {
  continuationRecord,
  cutSubject,
  edgeSchemaUpsert,
  editThoughtRecord,
  entityDelete,
  entityMerge,
  entityRestore,
  entityRename,
  entitySetType,
  fieldDelete,
  fieldSet,
  fieldSetWithTier,
  fieldsRestore,
  fieldVisibility,
  importanceSet,
  relationAdd,
  schemaUpsert,
  statusChangeRecord,
  thinkAdd,
  type Rendered,
} from "./operations";

const ent = (label: string, extra: Partial<EntityRef> = {}): EntityRef => ({
  id: label.toLowerCase().replace(/ /g, "_"),
  label,
  type: "entity",
  sigil: "",
  references: 1,
  ...extra,
});

const alpha = ent("Alpha", { type: "decision", sigil: "*" });
const beta = ent("Beta");
// Renamed earlier with ">>label: Gamma": shown as Gamma, still written as [[*Alpha]].
const renamed = { ...alpha, displayLabel: "Gamma" };
const launch = ent("Launch", { type: "project", sigil: "◈" });
const AT = "2025-03-02T09:15:00Z";

function ok(r: Rendered): { subject: string; body: string } {
  if (!r.ok) throw new Error(`refused: ${r.message}`);
  expect(r.record.headers).toEqual({ "ZCP-Type": "progress_update" });
  return { subject: r.record.subject, body: r.record.body };
}

describe("edit operations render exact commit records", () => {
  it.each<[string, () => Rendered, string, string]>([
    [
      "rename of a decision keeps its sigil",
      () => entityRename(alpha, "Beta"),
      "Rename *Alpha → Beta",
      "[[*Alpha]]\n>>label: Beta\n",
    ],
    [
      "edits after a rename show the display label and write the canonical name",
      () => fieldSet(renamed, "owner", "Ana"),
      "Update *Gamma · owner",
      "[[*Alpha]]\n>>owner: Ana\n",
    ],
    [
      "a second rename still names the same entity",
      () => entityRename(renamed, "Delta"),
      "Rename *Gamma → Delta",
      "[[*Alpha]]\n>>label: Delta\n",
    ],
    [
      "field names get underscores for blanks",
      () => fieldSet(beta, "  next \t step ", " ship v2 "),
      "Update Beta · next_step",
      "[[Beta]]\n>>next_step: ship v2\n",
    ],
    [
      "type marks that are not reference sigils are not written",
      () => fieldSet(launch, "status", "active"),
      "Update Launch · status",
      "[[Launch]]\n>>status: active\n",
    ],
    [
      "visibility",
      () => fieldVisibility(alpha, "why", "masked"),
      "Visibility *Alpha · why = masked",
      "[[*Alpha]]\n>>_visibility_why: masked\n",
    ],
    [
      "field delete",
      () => fieldDelete(alpha, "why"),
      "Remove *Alpha · why",
      "[[*Alpha]]\n>>_deleted_why: true\n",
    ],
    [
      "a masked property is one commit holding value and tier",
      () => fieldSetWithTier(beta, "salary band", "L5", "masked"),
      "Update Beta · salary_band",
      "[[Beta]]\n>>salary_band: L5\n>>_visibility_salary_band: masked\n",
    ],
    [
      "an open property is a plain field set",
      () => fieldSetWithTier(beta, "team", "core", "open"),
      "Update Beta · team",
      "[[Beta]]\n>>team: core\n",
    ],
    [
      "link",
      () => relationAdd(alpha, " depends_on ", beta),
      "Link *Alpha → Beta",
      "[[*Alpha]] →(depends_on) [[Beta]]\n",
    ],
    [
      "mark principal",
      () => importanceSet(alpha, "principal", true),
      "Mark *Alpha principal",
      "[[*Alpha]]\n>>principal: true\n",
    ],
    [
      "unmark principal",
      () => importanceSet(alpha, "principal", false),
      "Unmark *Alpha principal",
      "[[*Alpha]]\n>>principal: false\n",
    ],
    [
      "set type",
      () => entitySetType(beta, "milestone"),
      "Set Beta type=milestone",
      "[[Beta]]\n>>type: milestone\n",
    ],
    ["delete", () => entityDelete(renamed), "Delete *Gamma", "[[*Alpha]]\n>>deleted: true\n"],
    [
      "restore after a delete",
      () => entityRestore(renamed),
      "Restore *Gamma",
      "[[*Alpha]]\n>>deleted: false\n",
    ],
    [
      "merge writes canonical names as aliases",
      () => entityMerge(beta, [renamed, ent("Beta Two")]),
      "Merge *Gamma, Beta Two → Beta",
      "[[Beta]]\n>>alias: Alpha, Beta Two\n",
    ],
    [
      "type schema with layer and description",
      () =>
        schemaUpsert({
          key: "recipe",
          label: "Recipe",
          sigil: "♨",
          color: "#aa3300",
          layer: "subject",
          description: "Something to cook",
        }),
      "Schema · recipe",
      "[[_type_recipe]]\n>>label: Recipe\n>>sigil: ♨\n>>color: #aa3300\n>>layer: subject\n>>description: Something to cook\n",
    ],
    [
      "type schema leaves out an unknown layer and an empty description",
      () => schemaUpsert({ key: "k", label: "K", sigil: "k", color: "#000000", layer: "x" }),
      "Schema · k",
      "[[_type_k]]\n>>label: K\n>>sigil: k\n>>color: #000000\n",
    ],
    [
      "edge schema",
      () =>
        edgeSchemaUpsert({
          key: "mentors",
          label: "mentors",
          from: ["person"],
          to: ["person", "org"],
          category: "structural",
          description: "Guides someone",
        }),
      "Schema · edge · mentors",
      "[[_edge_mentors]]\n>>label: mentors\n>>from: person\n>>to: person, org\n>>category: structural\n>>description: Guides someone\n",
    ],
    [
      "edge schema without type lists writes no empty field lines",
      () => edgeSchemaUpsert({ key: "cites", label: "cites", from: [], to: [], category: "cite" }),
      "Schema · edge · cites",
      "[[_edge_cites]]\n>>label: cites\n>>category: cite\n",
    ],
  ])("%s", (_name, run, subject, body) => {
    expect(ok(run())).toEqual({ subject, body });
  });
});

describe("think_add", () => {
  it.each<[string, EntityRef, Parameters<typeof thinkAdd>[1], string]>([
    [
      "all attributes in order",
      alpha,
      {
        type: "todo",
        text: " Ship it \n",
        at: AT,
        author: "Ana  Lee",
        status: "doing",
        due: "2025-03-09",
        id: "alpha.t1",
      },
      `@@todo on="Alpha" by=Ana_Lee at=${AT} status=doing due=2025-03-09 id=alpha.t1\nShip it\n@@\n`,
    ],
    [
      "optional attributes left out",
      beta,
      { type: "note", text: "hello", at: AT, author: " ", status: "", due: "" },
      `@@note on="Beta" at=${AT}\nhello\n@@\n`,
    ],
    [
      "quotes and backslashes in the host label are escaped, not dropped",
      ent('Say "hi" \\o/'),
      { type: "note", text: "x", at: AT },
      `@@note on="Say \\"hi\\" \\\\o/" at=${AT}\nx\n@@\n`,
    ],
    [
      "the host is named by its canonical name, never its display label",
      renamed,
      { type: "insight", text: "x", at: AT },
      `@@insight on="Alpha" at=${AT}\nx\n@@\n`,
    ],
  ])("%s", (_name, host, input, body) => {
    expect(ok(thinkAdd(host, input)).body).toBe(body);
  });

  it("names the type and host in the subject", () => {
    expect(ok(thinkAdd(renamed, { type: "question", text: "why?", at: AT })).subject).toBe(
      "Think · question · *Gamma",
    );
  });

  it("writes free text so that it cannot close or hide blocks", () => {
    const text = "see\n@@note\n```\ncode\n---\n#tag";
    expect(ok(thinkAdd(beta, { type: "note", text, at: AT })).body).toBe(
      `@@note on="Beta" at=${AT}\nsee\n\u2060@@note\n\`\`\u2060\`\ncode\n\u2060---\n#tag\n@@\n`,
    );
  });

  it.each([
    ["idea", "Think type must be one of note, question, decision, todo, hypothesis, insight"],
    ["Note", "Think type must be 1–32 lowercase letters/digits/underscores"],
  ])("refuses the type %s", (type, message) => {
    expect(thinkAdd(beta, { type, text: "x", at: AT })).toEqual({ ok: false, message });
  });

  it.each([
    ["  \n ", "Think body can't be empty"],
    ["a\n @@ \nb", null],
    ["a\n@@ \t\nb", "Think body can't contain a line that is just @@"],
  ])("checks the body %j", (text, message) => {
    const r = thinkAdd(beta, { type: "note", text, at: AT });
    expect(r.ok ? null : r.message).toBe(message);
  });
});

describe("re-committing a thought", () => {
  const thought: Thought = {
    id: "alpha.t1",
    type: "todo",
    body: "Ship it\nwith @[[Beta]]\nthen> alpha.t0",
    author: "ana",
    at: AT,
    status: "doing",
    due: "2025-03-09",
    mentions: ["beta"],
    then: ["alpha.t0"],
  };
  const head = `on="Alpha" by=ana`;

  it("continuation appends a then-line and keeps id, type, time, status, due and author", () => {
    expect(ok(continuationRecord(thought, renamed, "alpha.t2")).body).toBe(
      `@@todo ${head} at=${AT} status=doing due=2025-03-09 id=alpha.t1\n` +
        "Ship it\nwith @[[Beta]]\nthen> alpha.t0\nthen> alpha.t2\n@@\n",
    );
  });

  it("a status change takes the new status and the time now", () => {
    expect(ok(statusChangeRecord(thought, alpha, "done", "2025-03-05T10:00:00Z")).body).toBe(
      `@@todo ${head} at=2025-03-05T10:00:00Z status=done due=2025-03-09 id=alpha.t1\n` +
        "Ship it\nwith @[[Beta]]\nthen> alpha.t0\n@@\n",
    );
  });

  it("an edit keeps the then-lines and writes Untitled for an empty title", () => {
    expect(ok(editThoughtRecord(thought, alpha, "  ", "new detail", "T")).body).toBe(
      `@@todo ${head} at=T status=doing due=2025-03-09 id=alpha.t1\n` +
        "Untitled\nnew detail\nthen> alpha.t0\n@@\n",
    );
  });

  it("re-committing a neutralised body does not mark it twice", () => {
    const stored = { ...thought, body: "a\n\u2060@@\nb``\u2060`" };
    expect(ok(continuationRecord(stored, alpha, "x")).body).toContain(
      "a\n\u2060@@\nb``\u2060`\nthen> x\n@@",
    );
  });
});

describe("refusals", () => {
  it.each<[string, () => Rendered, string]>([
    [
      "field name with a colon",
      () => fieldSet(beta, "a:b", "x"),
      "Field name can't contain : or line breaks",
    ],
    ["empty field name", () => fieldDelete(beta, "  "), "Field name can't be empty"],
    ["two-line value", () => fieldSet(beta, "a", "x\ny"), "Value must be a single line"],
    [
      "field name with a line break",
      () => fieldVisibility(beta, "a\nb", "open"),
      "Field name can't contain : or line breaks",
    ],
    ["rename to nothing", () => entityRename(beta, " "), "Name can't be empty"],
    [
      "rename with brackets",
      () => entityRename(beta, "a [[b"),
      "Name can't contain ZMD characters like [[ ]] >> →",
    ],
    [
      "type with a line break",
      () => entitySetType(beta, "a\nb"),
      "Field name can't contain : or line breaks",
    ],
    [
      "self link",
      () => relationAdd(beta, "uses", { ...beta }),
      "Can't connect an entity to itself",
    ],
    [
      "link label with parentheses",
      () => relationAdd(alpha, "a(b)", beta),
      "Relation name can't contain () or line breaks",
    ],
    ["empty link label", () => relationAdd(alpha, " ", beta), "Relation name can't be empty"],
    ["merge without aliases", () => entityMerge(beta, []), "No targets to merge"],
    ["merge into itself", () => entityMerge(beta, [beta]), "Can't merge an entity with itself"],
    [
      "merge of a name with a comma",
      () => entityMerge(beta, [ent("Acme, Inc")]),
      "Can't merge “Acme, Inc”: its name contains a comma",
    ],
    [
      "bad colour",
      () => schemaUpsert({ key: "k", label: "K", sigil: "k", color: "red" }),
      "Color must be in #rrggbb format",
    ],
    [
      "two-character sigil",
      () => schemaUpsert({ key: "k", label: "K", sigil: "ab", color: "#000000" }),
      "Sigil must be a single character",
    ],
    [
      "type label with a line break",
      () => schemaUpsert({ key: "k", label: "a\nb", sigil: "k", color: "#000000" }),
      "Name can't contain line breaks",
    ],
    [
      "upper-case type key",
      () => schemaUpsert({ key: "Key", label: "K", sigil: "k", color: "#000000" }),
      "Key must be 1–32 lowercase letters, digits, or underscores",
    ],
    [
      "unknown edge category",
      () => edgeSchemaUpsert({ key: "e", label: "e", from: [], to: [], category: "weird" }),
      "Unknown category: weird",
    ],
    [
      "edge label not snake_case",
      () => edgeSchemaUpsert({ key: "e", label: "Bad-Label", from: [], to: [], category: "cite" }),
      "Edge label must be snake_case (1–40 lowercase chars/digits/underscores)",
    ],
  ])("%s", (_name, run, message) => {
    expect(run()).toEqual({ ok: false, message });
  });
});

describe("subjects", () => {
  it("a 90-character name gives exactly 72 characters ending in …", () => {
    const subject = ok(entityDelete(ent("n".repeat(90)))).subject;
    expect(subject).toBe("Delete " + "n".repeat(64) + "…");
    expect(Array.from(subject)).toHaveLength(72);
  });

  it("cuts by code point, never inside a surrogate pair", () => {
    const long = "😀".repeat(80);
    expect(cutSubject(long)).toBe("😀".repeat(71) + "…");
    expect(cutSubject("😀".repeat(72))).toBe("😀".repeat(72));
  });
});

describe("undoing a field delete", () => {
  it("writes each field back with its value and tier (a secret never open) and clears its tombstone", () => {
    const out = fieldsRestore(beta, [
      { name: "role", value: "lead", tier: "open" },
      { name: "salary", value: "L5", tier: "secret" },
    ]);
    expect(out.map((r) => (r.ok ? r.record.body : r.message))).toEqual([
      "[[Beta]]\n>>role: lead\n>>_deleted_role: false\n",
      "[[Beta]]\n>>salary: L5\n>>_visibility_salary: secret\n>>_deleted_salary: false\n",
    ]);
  });
});
