import { describe, expect, it } from "vitest";
import { checkInvite } from "./inviteCheck";

const spaces = ["me/team", "me/team-2", "me/other"].map((space_id) => ({
  space_id,
  name: space_id,
  is_active: false,
}));
const invite = { space_id: "me/team", git_url: "https://host.example/team.git" };

describe("joining an invite", () => {
  it.each([
    ["a space not here yet is cloned", { ...invite, space_id: "ana/notes" }, null, { kind: "new" }],
    [
      "the same remote is already joined",
      invite,
      "https://host.example/team.git",
      { kind: "joined" },
    ],
    ["the same remote without .git", invite, "https://host.example/team/", { kind: "joined" }],
    [
      "the same remote with this user's token in it",
      invite,
      "https://me:t0k@n@host.example/team.git",
      { kind: "joined" },
    ],
    [
      "another remote is a clash, offering a free id",
      invite,
      "https://elsewhere.example/team.git",
      {
        kind: "clash",
        localRemote: "https://elsewhere.example/team.git",
        suggestedId: "me/team-3",
      },
    ],
    [
      "a local space without a remote is a clash",
      invite,
      null,
      { kind: "clash", localRemote: null, suggestedId: "me/team-3" },
    ],
  ])("%s", (_name, inv, local, expected) => {
    expect(checkInvite(inv, spaces, local)).toEqual(expected);
  });
});
