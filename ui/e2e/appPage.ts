// Page model of the interface frame, located by test id and role.
import type { Page } from "playwright-core";

export class AppPage {
  constructor(readonly page: Page) {}

  readonly splash = () => this.page.getByTestId("splash");
  readonly app = () => this.page.getByTestId("app");
  readonly engineDown = () => this.page.getByTestId("engine-down");
  readonly headerSpace = () => this.page.getByTestId("header-space");
  readonly commitCount = () => this.page.getByTestId("commit-count");

  async open(url: string): Promise<void> {
    await this.page.goto(url);
  }

  async waitForApp(timeout = 60_000): Promise<void> {
    await this.app().waitFor({ state: "visible", timeout });
  }

  async seen(): Promise<string[]> {
    return this.page.evaluate(() => (window as unknown as { __zpSeen: string[] }).__zpSeen);
  }

  async path(): Promise<string> {
    return this.page.evaluate(() => location.pathname + location.search);
  }

  async root(attribute: string): Promise<string | null> {
    return this.page.evaluate((a) => document.documentElement.getAttribute(a), attribute);
  }
}
