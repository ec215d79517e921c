// Preferences: the search model, the interface language and the theme.
import { useEffect, useState, type ReactNode } from "react";
import { useEngine } from "../../engine/EngineProvider";
import { useI18n } from "../../i18n/i18n";
import { useTheme } from "../../theme/theme";
import { Icon } from "../../widgets/Icon";

type Mode = "standard" | "max";

/** One button of a segmented row: pressed when it is the current choice. */
function Choice(props: {
  on: boolean;
  onClick: () => void;
  testId: string;
  title?: string;
  label?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      title={props.title}
      aria-label={props.label}
      aria-pressed={props.on}
      className={props.on ? "is-active" : ""}
      onClick={props.onClick}
      data-testid={props.testId}
    >
      {props.children}
    </button>
  );
}

function SearchRow() {
  const { t } = useI18n();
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
  return (
    <div className="zp-row">
      <div className="zp-row-label">{t("pref.search")}</div>
      <div className="zp-row-control">
        <div className="zp-segmented" role="group" aria-label={t("pref.search")}>
          <Choice
            on={mode === "standard"}
            onClick={() => choose("standard")}
            testId="search-standard"
          >
            {t("pref.search.standard")}
          </Choice>
          <Choice on={mode === "max"} onClick={() => choose("max")} testId="search-max">
            ✦ {t("pref.search.max")}
          </Choice>
        </div>
        <div className="zp-row-note">
          {t("pref.search.note", { model: "multilingual-e5-large" })}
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
          <Choice
            on={locale === "en"}
            onClick={() => setLocale("en")}
            testId="locale-en"
            title="English"
          >
            EN
          </Choice>
          <Choice
            on={locale === "ko"}
            onClick={() => setLocale("ko")}
            testId="locale-ko"
            title="한국어"
          >
            한국어
          </Choice>
        </div>
      </div>
      <div className="zp-row">
        <div className="zp-row-label">{t("pref.theme")}</div>
        <div className="zp-segmented" role="group" aria-label={t("pref.theme")}>
          <Choice
            on={theme === "light"}
            onClick={() => service.setTheme("light")}
            testId="theme-light"
            title={t("pref.theme.light")}
            label={t("pref.theme.light")}
          >
            <Icon name="sun" />
          </Choice>
          <Choice
            on={theme === "dark"}
            onClick={() => service.setTheme("dark")}
            testId="theme-dark"
            title={t("pref.theme.dark")}
            label={t("pref.theme.dark")}
          >
            <Icon name="moon" />
          </Choice>
        </div>
      </div>
    </div>
  );
}
