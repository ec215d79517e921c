import { describe, expect, it } from "vitest";
import { cleanName, profileSubject, selfRecord, setupRecords } from "./setupRecords";

const empty = { name: "", role: "", projects: "", people: "" };

describe("setup records", () => {
  it("etches the user, each project line and each person, in that order", () => {
    const records = setupRecords({
      name: "Jordan Lee",
      role: "Founder at Zephyr",
      projects: "Atlas\n   \nBeacon",
      people: "Ann, Bob\nCara",
    });
    expect(records.map((r) => [r.subject, r.headers["ZCP-Type"]])).toEqual([
      ["Profile · Jordan Lee", "person"],
      ["Profile · Atlas", "project"],
      ["Profile · Beacon", "project"],
      ["Profile · Ann", "person"],
      ["Profile · Bob", "person"],
      ["Profile · Cara", "person"],
    ]);
    expect(records[0].body).toBe(
      "[[@Jordan Lee]]\n>>type: person\n>>self: true\n>>role: Founder at Zephyr\n" +
        "→(works_on) [[Atlas]]\n→(works_on) [[Beacon]]\n" +
        "→(works_with) [[@Ann]]\n→(works_with) [[@Bob]]\n→(works_with) [[@Cara]]\n",
    );
    expect(records[1].body).toBe("[[Atlas]]\n>>type: project\n>>status: active\n");
    expect(records[5].body).toBe("[[@Cara]]\n>>type: person\n");
  });

  it.each([
    ["only a role", { ...empty, role: "Designer" }, 0],
    ["a project line of blanks", { ...empty, projects: "   \n\t" }, 0],
    ["people split at commas and line feeds", { ...empty, people: "Ann, Bob\nCara" }, 3],
    ["empty pieces between commas", { ...empty, people: ",, Ann ,\n," }, 1],
  ])("%s gives %i records", (_name, answers, n) => {
    expect(setupRecords(answers)).toHaveLength(n);
  });

  it("etches a name typed twice once, and never the user as one of the people", () => {
    const records = setupRecords({
      name: "Jordan",
      role: "",
      projects: "Atlas\natlas\n Atlas ",
      people: "Ann, ann, jordan\nAnn",
    });
    expect(records.map((r) => r.subject)).toEqual([
      "Profile · Jordan",
      "Profile · Atlas",
      "Profile · Ann",
    ]);
    expect(records[0].body).toContain("→(works_on) [[Atlas]]\n→(works_with) [[@Ann]]\n");
  });

  it("turns brackets and line breaks into blanks before trimming", () => {
    expect(cleanName("[[Ann]]")).toBe("Ann");
    expect(cleanName(" a]b[c\r\n")).toBe("a b c");
    expect(selfRecord("[[Ann]]")?.body).toBe("[[@Ann]]\n>>type: person\n>>self: true\n");
  });

  it("cuts the subject to 72 characters without an ellipsis", () => {
    const long = "가".repeat(100);
    const subject = profileSubject(long);
    expect(Array.from(subject)).toHaveLength(72);
    expect(subject.endsWith("가")).toBe(true);
    expect(profileSubject("Ann")).toBe("Profile · Ann");
  });
});
