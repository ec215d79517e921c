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

  async openList(origin: string): Promise<void> {
    await this.page.goto(`${origin}/project`);
    await this.cards().first().waitFor({ timeout: 60_000 });
  }

  async open(origin: string, id: string): Promise<void> {
    await this.page.goto(`${origin}/project?id=${encodeURIComponent(id)}`);
    await this.title().waitFor({ timeout: 60_000 });
  }
}
