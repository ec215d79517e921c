// A project's free-text status read into one of five states by keywords, and the badge
// tone of each. Shared by the Projects view and Today, which both draw status badges.

export type ProjectStatus = "proposal" | "active" | "paused" | "shipped" | "archived";
export const PROJECT_STATUSES: readonly ProjectStatus[] = [
  "proposal",
  "active",
  "paused",
  "shipped",
  "archived",
];

type Test = (s: string) => boolean;
const has =
  (...words: string[]): Test =>
  (s) =>
    words.some((w) => s.includes(w));

// Tested in this order: the first that matches wins ("진행 중단" is paused, not active).
const RULES: ReadonlyArray<[ProjectStatus, Test]> = [
  ["archived", has("archiv", "보관", "폐기")],
  ["paused", has("paus", "hold", "보류", "중단")],
  ["active", has("active", "progress", "ongoing", "working", "진행", "진입", "중")],
  ["shipped", (s) => s === "done" || has("ship", "complete", "launch", "출하", "종료", "완료")(s)],
  ["proposal", has("propos", "draft", "idea", "pending", "제안", "대기", "예정")],
];

export function projectStatus(text: string | undefined | null): ProjectStatus | null {
  const s = (text ?? "").trim().toLowerCase();
  if (!s) return null;
  for (const [status, test] of RULES) if (test(s)) return status;
  return null;
}

export type BadgeTone = "accent" | "amber" | "outline" | "subtle";

/** Accent for active and shipped, amber for paused, outline for archived, else subtle. */
export function badgeTone(status: ProjectStatus | null): BadgeTone {
  if (status === "active" || status === "shipped") return "accent";
  if (status === "paused") return "amber";
  if (status === "archived") return "outline";
  return "subtle";
}
