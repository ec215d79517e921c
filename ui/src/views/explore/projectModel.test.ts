import { describe, expect, it } from "vitest";
import type { Endeavor, GraphData } from "../../engine/types";
import { DICT, translate } from "../../i18n/translate";
import {
  cardText,
  projectLinks,
  projectList,
  unfiledText,
  updatesNewestFirst,
} from "./projectModel";

const en = (k: string, v?: Record<string, string | number>) => translate(DICT, "en", k, v);
const ko = (k: string, v?: Record<string, string | number>) => translate(DICT, "ko", k, v);

const project = (over: Partial<Endeavor> = {}): Endeavor => ({
  id: "p",
  label: "P",
  type: "project",
  ...over,
});

describe("cardText", () => {
  const parts = Array.from({ length: 10 }, (_, i) => ({
    id: `s${i}`,
    label: `Step ${i}`,
    done: i < 4,
  }));

  it("a project with 10 steps shows progress, three parts and the rest as more", () => {
    const c = cardText(
      project({ parts, parts_done: 4, parts_total: 10, decisions: 1, open: 2 }),
      en,
    );
    expect(c.progress).toBe("4/10");
    expect(c.fraction).toBeCloseTo(0.4);
    expect(c.parts.map((p) => `${p.mark} ${p.label}`)).toEqual([
      "✓ Step 0",
      "✓ Step 1",
      "✓ Step 2",
    ]);
    expect(c.more).toBe("+7 more");
    expect(c.decisions).toBe("1 decision · 2 open");
  });

  it.each([
    [0, 0, "no thinking yet", "아직 생각이 없어요"],
    [1, 0, "1 decision", "결정 1개"],
    [2, 0, "2 decisions", "결정 2개"],
    [0, 3, "0 decisions · 3 open", "결정 0개 · 열림 3개"],
  ])("%s decisions, %s open → %j / %j", (decisions, open, english, korean) => {
    expect(cardText(project({ decisions, open }), en).decisions).toBe(english);
    expect(cardText(project({ decisions, open }), ko).decisions).toBe(korean);
  });

  it("counts the thoughts kept on the project or mentioning it", () => {
    const tally = { thoughts: 5, open: 2, decisions: 1 };
    expect(cardText(project({ decisions: 1, open: 1 }), en, tally).decisions).toBe(
      "5 thoughts · 2 decisions · 3 open",
    );
    expect(cardText(project(), ko, { thoughts: 1, open: 0, decisions: 0 }).decisions).toBe(
      "생각 1개",
    );
    expect(cardText(project(), en, { thoughts: 0, open: 0, decisions: 0 }).decisions).toBe(
      "no thinking yet",
    );
  });

  it("a project without steps has no progress bar", () => {
    const c = cardText(project(), en);
    expect(c.progress).toBeNull();
    expect(c.more).toBeNull();
  });

  it.each([
    [1, "1 unfiled move"],
    [2, "2 unfiled moves"],
  ])("%s unfiled → %j", (n, text) => {
    expect(unfiledText(n, en)).toBe(text);
  });
});

describe("projectList", () => {
  it("lists archived projects only when the toggle is on, and counts them", () => {
    const list = [project({ id: "a", status: "active" }), project({ id: "b", status: "archived" })];
    expect(projectList(list, false)).toEqual({ shown: [list[0]], archived: 1 });
    expect(projectList(list, true).shown.map((e) => e.id)).toEqual(["a", "b"]);
    expect(en("explore.proj.showArchived", { n: 1 })).toBe("Show archived (1)");
  });
});

describe("updatesNewestFirst", () => {
  it("puts the newest first and undated updates last, keeping equal ones in order", () => {
    const nodes = [
      { id: "a", created_at: "2025-01-01T00:00:00Z" },
      { id: "b", created_at: "" },
      { id: "c", created_at: "2025-03-01T00:00:00Z" },
      { id: "d" },
      { id: "e", created_at: "2025-01-01T00:00:00Z" },
    ];
    expect(updatesNewestFirst(nodes).map((n) => n.id)).toEqual(["c", "a", "e", "b", "d"]);
  });
});

describe("a project's people and links", () => {
  const graph: GraphData = {
    nodes: [
      { id: "atlas", label: "Atlas", type: "project" },
      { id: "mina", label: "Mina", type: "person", sigil: "@" },
      { id: "sam", label: "Sam", type: "person", sigil: "@" },
      { id: "kit", label: "Kit", type: "tool" },
      { id: "launch", label: "Launch", type: "goal" },
      { id: "_inbox", label: "_inbox", type: "entity" },
    ],
    edges: [
      { source: "mina", target: "atlas", label: "works_on" },
      { source: "mina", target: "atlas", label: "works_on" },
      { source: "atlas", target: "mina", label: "owned_by" },
      { source: "sam", target: "atlas", label: "" },
      { source: "atlas", target: "kit", label: "uses" },
      { source: "launch", target: "atlas", label: "goal-of" },
      { source: "_inbox", target: "atlas", label: "mentions" },
      { source: "atlas", target: "atlas", label: "loops" },
      { source: "atlas", target: "nobody", label: "ghost" },
      { source: "mina", target: "kit", label: "uses" },
    ],
    entity_fields: { sam: { label: "Sam Park" } },
  };
  const summary = (list: ReturnType<typeof projectLinks>["people"]) =>
    list.map(
      (l) => `${l.label}: ${l.relations.map((r) => (r.incoming ? "←" : "→") + r.label).join(" ")}`,
    );

  it("lists each person and entity once with all its links, both ways, by current name", () => {
    const { people, links } = projectLinks(graph, "atlas", new Set(["launch"]));
    expect(summary(people)).toEqual(["Mina: ←works_on →owned_by", "Sam Park: ←related"]);
    expect(summary(links)).toEqual(["Kit: →uses"]);
  });

  it("shows the project's parts as links when they are not skipped, and nothing for a stranger", () => {
    expect(summary(projectLinks(graph, "atlas").links)).toEqual(["Kit: →uses", "Launch: ←goal-of"]);
    expect(projectLinks(graph, "nobody_here")).toEqual({ people: [], links: [] });
    expect(projectLinks(null, "atlas")).toEqual({ people: [], links: [] });
  });
});
