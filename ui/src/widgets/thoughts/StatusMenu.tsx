// A to-do's status as a button with a menu of the five statuses.
import { useCallback, useState } from "react";
import { TODO_STATUSES } from "../../edit/types";
import { laneOf } from "../../edit/board";
import { useI18n } from "../../i18n/i18n";
import { useDismiss } from "../useDismiss";
import { Icon } from "../Icon";
import { statusName } from "./labels";

export interface StatusMenuProps {
  status: string;
  onChange: (status: string) => void;
  disabled?: boolean;
  /** Offers "dropped", which hides the thought from the lists. */
  withDropped?: boolean;
  testId?: string;
}

export function StatusMenu({
  status,
  onChange,
  disabled,
  withDropped = true,
  testId = "status-menu",
}: StatusMenuProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const close = useCallback(() => setOpen(false), []);
  const ref = useDismiss<HTMLDivElement>(open, close);
  const choices = TODO_STATUSES.filter((s) => withDropped || s !== "dropped");
  const shown = status || "todo";
  return (
    <div className="zp-popover-anchor" ref={ref}>
      <button
        type="button"
        className={`zp-status zp-status-${laneOf(shown)}`}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={`${t("thoughts.status")}: ${statusName(t, shown)}`}
        disabled={disabled}
        data-testid={testId}
        onClick={(e) => {
          e.stopPropagation();
          setOpen((v) => !v);
        }}
      >
        <span className="zp-status-dot" aria-hidden="true" />
        {statusName(t, shown)}
        <Icon name="down" size={12} />
      </button>
      {open && (
        <div className="zp-menu zp-status-menu" role="menu">
          {choices.map((s) => (
            <button
              type="button"
              role="menuitemradio"
              aria-checked={s === shown}
              key={s}
              className={`zp-menu-item${s === shown ? " is-active" : ""}`}
              onClick={(e) => {
                e.stopPropagation();
                setOpen(false);
                onChange(s);
              }}
            >
              <span className={`zp-status-dot zp-status-${laneOf(s)}`} aria-hidden="true" />
              <span className="zp-ellipsis">{statusName(t, s)}</span>
              {s === shown && <Icon name="check" size={14} />}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
