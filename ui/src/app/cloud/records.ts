// The hosted-workspace records kept in the page's storage: the sign-in (without its
// token, which stays in the shell's credential store) and one share record per space.
// Every change is announced with "zephol:cloud-changed".
import { EVENTS, dispatch } from "../events";
import { KEYS, readJson, removeKey, writeJson } from "../storage";

export interface CloudAuth {
  email: string;
  org: string;
  workspace_id: string;
}

export interface ShareRecord {
  pack_id: string;
  name: string;
  /** ISO 8601 in UTC with milliseconds and "Z". */
  shared_at: string;
  by: string;
}

export type ShareRecords = Record<string, ShareRecord>;

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

export function readAuth(): CloudAuth | null {
  const v = readJson<unknown>(KEYS.cloudAuth, null);
  if (!isObject(v) || typeof v.email !== "string") return null;
  return {
    email: v.email,
    org: typeof v.org === "string" ? v.org : "",
    workspace_id: typeof v.workspace_id === "string" ? v.workspace_id : "",
  };
}

export function writeAuth(auth: CloudAuth): void {
  writeJson(KEYS.cloudAuth, {
    email: auth.email,
    org: auth.org,
    workspace_id: auth.workspace_id,
  });
  dispatch(EVENTS.cloudChanged);
}

export function clearAuth(): void {
  removeKey(KEYS.cloudAuth);
  dispatch(EVENTS.cloudChanged);
}

/** A missing or unreadable value counts as no shares. */
export function readShares(): ShareRecords {
  const v = readJson<unknown>(KEYS.cloudShares, {});
  return isObject(v) ? (v as ShareRecords) : {};
}

export function writeShare(spaceId: string, record: ShareRecord): void {
  writeJson(KEYS.cloudShares, { ...readShares(), [spaceId]: record });
  dispatch(EVENTS.cloudChanged);
}
