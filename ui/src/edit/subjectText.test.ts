import { describe, expect, it } from "vitest";
import { subjectText } from "./subjectText";

describe("subjectText", () => {
  const type = (k: string) => ({ question: "질문", person: "사람" })[k] ?? k;
  it.each([
    ["Think · question · Mina Kim", "생각 · 질문 · Mina Kim"],
    ["Update Sam · job_title", "수정 · Sam · job_title"],
    ["Link Mina → Sam", "연결 · Mina → Sam"],
    ["Rename Old → New", "이름 바꿈 · Old → New"],
    ["Set Sam type=person", "유형 · Sam = 사람"],
    ["Delete Old note", "삭제 · Old note"],
    ["Schema · edge · works_with", "스키마 · 관계 · works_with"],
    ["Profile · Ann", "프로필 · Ann"],
    ["capture(decision): Use SQLite", "capture(decision): Use SQLite"],
  ])("%s → %s", (subject, shown) => expect(subjectText(subject, "ko", type)).toBe(shown));

  it("leaves English subjects as written", () => {
    expect(subjectText("Think · question · Mina", "en", type)).toBe("Think · question · Mina");
  });
});
