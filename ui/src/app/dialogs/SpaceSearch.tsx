// The space search (Command-K). This frame lists and switches spaces; searching
// entities in this space and across spaces joins it with the search views.
import { useMemo, useState } from "react";
import { useI18n } from "../../i18n/i18n";
import { useApp } from "../AppContext";
import { Icon } from "../../widgets/Icon";
import { Modal } from "../../widgets/Modal";
import { sigilOf, splitSpaceId } from "../sigils";

export function SpaceSearch() {
  const { t } = useI18n();
  const app = useApp();
  const [text, setText] = useState("");
  const [cursor, setCursor] = useState(0);
  const rows = useMemo(() => {
    const q = text.trim().toLowerCase();
    const list = app.spaces
      .filter((s) => !q || s.space_id.toLowerCase().includes(q) || s.name.toLowerCase().includes(q))
      .sort((a, b) =>
        a.space_id === app.activeSpaceId
          ? -1
          : b.space_id === app.activeSpaceId
            ? 1
            : a.space_id.localeCompare(b.space_id),
      );
    return q ? list.slice(0, 3) : list;
  }, [text, app.spaces, app.activeSpaceId]);

  function open(index: number) {
    const row = rows[index];
    if (!row) return;
    app.closeDialog();
    if (row.space_id !== app.activeSpaceId) void app.switchSpace(row.space_id);
  }

  return (
    <Modal label={t("route.search")} onClose={app.closeDialog} width={560} className="zp-palette">
      <div className="zp-palette-input">
        <Icon name="search" />
        <input
          autoFocus
          className="zp-input is-bare"
          placeholder="Search your memory, or switch space…"
          value={text}
          onChange={(e) => {
            setText(e.target.value);
            setCursor(0);
          }}
          onKeyDown={(e) => {
            if (e.key === "ArrowDown") setCursor((c) => Math.min(c + 1, rows.length - 1));
            else if (e.key === "ArrowUp") setCursor((c) => Math.max(c - 1, 0));
            else if (e.key === "Enter") open(cursor);
            else return;
            e.preventDefault();
          }}
        />
        <kbd className="zp-hint">esc</kbd>
      </div>
      <div className="zp-palette-list" role="listbox">
        {rows.length > 0 && <div className="zp-menu-title">{t("sb.space")}</div>}
        {rows.map((s, i) => {
          const parts = splitSpaceId(s.space_id);
          return (
            <button
              type="button"
              role="option"
              aria-selected={i === cursor}
              key={s.space_id}
              className={`zp-menu-item${i === cursor ? " is-cursor" : ""}`}
              onMouseEnter={() => setCursor(i)}
              onClick={() => open(i)}
            >
              <span className="zp-sigil is-small">{sigilOf(s.space_id)}</span>
              <span className="zp-ellipsis">
                {parts.isMind ? t("header.yourMind") : parts.name}
              </span>
              <span className="zp-menu-meta">{parts.owner}</span>
              {s.space_id === app.activeSpaceId ? <Icon name="check" size={14} /> : null}
            </button>
          );
        })}
        {rows.length === 0 && <div className="zp-menu-empty">Nothing matches.</div>}
      </div>
      <div className="zp-palette-foot">
        <span>
          {rows.length} {rows.length === 1 ? "row" : "rows"}
        </span>
        <span>
          <kbd className="zp-hint">↑</kbd> <kbd className="zp-hint">↓</kbd> ·{" "}
          <kbd className="zp-hint">⏎</kbd>
        </span>
      </div>
    </Modal>
  );
}
