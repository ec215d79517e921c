// The Settings area: a left column of sections and the page of the chosen one.
import type { ReactNode } from "react";
import { useI18n } from "../../i18n/i18n";
import { useApp } from "../../app/AppContext";
import { useNav } from "../../app/NavContext";
import { Icon } from "../../widgets/Icon";
import type { SettingsSection } from "../../app/routes";
import { KEYS, readKey } from "../../app/storage";
import { useTheme } from "../../theme/theme";

const TITLES: Record<SettingsSection, string> = {
  profile: "sec.profile",
  preferences: "sec.preferences",
  account: "sec.account",
  schema: "settings.schema",
  space: "settings.space",
};

function Preferences() {
  const { t, locale, setLocale } = useI18n();
  const { theme, service } = useTheme();
  return (
    <div className="zp-rows">
      <div className="zp-row">
        <div className="zp-row-label">{t("lang.label")}</div>
        <div className="zp-segmented" role="group" aria-label={t("lang.label")}>
          <button
            type="button"
            title="English"
            aria-pressed={locale === "en"}
            className={locale === "en" ? "is-active" : ""}
            onClick={() => setLocale("en")}
            data-testid="locale-en"
          >
            EN
          </button>
          <button
            type="button"
            title="한국어"
            aria-pressed={locale === "ko"}
            className={locale === "ko" ? "is-active" : ""}
            onClick={() => setLocale("ko")}
            data-testid="locale-ko"
          >
            한국어
          </button>
        </div>
      </div>
      <div className="zp-row">
        <div className="zp-row-label">{t("settings.theme")}</div>
        <div className="zp-segmented" role="group" aria-label={t("settings.theme")}>
          <button
            type="button"
            title={t("settings.theme.light")}
            aria-label={t("settings.theme.light")}
            aria-pressed={theme === "light"}
            className={theme === "light" ? "is-active" : ""}
            onClick={() => service.setTheme("light")}
            data-testid="theme-light"
          >
            <Icon name="sun" />
          </button>
          <button
            type="button"
            title={t("settings.theme.dark")}
            aria-label={t("settings.theme.dark")}
            aria-pressed={theme === "dark"}
            className={theme === "dark" ? "is-active" : ""}
            onClick={() => service.setTheme("dark")}
            data-testid="theme-dark"
          >
            <Icon name="moon" />
          </button>
        </div>
      </div>
    </div>
  );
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
    <div className="zp-settings" data-testid="screen-settings">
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
        <h1 className="zp-page-title">{t(TITLES[section])}</h1>
        {pages[section] ? (
          pages[section]
        ) : section === "preferences" ? (
          <Preferences />
        ) : (
          <div className="zp-empty is-left">
            <div className="zp-empty-line">{t("soon.settings")}</div>
          </div>
        )}
      </div>
    </div>
  );
}
