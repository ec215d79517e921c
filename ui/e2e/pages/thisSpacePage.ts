// Page model of Settings → This Space and of the opened-files dialog, located by test id.
import type { Page } from "playwright-core";
import { answerPathDialog } from "./packsDialog";

export class ThisSpacePage {
  constructor(readonly page: Page) {}

  readonly screen = () => this.page.getByTestId("space-page");
  readonly remoteUrl = () => this.page.getByTestId("space-remote-url");
  readonly remoteCounts = () => this.page.getByTestId("space-remote-counts");
  readonly message = () => this.page.getByTestId("space-message");
  readonly cloud = () => this.page.getByTestId("space-cloud");
  readonly cloudMessage = () => this.page.getByTestId("space-cloud-message");
  readonly shareButton = () => this.page.getByTestId("space-cloud-share");
  readonly signInForm = () => this.cloud().getByTestId("cloud-signin");

  async open(origin: string): Promise<void> {
    await this.page.goto(`${origin}/settings/space`);
    await this.screen().waitFor({ timeout: 60_000 });
  }

  async connect(url: string): Promise<void> {
    await this.page.getByTestId("space-remote-input").fill(url);
    await this.page.getByTestId("space-connect").click();
    await this.remoteUrl().waitFor({ timeout: 60_000 });
  }

  async syncNow(): Promise<string> {
    await this.page.getByTestId("space-sync").click();
    await this.message().waitFor({ timeout: 60_000 });
    return this.message().innerText();
  }

  async saveInvite(path: string): Promise<void> {
    await this.page.getByTestId("space-invite").click();
    await answerPathDialog(this.page, path);
    await this.message().waitFor({ timeout: 60_000 });
  }

  async signIn(email: string, password: string): Promise<void> {
    await this.cloud().getByTestId("cloud-email").fill(email);
    await this.cloud().getByTestId("cloud-password").fill(password);
    await this.cloud().getByTestId("cloud-sign-in").click();
  }

  async deleteSpace(typed: string): Promise<void> {
    await this.page.getByTestId("space-delete").click();
    await this.page.getByTestId("space-delete-input").fill(typed);
  }
}

export class OpenedFilesDialog {
  constructor(readonly page: Page) {}

  readonly dialog = () => this.page.getByTestId("opened-dialog");
  readonly name = () => this.page.getByTestId("opened-name");
  readonly seal = () => this.page.getByTestId("opened-seal");
  readonly go = () => this.page.getByTestId("opened-go");
  readonly already = () => this.page.getByTestId("opened-already");
  readonly failure = () => this.page.getByTestId("opened-fail");
}
