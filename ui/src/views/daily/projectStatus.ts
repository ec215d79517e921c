// A project's free-text status read into one of five states, by keywords tested in order.

export type ProjectState = "proposal" | "active" | "paused" | "shipped" | "archived";

const RULES: ReadonlyArray<[ProjectState, (s: string) => boolean]> = [
  ["archived", (s) => /archiv|보관|폐기/.test(s)],
  ["paused", (s) => /paus|hold|보류|중단/.test(s)],
  ["active", (s) => /active|progress|ongoing|working|진행|진입|중/.test(s)],
  ["shipped", (s) => /ship|complete|launch|출하|종료|완료/.test(s) || s === "done"],
  ["proposal", (s) => /propos|draft|idea|pending|제안|대기|예정/.test(s)],
];

export function projectStatus(status: string | undefined | null): ProjectState | null {
  const s = (status ?? "").trim().toLowerCase();
  if (!s) return null;
  for (const [state, test] of RULES) if (test(s)) return state;
  return null;
}

/** Badge style: accent for active and shipped, amber for paused, outline for archived. */
export function statusTone(state: ProjectState | null): "accent" | "amber" | "outline" | "subtle" {
  if (state === "active" || state === "shipped") return "accent";
  if (state === "paused") return "amber";
  if (state === "archived") return "outline";
  return "subtle";
}
