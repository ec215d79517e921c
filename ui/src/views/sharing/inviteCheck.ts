// Whether joining an invite would really bring in its space: an invite whose space id
// already exists here, connected to another remote (or to none), must not silently
// "join" the local space of the same name.
import type { SpaceEntry } from "../../engine/types";
import { redactRemote } from "./remoteUrl";

export type InviteCheck =
  | { kind: "new" }
  | { kind: "joined" }
  | { kind: "clash"; localRemote: string | null; suggestedId: string };

// The same repository, whoever's credentials are written into either address.
function sameRemote(a: string, b: string): boolean {
  const norm = (s: string) =>
    redactRemote(s)
      .replace(/\/+$/, "")
      .replace(/\.git$/, "");
  return norm(a) === norm(b);
}

/** The first free id of the form id-2, id-3, … */
export function freeSpaceId(id: string, spaces: readonly SpaceEntry[]): string {
  const taken = new Set(spaces.map((s) => s.space_id));
  for (let n = 2; ; n++) if (!taken.has(`${id}-${n}`)) return `${id}-${n}`;
}

export function checkInvite(
  invite: { space_id: string; git_url: string },
  spaces: readonly SpaceEntry[],
  localRemote: string | null,
): InviteCheck {
  if (!spaces.some((s) => s.space_id === invite.space_id)) return { kind: "new" };
  if (localRemote && sameRemote(localRemote, invite.git_url)) return { kind: "joined" };
  return { kind: "clash", localRemote, suggestedId: freeSpaceId(invite.space_id, spaces) };
}
