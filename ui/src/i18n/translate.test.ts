import { describe, expect, it } from "vitest";
import { translate } from "./translate";

const dict = {
  "onb.etch": { en: "Etch {n}", ko: "{n}개 새기기" },
  "only.en": { en: "English only" },
  twice: { en: "{x} and {x}" },
  money: { en: "cost {v}" },
};

describe("t", () => {
  it.each([
    ["en", "onb.etch", { n: 3 }, "Etch 3"],
    ["ko", "onb.etch", { n: 3 }, "3개 새기기"],
    ["ko", "only.en", undefined, "English only"],
    ["ko", "no.such.key", undefined, "no.such.key"],
    ["en", "twice", { x: "a" }, "a and {x}"],
    ["en", "money", { v: "$&1" }, "cost $&1"],
    ["en", "toString", undefined, "toString"],
  ] as const)("%s %s %o → %s", (locale, key, vars, expected) => {
    expect(translate(dict, locale, key, vars)).toBe(expected);
  });
});
