import { describe, expect, it } from "vitest";
import { resolveLocale, runBoot } from "./boot";

function storageWith(values: Record<string, string>) {
  return () => ({ getItem: (k: string) => values[k] ?? null });
}

describe("boot step", () => {
  it.each([
    // stored, system language, expected
    [null, "ko-KR", "ko"],
    [null, "KO", "ko"],
    [null, "en-US", "en"],
    [null, undefined, "en"],
    ["fr", "ko-KR", "ko"],
    ["fr", "de-DE", "en"],
    ["en", "ko-KR", "en"],
    ["ko", "en-US", "ko"],
  ])("stored locale %s on a %s system starts in %s", (stored, system, expected) => {
    expect(resolveLocale(stored, system)).toBe(expected);
  });

  it.each([
    [{ "zephol.theme": "light" }, "light"],
    [{ "zephol.theme": "dark" }, "dark"],
    [{ "zephol.theme": "purple" }, "dark"],
    [{}, "dark"],
  ])("sets data-theme from %o to %s", (values, theme) => {
    const root = document.createElement("html");
    runBoot(root, storageWith(values), "en-US");
    expect(root.getAttribute("data-theme")).toBe(theme);
  });

  it("sets lang and data-locale together", () => {
    const root = document.createElement("html");
    runBoot(root, storageWith({ "zephol.locale": "ko" }), "en-US");
    expect(root.getAttribute("lang")).toBe("ko");
    expect(root.getAttribute("data-locale")).toBe("ko");
  });

  it("leaves the theme to the system when storage cannot be read", () => {
    const root = document.createElement("html");
    const locale = runBoot(
      root,
      () => {
        throw new Error("denied");
      },
      "ko-KR",
    );
    expect(root.hasAttribute("data-theme")).toBe(false);
    expect(locale).toBe("ko");
    expect(root.getAttribute("data-locale")).toBe("ko");
  });
});
