// What "Sync now" reports. A merge conflict, a refused push or a failed fetch is a
// failure with the files or git's words, never "Synced".
import type { SyncResult } from "../../engine/types";
import { redactRemote } from "./remoteUrl";

export type SyncOutcome =
  | { ok: true; pull: string; push: string; commits: number; files: number }
  | { ok: false; kind: "conflict" | "rejected" | "failed"; paths: string[]; detail: string };

const CONFLICT_IN = /Merge conflict in (.+)$/gm;
const CONFLICT_OTHER = /^CONFLICT \([^)]*\): (\S+)/gm;

/** The files git names as conflicting, each once, in the order named. */
export function conflictPaths(message: string): string[] {
  const out: string[] = [];
  const add = (p: string) => {
    const path = p.trim();
    if (path && !out.includes(path)) out.push(path);
  };
  for (const m of message.matchAll(CONFLICT_IN)) add(m[1]);
  if (out.length === 0) for (const m of message.matchAll(CONFLICT_OTHER)) add(m[1]);
  return out;
}

/** git's words with any address in them stripped of user information. */
export function redactText(text: string): string {
  return text.replace(/[a-z][a-z0-9+.-]*:\/\/[^\s'"]+/gi, (url) => redactRemote(url));
}

export function syncOutcome(result: SyncResult | null | undefined): SyncOutcome {
  const r = result ?? {};
  const pull = r.pull ?? {};
  const push = r.push ?? {};
  const fail = (kind: "conflict" | "rejected" | "failed", detail: string, paths: string[] = []) =>
    ({ ok: false, kind, paths, detail: redactText(detail.trim()) }) as const;

  if (r.status === "conflict" || pull.status === "conflict") {
    const message = pull.message ?? "";
    const paths = pull.conflicts?.length ? pull.conflicts : conflictPaths(message);
    return fail("conflict", message, paths);
  }
  if (push.status === "rejected") return fail("rejected", push.detail || push.message || "");
  if (r.pull_error || r.push_error) return fail("failed", r.pull_error || r.push_error || "");
  if (pull.status === "fetch_failed") return fail("failed", pull.message || "fetch failed");
  if (r.status !== undefined && r.status !== "ok") {
    return fail("failed", push.message || r.status);
  }
  return {
    ok: true,
    pull: pull.status || "ok",
    push: push.status || "ok",
    commits: pull.merged_commits ?? 0,
    files: pull.changed_files?.length ?? 0,
  };
}
