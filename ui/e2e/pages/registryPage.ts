// Page model of the Registry ("/registry"): groups, entity rows and the search field.
import type { Page } from "playwright-core";

export class RegistryPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-registry");
  readonly search = () => this.page.getByTestId("registry-search");

  async open(origin: string, query = ""): Promise<void> {
    await this.page.goto(`${origin}/registry${query}`);
    await this.page.getByTestId("registry-list").waitFor({ timeout: 60_000 });
  }

  async sortBy(sort: "type" | "name" | "recent"): Promise<void> {
    await this.page.getByTestId("registry-sort").selectOption(sort);
  }

  /** Keeps one type ("" for every type). */
  async onlyType(type: string): Promise<void> {
    await this.page.getByTestId("registry-type").selectOption(type);
  }

  /** Each group's title with the ids of its rows, in screen order. */
  async groups(): Promise<Array<{ title: string; ids: string[] }>> {
    return this.page.$$eval("[data-testid=registry-list] button", (els) => {
      const out: Array<{ title: string; ids: string[] }> = [];
      const sorted = [...els].sort(
        (a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top,
      );
      for (const el of sorted) {
        if (el.getAttribute("data-testid") === "registry-group")
          out.push({ title: el.querySelector(".zp-registry-title")?.textContent ?? "", ids: [] });
        else if (el.getAttribute("data-testid") === "registry-item")
          out[out.length - 1]?.ids.push(el.getAttribute("data-id") ?? "");
      }
      return out;
    });
  }
}
