// Page model of Settings: the Profile page and the Schema page with its packs dialog.
import type { Page } from "playwright-core";

export class SettingsPage {
  constructor(readonly page: Page) {}

  async open(origin: string, section: string): Promise<void> {
    await this.page.goto(`${origin}/settings/${section}`);
    await this.page.getByTestId("screen-settings").waitFor({ timeout: 60_000 });
  }

  async go(section: "profile" | "preferences" | "account" | "schema"): Promise<void> {
    const names: Record<string, RegExp> = {
      profile: /^(Profile|프로필)$/,
      preferences: /^(Preferences|환경설정)$/,
      account: /^(Account|계정)$/,
      schema: /^(Schema|스키마)$/,
    };
    await this.page
      .locator(".zp-settings-nav")
      .getByRole("button", { name: names[section] })
      .click();
  }

  // Profile
  readonly profile = () => this.page.getByTestId("profile-page");
  readonly createCard = () => this.page.getByTestId("profile-create");

  async createProfile(name: string): Promise<void> {
    await this.page.getByTestId("profile-create-name").fill(name);
    await this.page.getByTestId("profile-create-cta").click();
    await this.profile().waitFor();
  }

  async addProperty(name: string, value: string): Promise<void> {
    await this.page.getByTestId("profile-add-prop").click();
    await this.page.getByTestId("profile-field-name").fill(name);
    await this.page.getByTestId("profile-field-value").fill(value);
    await this.page.getByTestId("profile-field-save").click();
  }

  readonly property = (name: string) => this.page.getByTestId(`profile-prop-${name}`);
  readonly tier = (name: string) => this.page.getByTestId(`profile-tier-${name}`);

  // Schema
  readonly schema = () => this.page.getByTestId("schema-page");
  readonly typeRow = (key: string) => this.page.getByTestId(`schema-type-${key}`);

  async createType(key: string, name: string, sigil: string): Promise<void> {
    await this.page.getByTestId("schema-new-type").click();
    await this.page.getByTestId("type-key").fill(key);
    await this.page.getByTestId("type-name").fill(name);
    await this.page.getByTestId("type-sigil").click();
    await this.page.getByRole("option", { name: sigil, exact: true }).click();
    await this.page.getByTestId("type-save").click();
  }

  readonly packs = () => this.page.getByTestId("schema-packs");

  async openPack(id: string): Promise<void> {
    await this.page.getByTestId("schema-import-pack").click();
    await this.page.getByTestId(`pack-${id}`).click();
  }

  async applyOpenPack(): Promise<void> {
    await this.page.getByTestId("pack-apply").click();
    await this.packs().waitFor({ state: "detached" });
  }
}
