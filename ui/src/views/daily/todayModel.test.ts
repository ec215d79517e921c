import { describe, expect, it } from "vitest";
import type { Card, LogEntry } from "../../engine/records";
import type { Endeavor, Thought } from "../../engine/types";
import { translate } from "../../i18n/translate";
import { DICT } from "../../i18n/dict";
import {
  BRIEF_CONTEXT_MAX,
  ageText,
  briefKey,
  briefingContext,
  byAgent,
  firstSentence,
  focusParts,
  headline,
  liveEndeavors,
  readableSubject,
  todayList,
  usableBrief,
  visibleLog,
} from "./todayModel";

const card = (id: string, type: string, extra: Partial<Card> = {}): Card => ({
  id,
  label: id,
  type,
  layer: "knowing",
  ...extra,
});

const project = (id: string, parts: Endeavor["parts"], status = "active"): Endeavor => ({
  id,
  label: id,
  type: "project",
  status,
  parts,
});

describe("headline", () => {
  const en = (c: { v: number; b: number; m: number; p: number }) => {
    const h = headline(c);
    return translate(DICT, "en", h.key, h.vars);
  };
  it.each([
    [{ v: 1, b: 0, m: 5, p: 1 }, "one thing in motion, two things more to move."],
    [{ v: 2, b: 1, m: 0, p: 1 }, "two things in motion, one thing more to move."],
    [{ v: 1, b: 0, m: 0, p: 0 }, "one thing in motion — keep going."],
    [{ v: 7, b: 0, m: 4, p: 2 }, "7 things in motion — keep going."],
    [{ v: 3, b: 5, m: 9, p: 0 }, "three things in motion, five things more to move."],
    [{ v: 3, b: 4, m: 0, p: 0 }, "three things in motion, four things more to move."],
    [{ v: 2, b: 6, m: 0, p: 0 }, "two things in motion, six things more to move."],
    [{ v: 1, b: 8, m: 0, p: 0 }, "one thing in motion, 8 things more to move."],
    [{ v: 0, b: 0, m: 1, p: 0 }, "One thread worth moving today."],
    [{ v: 0, b: 0, m: 10, p: 3 }, "Three threads worth moving today."],
    [{ v: 0, b: 9, m: 0, p: 0 }, "Nine threads worth moving today."],
    [{ v: 0, b: 10, m: 2, p: 0 }, "12 threads worth moving today."],
    [{ v: 0, b: 0, m: 0, p: 2 }, "All clear — a good moment to start something."],
    [{ v: 0, b: 0, m: 0, p: 0 }, "A blank page. Capture the first thought."],
  ])("%j → %s", (counts, text) => {
    expect(en(counts)).toBe(text);
  });
});

describe("focus ranking", () => {
  it("ranks in motion, then starred, then the rest; drops done, goals and archived", () => {
    const live = liveEndeavors([
      project("P", [
        { id: "a", label: "a" },
        { id: "b", label: "b", status: "In Progress" },
        { id: "c", label: "c", favorite: true },
        { id: "d", label: "d", done: true, status: "doing" },
        { id: "e", label: "e", type: "goal", status: "active" },
        { id: "f", label: "f", open: true },
        { id: "g", label: "g" },
      ]),
      project("Old", [{ id: "z", label: "z", status: "doing" }], "archived"),
    ]);
    const ranked = focusParts(live, new Set(["g"])).map((f) => [f.part.id, f.rank]);
    expect(ranked).toEqual([
      ["b", 0],
      ["f", 0],
      ["c", 1],
      ["g", 1],
      ["a", 3],
    ]);
  });

  it("keeps the first eight", () => {
    const parts = Array.from({ length: 12 }, (_, i) => ({ id: `p${i}`, label: `p${i}` }));
    expect(focusParts([project("P", parts)])).toHaveLength(8);
  });
});

describe("today list", () => {
  const focus = focusParts([
    project("Alpha", [
      { id: "run", label: "Run", status: "wip" },
      { id: "star", label: "Star", favorite: true },
      { id: "rest", label: "Rest" },
    ]),
  ]);

  it("merges parts and open items by rank, each id once, the first marked next", () => {
    const open = [
      card("q1", "question", { fields: { why: "x".repeat(80) } }),
      card("blk", "blocker", { flags: ["open"] }),
      card("star", "question"),
      card("i1", "insight", { flags: ["open"] }),
    ];
    const { rows, moreOpen } = todayList(focus, open);
    expect(rows.map((r) => [r.id, r.rank, r.next])).toEqual([
      ["run", 0, true],
      ["blk", 1, false],
      ["star", 2, false],
      ["q1", 3, false],
      ["i1", 3, false],
      ["rest", 4, false],
    ]);
    expect(rows[0].context).toBe("Alpha · in motion");
    expect(rows[0].to).toBe("/project?id=Alpha");
    expect(rows[1].context).toBe("blocker · open");
    expect(rows[1].to).toBe("/map?entity=blk");
    expect(rows[3].context).toBe("x".repeat(64));
    expect(rows[4].context).toBe("insight · open");
    expect(moreOpen).toBe(0);
  });

  it("shows eight rows and counts the open items left out", () => {
    const open = Array.from({ length: 9 }, (_, i) => card(`o${i}`, "question"));
    const { rows, moreOpen } = todayList(focus, open);
    expect(rows).toHaveLength(8);
    // run (0), star (2), six open items (3); "rest" (4) and three open items fall off
    expect(moreOpen).toBe(3);
  });
});

describe("today list with to-dos and open questions", () => {
  const hosted = (id: string, type: string, extra: Partial<Thought> = {}) => ({
    thought: {
      id,
      type,
      body: `${id} title\ndetail`,
      author: "me",
      at: "2026-03-01T00:00:00Z",
      status: "",
      due: "",
      mentions: [],
      then: [],
      ...extra,
    },
    hostId: "mina",
    hostLabel: "Mina",
  });
  const todo = (id: string, urgency: "overdue" | "today" | "doing") => ({
    ...hosted(id, "todo"),
    urgency,
    title: `${id} title`,
  });
  const focus = focusParts([project("Alpha", [{ id: "run", label: "Run", status: "wip" }])]);

  it("puts due to-dos first, then to-dos under way and parts in motion, questions with open items", () => {
    const { rows, moreOpen } = todayList(
      focus,
      [card("blk", "blocker")],
      [todo("late", "overdue"), todo("now", "today"), todo("busy", "doing")],
      [hosted("q", "question")],
    );
    expect(rows.map((r) => [r.id, r.due ?? null, r.next])).toEqual([
      ["late", "overdue", true],
      ["now", "today", false],
      ["busy", "doing", false],
      ["run", null, false],
      ["blk", null, false],
      ["q", null, false],
    ]);
    expect(rows[0]).toMatchObject({ label: "late title", context: "Mina", to: "/think?id=late" });
    expect(rows[5].label).toBe("q title");
    expect(moreOpen).toBe(0);
  });

  it("counts left-out to-dos and questions as more open threads", () => {
    const questions = Array.from({ length: 10 }, (_, i) => hosted(`q${i}`, "question"));
    const { rows, moreOpen } = todayList([], [], [todo("late", "overdue")], questions);
    expect(rows).toHaveLength(8);
    expect(moreOpen).toBe(3);
  });

  it("names contexts in the words it is given", () => {
    const words = { inMotion: "진행 중", open: "열림", type: () => "블로커" };
    const { rows } = todayList(focus, [card("blk", "blocker", { flags: ["open"] })], [], [], words);
    expect(rows.map((r) => r.context)).toEqual(["Alpha · 진행 중", "블로커 · 열림"]);
  });
});

describe("first sentence", () => {
  it.each([
    ["Ship the parser. Then rest.", "Ship the parser."],
    ["Really?! Yes.", "Really?!"],
    ["Version 1.2 is out! Go.", "Version 1.2 is out!"],
    ["No mark at all", "No mark at all"],
    ["  Ends here.", "Ends here."],
    ["오늘은 파서를 끝내세요. 그다음 쉬세요.", "오늘은 파서를 끝내세요."],
  ])("%s", (text, first) => expect(firstSentence(text)).toBe(first));
});

describe("briefing context", () => {
  const now = new Date("2026-03-10T12:00:00Z");
  it("lists focus, projects and recent activity", () => {
    const projects = [
      {
        ...project("Alpha", [
          { id: "x", label: "X", done: true },
          { id: "y", label: "Y" },
        ]),
        open: 2,
      },
      project("Beta", [], ""),
    ];
    const text = briefingContext(
      focusParts(projects),
      projects,
      [
        { sha: "1", subject: "capture(decision): Use SQLite", time: "2026-03-10T11:00:00Z" },
        { sha: "2", subject: "mark done", time: "2026-03-10T11:00:00Z" },
      ],
      now,
    );
    expect(text).toBe(
      [
        "TODAY'S FOCUS:",
        "- Y (project: Alpha · to do)",
        "",
        "PROJECTS:",
        "- Alpha · status active · 1/2 steps done · next: Y · 2 open",
        "- Beta · status unset · 0/0 steps done",
        "",
        "RECENT ACTIVITY (newest first):",
        "- Use SQLite (1h ago)",
      ].join("\n"),
    );
  });

  it("says nothing is planned and is cut at 2,400 characters", () => {
    const log = Array.from({ length: 10 }, (_, i) => ({
      sha: String(i),
      subject: `Note ${"long ".repeat(60)}${i}`,
    }));
    const text = briefingContext([], [], log, now);
    expect(text.startsWith("TODAY'S FOCUS:\n- (nothing planned)\n")).toBe(true);
    expect(text).toHaveLength(BRIEF_CONTEXT_MAX);
  });

  it("keys the cache by space and local day; short texts count as absent", () => {
    expect(briefKey("me/work", new Date(2026, 0, 5, 23, 59))).toBe(
      "zephol.brief.v2.me/work.2026-01-05",
    );
    expect(usableBrief("12345678")).toBeNull();
    expect(usableBrief("123456789")).toBe("123456789");
    expect(usableBrief(null)).toBeNull();
  });
});

describe("log", () => {
  it("keeps only subjects a person would read", () => {
    const subjects = [
      "",
      "_internal",
      "mark done x",
      "Unmark y",
      "marketing plan",
      "create Alpha",
      "create Alpha page",
      "init(space): create me/work",
      "1234 --",
      "결정 추가",
      "Café",
    ];
    const kept = visibleLog(subjects.map((subject, i) => ({ sha: String(i), subject })));
    expect(kept.map((e) => e.subject)).toEqual([
      "marketing plan",
      "create Alpha page",
      "결정 추가",
      "Café",
    ]);
  });

  it.each([
    ["capture(decision): Use SQLite", "Use SQLite"],
    ["crystallize(q) : Which db", "Which db"],
    ["weekly_review", "weekly review"],
    ["keep snake_case in sentences", "keep snake_case in sentences"],
    ["Plain subject", "Plain subject"],
  ])("readable %s", (subject, shown) => expect(readableSubject(subject)).toBe(shown));

  const now = new Date("2026-03-10T12:00:00Z");
  it.each([
    ["2026-03-10T11:59:30Z", "just now"],
    ["2026-03-10T11:55:00Z", "5m ago"],
    ["2026-03-10T09:00:00Z", "3h ago"],
    ["2026-03-09T10:00:00Z", "yesterday"],
    ["2026-03-06T12:00:00Z", "4d ago"],
    ["2026-02-01T12:00:00Z", "Feb 1"],
    ["", ""],
  ])("age of %s", (iso, text) => expect(ageText(iso, now)).toBe(text));
  it.each([
    ["2026-03-10T11:59:30Z", "방금"],
    ["2026-03-10T11:55:00Z", "5분 전"],
    ["2026-03-09T10:00:00Z", "어제"],
    ["2026-03-06T12:00:00Z", "4일 전"],
  ])("Korean age of %s", (iso, text) => expect(ageText(iso, now, "ko-KR")).toBe(text));

  it("marks AI commits by either header", () => {
    const e = (headers: Record<string, string>): LogEntry => ({ sha: "1", subject: "x", headers });
    expect(byAgent(e({ "ZCP-Agent": "ai" }))).toBe(true);
    expect(byAgent(e({ "ACP-Agent": "ai" }))).toBe(true);
    expect(byAgent(e({ "ZCP-Agent": "human" }))).toBe(false);
  });
});
