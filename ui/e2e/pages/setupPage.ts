// Page model of the first-run flow: the language picker, the connection dialog and the
// setup form.
import type { Page } from "playwright-core";

export class SetupPage {
  constructor(readonly page: Page) {}

  readonly language = () => this.page.getByTestId("language-dialog");
  readonly connect = () => this.page.getByTestId("connect-dialog");
  readonly form = () => this.page.getByTestId("setup-form");
  readonly tool = (id: string) => this.page.getByTestId(`tool-${id}`);

  async chooseLanguage(label: "English" | "한국어"): Promise<void> {
    await this.language().getByRole("button", { name: label }).click();
    await this.page.getByRole("button", { name: /Continue|계속/ }).click();
  }

  /** Waits until detection answered: the "Found" group is drawn. */
  async toolsListed(): Promise<void> {
    await this.connect().getByTestId("tools-found").waitFor();
  }

  async connectTool(id: string): Promise<void> {
    await this.page.getByTestId(`connect-${id}`).click();
  }

  async disconnectTool(id: string): Promise<void> {
    await this.page.getByTestId(`disconnect-${id}`).click();
  }

  /** The command a terminal tool's row offers to copy. */
  async terminalCommand(id: string): Promise<string> {
    return (await this.tool(id).getByTestId("terminal-command").innerText()).trim();
  }

  /** The tools' ids in the order the dialog lists them. */
  async toolOrder(): Promise<string[]> {
    return this.connect()
      .locator("li.zp-tool")
      .evaluateAll((rows) => rows.map((r) => r.getAttribute("data-testid") ?? ""));
  }

  async closeConnect(): Promise<void> {
    await this.connect()
      .page()
      .getByRole("button", { name: /Maybe later|Done|나중에|완료/ })
      .click();
    await this.connect().waitFor({ state: "detached" });
  }

  async fill(answers: { name?: string; role?: string; projects?: string; people?: string }) {
    for (const [key, value] of Object.entries(answers)) {
      await this.page.getByTestId(`setup-${key}`).fill(value ?? "");
    }
  }

  readonly etchButton = () => this.page.getByTestId("setup-etch");
}
