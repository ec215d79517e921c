import { describe, expect, it } from "vitest";
import { createThemeService } from "./theme";

function setup(stored: string | null, systemLight = false) {
  const root = document.createElement("html");
  const box = { value: stored };
  const changeListeners: Array<() => void> = [];
  const query = {
    matches: systemLight,
    addEventListener: (_: string, cb: () => void) => changeListeners.push(cb),
  } as unknown as MediaQueryList;
  const service = createThemeService({
    root,
    read: () => box.value,
    write: (v) => (box.value = v),
    remove: () => (box.value = null),
    systemQuery: () => query,
  });
  return { root, box, service, query, changeListeners };
}

describe("theme service", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    [null, "dark"],
  ])("stored %s starts as %s chosen by the user", (stored, theme) => {
    const { service } = setup(stored);
    expect(service.get()).toEqual({ theme, source: "user" });
  });

  it("toggle stores the flipped theme and marks the document", () => {
    const { service, root, box } = setup("dark");
    service.toggle();
    expect(service.get()).toEqual({ theme: "light", source: "user" });
    expect(box.value).toBe("light");
    expect(root.getAttribute("data-theme")).toBe("light");
    expect(root.classList.contains("theme-transition")).toBe(true);
  });

  it("clearOverride removes the key and follows the system as it changes", () => {
    const { service, root, box, query, changeListeners } = setup("dark", true);
    service.clearOverride();
    expect(box.value).toBeNull();
    expect(root.hasAttribute("data-theme")).toBe(false);
    expect(service.get()).toEqual({ theme: "light", source: "system" });
    (query as { matches: boolean }).matches = false;
    changeListeners.forEach((cb) => cb());
    expect(service.get()).toEqual({ theme: "dark", source: "system" });
    expect(root.hasAttribute("data-theme")).toBe(false);
  });
});
