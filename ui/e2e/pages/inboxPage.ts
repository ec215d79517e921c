// Page model of the Inbox.
import type { Page } from "playwright-core";

export class InboxPage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("screen-inbox");
  readonly rows = () => this.page.getByTestId("inbox-row");
  readonly detail = () => this.page.getByTestId("proposal-detail");
  readonly empty = () => this.page.getByTestId("inbox-empty");
  readonly error = () => this.page.getByTestId("proposal-error");

  row(title: string) {
    return this.rows().filter({ hasText: title });
  }

  async select(title: string): Promise<void> {
    await this.row(title).click();
    await this.detail().getByRole("heading", { name: title }).waitFor();
  }

  async choose(label: string): Promise<void> {
    await this.detail().getByLabel(label).check();
  }

  /** Picks the first parent offered; returns its label. */
  async firstParent(): Promise<string> {
    const radio = this.detail().getByRole("radio").first();
    await radio.check();
    return (await radio.locator("xpath=..").innerText()).trim();
  }

  async role(role: string): Promise<void> {
    await this.detail().getByRole("combobox", { name: "attach as" }).selectOption(role);
  }

  async confirm(): Promise<void> {
    await this.detail().getByTestId("proposal-confirm").click();
  }

  async reject(): Promise<void> {
    await this.detail().getByTestId("proposal-reject").click();
  }
}
