// A space at real volume for the screen tour: a few hundred people, organisations, places,
// tools and projects in English and Korean, several hundred links, dozens of thoughts
// (open questions, decisions, to-dos overdue, due today and under way, notes mentioning
// two entities), one very long name and one very long value. Built from fixed lists, so
// every run seeds the same space.
import { toDateKey, addDays } from "../src/edit/dates";
import { entityIdOf, type EntityRef } from "../src/edit/entityRef";
import { thinkAdd } from "../src/edit/operations";
import { readableKey } from "../src/edit/readable";
import type { EngineClient } from "../src/engine/client";

const FIRST = ["Mina", "Sam", "Alex", "Jordan", "Priya", "Noah", "Lena", "Omar", "Yuki", "Ravi"];
const LAST = ["Park", "Lee", "Kim", "Garcia", "Chen", "Novak", "Silva", "Haddad", "Ito", "Brown"];
const KO_FAMILY = ["김", "이", "박", "최", "정", "강"];
const KO_GIVEN = ["민준", "서연", "지우", "하준", "수아", "도윤", "예린", "시우", "하은", "주원"];
const ORGS = [
  "Northwind",
  "Contoso",
  "Fabrikam",
  "Tailspin",
  "Litware",
  "한빛소프트",
  "푸른바다",
  "새벽연구소",
];
const PLACES = ["Seoul", "Busan", "Lisbon", "Toronto", "Osaka", "부산 사무실", "판교"];
const TOOLS = ["SQLite", "Figma", "Linear", "Postgres", "Notion", "Grafana"];
const PROJECTS = [
  "Atlas launch",
  "Offline sync",
  "Billing revamp",
  "Field app beta",
  "온보딩 개선",
  "검색 품질",
];

export const LONG_NAME =
  "Quarterly planning review for the regional expansion of the field operations team " +
  "covering hiring, budget, vendor selection, office leases, training schedules and the " +
  "long list of open risks that nobody has yet taken ownership of before the board meets";
export const LONG_VALUE = Array.from(
  { length: 100 },
  (_, i) => `Paragraph ${i + 1} of the meeting notes, kept as one long value.`,
).join(" ");

export interface VolumeSpace {
  /** Every string the person wrote, as seeded and as the screens show it. */
  personData: string[];
  entityCount: number;
  /** Named entities the tour opens. */
  sam: string;
  mina: string;
  project: string;
  longName: string;
  /** The thought "Why did churn spike in March?". */
  churnThought: string;
}

interface Entity {
  name: string;
  type: string;
  fields: Record<string, string>;
}

function people(): Entity[] {
  const out: Entity[] = [];
  for (const [i, f] of FIRST.entries())
    for (const [j, l] of LAST.entries()) {
      if ((i + j) % 2 === 1) continue;
      out.push({
        name: `${f} ${l}`,
        type: "person",
        fields: { job_title: ["Designer", "Engineer", "Founder", "Analyst"][(i + j) % 4] },
      });
    }
  for (const [i, fam] of KO_FAMILY.entries())
    for (const [j, given] of KO_GIVEN.entries()) {
      if ((i + j) % 2 === 1) continue;
      out.push({ name: `${fam}${given}`, type: "person", fields: { 역할: "연구원" } });
    }
  return out;
}

function entities(): Entity[] {
  const list: Entity[] = [
    { name: "Sam Park", type: "person", fields: { job_title: "Product lead" } },
    { name: "Mina Kim", type: "person", fields: { job_title: "Designer", self: "true" } },
    ...people().filter((p) => p.name !== "Sam Park" && p.name !== "Mina Kim"),
    ...ORGS.map((name) => ({ name, type: "organization", fields: { industry: "software" } })),
    ...PLACES.map((name) => ({ name, type: "place", fields: {} })),
    ...TOOLS.map((name) => ({ name, type: "tool", fields: {} })),
    ...PROJECTS.map((name) => ({ name, type: "project", fields: { status: "active" } })),
    { name: LONG_NAME, type: "event", fields: { notes: LONG_VALUE } },
  ];
  // Filler resources bring the space to a few hundred entities.
  for (let i = 1; list.length < 260; i++) {
    list.push({
      name: i % 3 === 0 ? `회의록 ${i}` : `Research note ${i}`,
      type: "resource",
      fields: { source: i % 2 ? "interview" : "survey" },
    });
  }
  return list;
}

const block = (e: Entity) =>
  [
    `[[${e.name}]]`,
    `>>type: ${e.type}`,
    ...Object.entries(e.fields).map(([k, v]) => `>>${k}: ${v}`),
  ].join("\n");

const RELATIONS = ["works_with", "member_of", "based_in", "uses", "owner"];

function links(list: readonly Entity[]): Array<[string, string, string]> {
  const persons = list.filter((e) => e.type === "person");
  const byType = (t: string) => list.filter((e) => e.type === t);
  const out: Array<[string, string, string]> = [["Mina Kim", "works_with", "Sam Park"]];
  for (const [i, p] of persons.entries()) {
    out.push([p.name, "member_of", ORGS[i % ORGS.length]]);
    out.push([p.name, "based_in", PLACES[i % PLACES.length]]);
    out.push([p.name, "works_with", persons[(i * 7 + 3) % persons.length].name]);
    if (i % 3 === 0) out.push([p.name, "uses", TOOLS[i % TOOLS.length]]);
  }
  for (const [i, proj] of byType("project").entries()) {
    out.push([proj.name, "owner", persons[(i * 5) % persons.length].name]);
    out.push([proj.name, "uses", TOOLS[i % TOOLS.length]]);
  }
  for (const [i, r] of byType("resource").entries())
    out.push([r.name, "owner", persons[i % persons.length].name]);
  return out.filter(([a, , b]) => a !== b);
}

interface SeedThought {
  host: string;
  type: string;
  text: string;
  status?: string;
  due?: string;
}

function thoughts(today: Date): SeedThought[] {
  const day = (n: number) => toDateKey(addDays(today, n));
  const out: SeedThought[] = [
    {
      host: "Mina Kim",
      type: "question",
      text: "Why did churn spike in March?\nAsk @[[Sam Park]] about the @[[Atlas launch]] cohort",
    },
    { host: "Atlas launch", type: "decision", text: "Ship the beta to ten field teams first" },
    {
      host: "Atlas launch",
      type: "todo",
      text: "Send the beta invites",
      status: "todo",
      due: day(-3),
    },
    {
      host: "Atlas launch",
      type: "todo",
      text: "Book the launch review",
      status: "todo",
      due: day(0),
    },
    { host: "Offline sync", type: "todo", text: "Profile battery drain", status: "doing" },
    {
      host: "Offline sync",
      type: "todo",
      text: "배터리 소모 측정하기",
      status: "doing",
      due: day(5),
    },
    { host: "온보딩 개선", type: "question", text: "첫 화면에서 무엇을 먼저 보여줄까?" },
    { host: "검색 품질", type: "insight", text: "짧은 질문일수록 이름 검색이 더 정확하다" },
    { host: "Sam Park", type: "note", text: "Prefers written updates on Fridays" },
    { host: "Billing revamp", type: "hypothesis", text: "Annual plans reduce churn by a third" },
  ];
  const persons = people();
  for (let i = 0; i < 40; i++) {
    const a = persons[i % persons.length].name;
    const b = PROJECTS[i % PROJECTS.length];
    const kinds = ["note", "question", "decision", "todo", "insight"] as const;
    const type = kinds[i % kinds.length];
    const ko = i % 4 === 3;
    out.push({
      host: a,
      type,
      text: ko
        ? `${b} 회의 ${i}에서 나온 생각\n@[[${b}]] 관련 후속 논의`
        : `Follow-up ${i} from the ${b} sync\nDiscussed with @[[${a}]] and @[[${b}]]`,
      ...(type === "todo" ? { status: i % 3 === 0 ? "done" : "backlog", due: day(10 + i) } : {}),
    });
  }
  return out;
}

/** Seeds `spaceId` and returns what the tour needs to know about it. */
export async function seedVolume(
  engine: EngineClient,
  spaceId: string,
  today: Date,
): Promise<VolumeSpace> {
  const list = entities();
  const commit = (subject: string, body: string) =>
    engine.commit({
      space_id: spaceId,
      subject,
      headers: { "ZCP-Type": "progress_update" },
      body: body.endsWith("\n") ? body : `${body}\n`,
    });
  for (let i = 0; i < list.length; i += 40)
    await commit(
      `Import ${i / 40 + 1}`,
      list
        .slice(i, i + 40)
        .map(block)
        .join("\n\n"),
    );
  const rels = links(list);
  for (let i = 0; i < rels.length; i += 120)
    await commit(
      `Links ${i / 120 + 1}`,
      rels
        .slice(i, i + 120)
        .map(([a, l, b]) => `[[${a}]] →(${l}) [[${b}]]`)
        .join("\n"),
    );
  const seeded = thoughts(today);
  const thoughtId = (host: string, i: number) =>
    `${entityIdOf(host)}.t${(1_700_000_000_000 + i).toString(36)}`;
  for (const [i, th] of seeded.entries()) {
    const host: EntityRef = {
      id: entityIdOf(th.host),
      label: th.host,
      type: "entity",
      sigil: "",
      references: 0,
    };
    const at = new Date(today.getTime() - (seeded.length - i) * 3_600_000).toISOString();
    const r = thinkAdd(host, {
      type: th.type,
      text: th.text,
      at,
      author: "e2e",
      status: th.status,
      due: th.due,
      id: thoughtId(th.host, i),
    });
    if (!r.ok) throw new Error(r.message);
    await commit(r.record.subject, r.record.body);
  }
  const words = new Set<string>();
  for (const e of list) {
    words.add(e.name);
    for (const [k, v] of Object.entries(e.fields)) words.add(k).add(readableKey(k)).add(v);
  }
  for (const l of RELATIONS) words.add(l).add(readableKey(l));
  for (const th of seeded)
    for (const line of th.text.split("\n")) {
      words.add(line);
      words.add(line.replace(/@\[\[([^\]]+)\]\]/g, "@$1"));
    }
  return {
    personData: [...words],
    entityCount: list.length,
    sam: entityIdOf("Sam Park"),
    mina: entityIdOf("Mina Kim"),
    project: entityIdOf("Atlas launch"),
    longName: entityIdOf(LONG_NAME),
    churnThought: thoughtId(seeded[0].host, 0),
  };
}
