// The Settings area: a left column of sections and the page of the chosen one.
import type { ReactNode } from "react";
import { useI18n } from "../../i18n/i18n";
import { useApp } from "../../app/AppContext";
import { useNav } from "../../app/NavContext";
import { Icon } from "../../widgets/Icon";
import type { SettingsSection } from "../../app/routes";
import { KEYS, readKey } from "../../app/storage";
import { AccountPage } from "./AccountPage";
import { PreferencesPage } from "./PreferencesPage";
import { ProfilePage } from "./ProfilePage";
import { SchemaPage } from "./SchemaPage";
import "./setup.css";

const TITLES: Record<SettingsSection, string> = {
  profile: "sec.profile",
  preferences: "sec.preferences",
  account: "sec.account",
  schema: "settings.schema",
  space: "settings.space",
};

function OwnPage({ section }: { section: SettingsSection }) {
  if (section === "profile") return <ProfilePage />;
  if (section === "preferences") return <PreferencesPage />;
  if (section === "account") return <AccountPage />;
  if (section === "schema") return <SchemaPage />;
  return null;
}

// Pages other screen groups own (This Space belongs to sharing) come in from the frame.
export function Settings({
  section,
  pages = {},
}: {
  section: SettingsSection;
  pages?: Partial<Record<SettingsSection, ReactNode>>;
}) {
  const { t } = useI18n();
  const nav = useNav();
  const app = useApp();
  const back = () => {
    const last = readKey(KEYS.lastAppPath);
    nav.go(last && !last.startsWith("/settings") ? last : "/today");
  };
  const link = (id: SettingsSection, key: string) => (
    <button
      type="button"
      key={id}
      className={`zp-settings-link${section === id ? " is-active" : ""}`}
      onClick={() => nav.go(`/settings/${id}`)}
      aria-current={section === id ? "page" : undefined}
    >
      {t(key)}
    </button>
  );
  return (
    <div
      className={`zp-settings${section === "schema" ? " is-fill" : ""}`}
      data-testid="screen-settings"
    >
      <aside className="zp-settings-nav">
        <button type="button" className="zp-settings-back" onClick={back}>
          <Icon name="left" size={14} />
          {t("settings.back")}
        </button>
        <div className="zp-settings-title">{t("settings.title")}</div>
        <div className="zp-sb-heading">{t("settings.grp.personal")}</div>
        {link("profile", "sec.profile")}
        {link("preferences", "sec.preferences")}
        {link("account", "sec.account")}
        <div className="zp-sb-heading">{t("settings.grp.workspace")}</div>
        {link("schema", "settings.schema")}
        {link("space", "settings.space")}
        <button
          type="button"
          className="zp-settings-link"
          onClick={() => app.openDialog("connect")}
        >
          {t("settings.connect")}
        </button>
        <button type="button" className="zp-settings-link" onClick={() => app.openDialog("packs")}>
          {t("settings.packs")}
        </button>
      </aside>
      <div className={`zp-settings-page${section === "schema" ? " is-wide" : ""}`}>
        {section !== "schema" && <h1 className="zp-page-title">{t(TITLES[section])}</h1>}
        {pages[section] ?? <OwnPage section={section} />}
      </div>
    </div>
  );
}
