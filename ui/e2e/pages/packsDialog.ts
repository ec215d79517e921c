// Page model of the Packs dialog, located by test id.
import type { Page } from "playwright-core";

export class PacksDialog {
  constructor(readonly page: Page) {}

  readonly dialog = () => this.page.getByTestId("packs-dialog");
  readonly exportButton = () => this.page.getByTestId("pack-export");
  readonly exported = () => this.page.getByTestId("pack-exported");
  readonly error = () => this.page.getByTestId("packs-error");
  readonly rows = () => this.page.getByTestId("pack-row");
  readonly row = (name: string) => this.rows().filter({ hasText: name });
  readonly peekList = () => this.page.getByTestId("pack-peek-list");

  async closePeek(): Promise<void> {
    await this.page.getByTestId("pack-peek-close").click();
  }

  /** Opens the dialog from the header, on `route` when given. */
  async open(origin: string, route?: string): Promise<void> {
    if (route) {
      await this.page.goto(`${origin}${route}`);
      await this.page.getByTestId("app").waitFor({ timeout: 60_000 });
    }
    await this.page
      .getByTestId("header")
      .getByRole("button", { name: /\.zepholpack/ })
      .click();
    await this.dialog().waitFor();
  }

  /** Exports the active space, answering the path dialog with its default path. */
  async exportTo(path?: string): Promise<void> {
    await this.exportButton().click();
    await answerPathDialog(this.page, path);
    await this.exported().waitFor({ timeout: 60_000 });
  }
}

/** Answers the page's own path dialog (there is no native one without a window). */
export async function answerPathDialog(page: Page, path?: string): Promise<void> {
  const input = page.locator("#zp-path-input");
  await input.waitFor();
  if (path !== undefined) await input.fill(path);
  await input.press("Enter");
}
