// The hosted-workspace client: sign-in, workspaces and sharing a space. The requests
// are made by the shell (which holds the token), so this module only decides what to
// ask, what to keep and what to tell the user. It never throws into the screens.
import { errorText } from "../../edit/errorText";
import type { EngineClient } from "../../engine/client";
import type { CloudWorkspace } from "../../engine/types";
import { clearAuth, readAuth, writeAuth, writeShare, type CloudAuth } from "./records";

export type CloudTransport = Pick<
  EngineClient,
  | "cloudSignIn"
  | "cloudSignOut"
  | "cloudRegisterDevice"
  | "cloudWorkspaces"
  | "cloudSwitchWorkspace"
  | "cloudUploadPack"
  | "exportPack"
  | "identityWhoami"
>;

export type SignInResult = { ok: true; auth: CloudAuth } | { ok: false; reason: string };

/** Signs in (or creates the account); a failure is a reason, never an exception. */
export async function signIn(
  transport: CloudTransport,
  email: string,
  password: string,
  create = false,
): Promise<SignInResult> {
  let answer;
  try {
    answer = await transport.cloudSignIn(email.trim(), password, create);
  } catch {
    return { ok: false, reason: "network" };
  }
  if (!answer || answer.ok !== true) {
    const reason = answer?.reason;
    return { ok: false, reason: typeof reason === "string" && reason !== "" ? reason : "failed" };
  }
  const auth: CloudAuth = {
    email: answer.email ?? email.trim(),
    org: answer.org ?? "",
    workspace_id: answer.workspace_id ?? "",
  };
  writeAuth(auth);
  void registerDevice(transport);
  return { ok: true, auth };
}

// Runs in the background after a sign-in; its outcome is ignored.
async function registerDevice(transport: CloudTransport): Promise<void> {
  try {
    const me = await transport.identityWhoami();
    if (me?.fingerprint)
      await transport.cloudRegisterDevice(me.fingerprint, me.user_name || "desktop");
  } catch {
    // a device that is not registered still shares
  }
}

/** Forgets the sign-in here; the service is not told. */
export async function signOut(transport: Pick<CloudTransport, "cloudSignOut">): Promise<void> {
  clearAuth();
  try {
    await transport.cloudSignOut();
  } catch {
    // the record is gone already; the shell drops its token on its own next time
  }
}

export async function listWorkspaces(transport: CloudTransport): Promise<CloudWorkspace[]> {
  if (!readAuth()) return [];
  try {
    const answer = await transport.cloudWorkspaces();
    return answer?.ok === true && Array.isArray(answer.workspaces) ? answer.workspaces : [];
  } catch {
    return [];
  }
}

export async function switchWorkspace(
  transport: CloudTransport,
  workspaceId: string,
): Promise<boolean> {
  const auth = readAuth();
  if (!auth) return false;
  try {
    const answer = await transport.cloudSwitchWorkspace(workspaceId);
    if (answer?.ok !== true) return false;
    writeAuth({ ...auth, workspace_id: workspaceId, org: answer.org || auth.org });
    return true;
  } catch {
    return false;
  }
}

export type ShareResult =
  { ok: true; packId: string; name: string } | { ok: false; message: string };

/** The name a space is shared under: the last "/" segment of its id. */
export function shareName(spaceId: string): string {
  const parts = spaceId.split("/");
  return parts[parts.length - 1] || spaceId;
}

export async function shareSpace(
  transport: CloudTransport,
  spaceId: string,
  now: () => Date = () => new Date(),
): Promise<ShareResult> {
  const auth = readAuth();
  if (!auth) return { ok: false, message: "sign in with your ZEPHOL ID first" };
  try {
    const pack = await transport.exportPack(spaceId);
    const name = shareName(spaceId);
    const answer = await transport.cloudUploadPack(pack.path, name);
    if (answer?.ok !== true) {
      if (answer?.reason === "no_auth") {
        await signOut(transport);
        return { ok: false, message: "session expired — sign in again" };
      }
      return { ok: false, message: answer?.message || answer?.reason || "upload failed" };
    }
    const packId = answer.pack_id ?? "";
    writeShare(spaceId, {
      pack_id: packId,
      name: answer.name || name,
      shared_at: now().toISOString(),
      by: auth.email,
    });
    return { ok: true, packId, name };
  } catch (e) {
    return { ok: false, message: errorText(e) };
  }
}
