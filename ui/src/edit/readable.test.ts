import { describe, expect, it } from "vitest";
import { readableKey } from "./readable";

describe("readableKey", () => {
  it.each([
    ["job_title", "job title"],
    ["works-with", "works with"],
    ["worksWith", "works with"],
    ["member_of__team", "member of team"],
    ["Already words", "Already words"],
    ["owner", "owner"],
    ["", ""],
    ["관계_있음", "관계 있음"],
  ])("%s → %s", (key, shown) => expect(readableKey(key)).toBe(shown));
});
