// Page model of Projects ("/project"): cards, and one endeavour's view with its menus.
import type { Page } from "playwright-core";

export class ProjectPage {
  constructor(readonly page: Page) {}

  readonly cards = () => this.page.getByTestId("project-card");
  readonly title = () => this.page.getByTestId("project-title");
  readonly statusMenu = () => this.page.getByTestId("project-status-menu");
  readonly fileUnder = () => this.page.getByTestId("project-file-under");
  readonly failure = () => this.page.getByTestId("project-failure");
  readonly goals = () => this.page.getByTestId("project-goals").getByRole("button");
  readonly partPanel = () => this.page.getByTestId("project-part");
  readonly people = () => this.page.getByTestId("project-people");
  readonly links = () => this.page.getByTestId("project-links");

  /** The ids a People or Links section lists, in screen order. */
  async linkedIds(section: "people" | "links"): Promise<string[]> {
    return this.page
      .getByTestId(`project-${section}`)
      .locator("button[data-id]")
      .evaluateAll((els) => els.map((e) => e.getAttribute("data-id") ?? ""));
  }

  async openList(origin: string): Promise<void> {
    await this.page.goto(`${origin}/project`);
    await this.cards().first().waitFor({ timeout: 60_000 });
  }

  async open(origin: string, id: string): Promise<void> {
    await this.page.goto(`${origin}/project?id=${encodeURIComponent(id)}`);
    await this.title().waitFor({ timeout: 60_000 });
  }
}
