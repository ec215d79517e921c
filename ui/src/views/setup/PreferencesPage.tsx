// Preferences: the search model, the interface language and the theme.
import { useEffect, useState } from "react";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import { useTheme } from "../../theme/theme";
import { Icon } from "../../widgets/Icon";

type Mode = "standard" | "max";

function SearchRow() {
  const engine = useEngine();
  const [mode, setMode] = useState<Mode | null>(null);
  useEffect(() => {
    let live = true;
    engine.semanticStatus().then(
      (s) => live && setMode(s?.pref === "max" ? "max" : "standard"),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [engine]);

  // Marked current only once the engine agrees; a failure leaves the row as it was.
  const choose = (next: Mode) => {
    if (next === mode) return;
    engine.semanticSetModel(next).then(
      (r) => r?.ok === true && setMode(next),
      () => {},
    );
  };
  const button = (m: Mode, label: string) => (
    <button
      type="button"
      aria-pressed={mode === m}
      className={mode === m ? "is-active" : ""}
      onClick={() => choose(m)}
      data-testid={`search-${m}`}
    >
      {label}
    </button>
  );
  return (
    <div className="zp-row">
      <div className="zp-row-label">Search</div>
      <div className="zp-row-control">
        <div className="zp-segmented" role="group" aria-label="Search">
          {button("standard", "Standard")}
          {button("max", "✦ Max-recall")}
        </div>
        <div className="zp-row-note">
          Max-recall runs BGE-M3 — deep multilingual recall across your whole vault. Switching
          re-indexes in the background.
        </div>
      </div>
    </div>
  );
}

export function PreferencesPage() {
  const { t, locale, setLocale } = useI18n();
  const { theme, service } = useTheme();
  return (
    <div className="zp-rows">
      <SearchRow />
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
        <div className="zp-row-label">Theme</div>
        <div className="zp-segmented" role="group" aria-label="Theme">
          <button
            type="button"
            title="Light theme"
            aria-label="Light theme"
            aria-pressed={theme === "light"}
            className={theme === "light" ? "is-active" : ""}
            onClick={() => service.setTheme("light")}
            data-testid="theme-light"
          >
            <Icon name="sun" />
          </button>
          <button
            type="button"
            title="Dark theme"
            aria-label="Dark theme"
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
