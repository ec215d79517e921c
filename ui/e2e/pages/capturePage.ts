// Page model of the capture dialog (opened by "c", the sidebar or an entity page).
import type { Page } from "playwright-core";

export class CapturePage {
  constructor(readonly page: Page) {}

  readonly dialog = () => this.page.getByTestId("capture-dialog");
  readonly title = () => this.page.getByTestId("capture-title");
  readonly detail = () => this.page.getByTestId("capture-detail");
  readonly error = () => this.page.getByTestId("capture-error");
  readonly host = () => this.page.getByTestId("capture-host");
  readonly saveButton = () => this.page.getByTestId("capture-save");

  /** Opens the dialog with the "c" key (focus must not be in a field). */
  async openWithKey(): Promise<void> {
    await this.page.locator("body").press("c");
    await this.dialog().waitFor();
  }

  async chooseType(type: string): Promise<void> {
    await this.page.getByTestId(`capture-type-${type}`).click();
  }

  /** Types "@" and the query into the detail and picks the entity with this label. */
  async mention(query: string, label: string): Promise<void> {
    await this.detail().press("End");
    await this.detail().pressSequentially(`@${query}`);
    await this.page
      .getByTestId("mention-list")
      .getByRole("option", { name: new RegExp(label) })
      .click();
  }

  /** Types "^" and the query into the detail and picks the thought with this title. */
  async continueThought(query: string, title: string): Promise<void> {
    await this.detail().press("End");
    await this.detail().pressSequentially(`^${query}`);
    await this.page
      .getByTestId("continue-list")
      .getByRole("option", { name: new RegExp(title) })
      .click();
  }

  async write(title: string, detail = ""): Promise<void> {
    await this.title().fill(title);
    if (detail) await this.detail().fill(detail);
  }

  /** Saves with Control-Enter, as a person would. */
  async save(): Promise<void> {
    await this.title().press("Control+Enter");
  }

  async nodeMode(): Promise<void> {
    await this.page.getByTestId("capture-mode-node").click();
  }

  async writeNode(name: string, type = "project"): Promise<void> {
    await this.page.getByTestId("capture-node-name").fill(name);
    await this.page.getByTestId(`capture-node-type-${type}`).click();
  }
}
