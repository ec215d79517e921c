import { describe, expect, it } from "vitest";
import { ageShort, monthGrid, parseDateKey, quickDates, shortDate, toDateKey } from "./dates";

describe("date picker", () => {
  it("quick dates are today, tomorrow and a week on, across a month end", () => {
    expect(quickDates(new Date(2025, 0, 31, 23, 30))).toEqual([
      { label: "Today", value: "2025-01-31" },
      { label: "Tomorrow", value: "2025-02-01" },
      { label: "Next week", value: "2025-02-07" },
    ]);
  });

  it("the month grid pads whole weeks", () => {
    const feb = monthGrid(2026, 1); // 1 February 2026 is a Sunday
    expect(feb).toHaveLength(4);
    expect([feb[0][0].value, feb[3][6].value]).toEqual(["2026-02-01", "2026-02-28"]);
    const mar = monthGrid(2025, 2, 1); // Monday weeks; 1 March 2025 is a Saturday
    expect(mar[0].map((c) => c.day)).toEqual([24, 25, 26, 27, 28, 1, 2]);
    expect(mar[0][4].inMonth).toBe(false);
    expect(mar).toHaveLength(6);
  });

  it.each([
    ["2025-03-02", "Mar 2"],
    ["2025-02-30", "2025-02-30"],
    ["soon", "soon"],
  ])("shows %s as %s", (key, shown) => {
    expect(shortDate(key)).toBe(shown);
  });

  it("round-trips local dates", () => {
    expect(toDateKey(parseDateKey("2024-02-29")!)).toBe("2024-02-29");
  });
});

describe("ages", () => {
  const now = new Date("2025-03-10T12:00:00Z");
  it.each([
    ["2025-03-10T11:59:30Z", "now"],
    ["2025-03-10T11:15:00Z", "45m"],
    ["2025-03-10T10:00:00Z", "2h"],
    ["2025-03-07T12:00:00Z", "3d"],
    ["2025-02-10T12:00:00Z", "4w"],
    ["2024-12-10T12:00:00Z", "3mo"],
    ["2023-03-10T12:00:00Z", "2y"],
    ["", ""],
  ])("%s → %s", (iso, want) => {
    expect(ageShort(iso, now, "en")).toBe(want);
  });

  it.each([
    ["2025-03-10T11:59:30Z", "방금"],
    ["2025-03-10T11:15:00Z", "45분"],
    ["2025-03-10T10:00:00Z", "2시간"],
    ["2025-02-10T12:00:00Z", "4주"],
    ["2024-12-10T12:00:00Z", "3개월"],
  ])("in Korean %s → %s", (iso, want) => {
    expect(ageShort(iso, now, "ko")).toBe(want);
  });
});
