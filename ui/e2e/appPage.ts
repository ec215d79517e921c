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

  /** Stores a theme and a language, reloads and waits for the frame again. */
  async look(theme: "light" | "dark", locale: "en" | "ko"): Promise<void> {
    await this.page.evaluate(
      ([th, lo]) => {
        localStorage.setItem("zephol.theme", th);
        localStorage.setItem("zephol.locale", lo);
      },
      [theme, locale],
    );
    await this.page.reload();
    await this.waitForApp();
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
