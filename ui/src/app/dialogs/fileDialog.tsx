// File dialogs: the shell's native open/save dialog inside the app window; in a browser
// (no native window) the interface asks for the path itself.
import { useEffect, useState, useSyncExternalStore } from "react";
import type { EngineClient } from "../../engine/client";
import { useI18n } from "../../i18n/i18n";
import { Modal } from "../../widgets/Modal";

export interface FileDialogOptions {
  mode: "open" | "save";
  title?: string;
  defaultPath?: string;
  filters?: Array<{ name: string; extensions: string[] }>;
}

interface Pending {
  options: FileDialogOptions;
  resolve: (path: string | null) => void;
}

let pending: Pending | null = null;
const listeners = new Set<() => void>();
const notify = () => listeners.forEach((l) => l());

function askInPage(options: FileDialogOptions): Promise<string | null> {
  pending?.resolve(null);
  return new Promise((resolve) => {
    pending = { options, resolve };
    notify();
  });
}

/** The chosen path, or null when the user cancelled. */
export async function pickPath(
  engine: EngineClient,
  options: FileDialogOptions,
): Promise<string | null> {
  if (engine.insideShell) {
    try {
      const result = await engine.nativeFileDialog({
        mode: options.mode,
        title: options.title,
        default_path: options.defaultPath,
        filters: options.filters,
      });
      return typeof result === "string" && result !== "" ? result : null;
    } catch {
      // No native window (browser mode): fall through to the page's own dialog.
    }
  }
  return askInPage(options);
}

function finish(path: string | null) {
  const p = pending;
  pending = null;
  notify();
  p?.resolve(path);
}

/** Renders the page's own path dialog while one is asked for. */
export function PathDialogHost() {
  const current = useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => pending,
  );
  const { t } = useI18n();
  const [value, setValue] = useState("");
  useEffect(() => setValue(current?.options.defaultPath ?? ""), [current]);
  if (!current) return null;
  const { options } = current;
  const title = options.title ?? t(options.mode === "save" ? "path.save" : "path.open");
  const filter = options.filters
    ?.map((f) => `${f.name} (.${f.extensions.join(", .")})`)
    .join(" · ");
  return (
    <Modal label={title} onClose={() => finish(null)} width={520}>
      <div className="zp-modal-body">
        <h2 className="zp-modal-title">{title}</h2>
        <p className="zp-muted">{t("path.hint")}</p>
        <label className="zp-field-label" htmlFor="zp-path-input">
          {t("path.label")}
        </label>
        <input
          id="zp-path-input"
          autoFocus
          className="zp-input zp-mono"
          value={value}
          onChange={(e) => setValue(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && value.trim() && finish(value.trim())}
        />
        {filter ? <div className="zp-field-hint">{filter}</div> : null}
      </div>
      <div className="zp-modal-foot is-end">
        <div className="zp-modal-buttons">
          <button type="button" className="zp-btn" onClick={() => finish(null)}>
            {t("common.cancel")}
          </button>
          <button
            type="button"
            className="zp-btn zp-btn-primary"
            disabled={!value.trim()}
            onClick={() => finish(value.trim())}
          >
            {t("path.choose")}
          </button>
        </div>
      </div>
    </Modal>
  );
}
