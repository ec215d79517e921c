// Thoughts as a table: Type, Think, Due, When; sortable by type, due or time.
import { useState } from "react";
import type { Thought } from "../../engine/types";
import { tableView, type TableSort, type TableSortKey } from "../../edit/board";
import { shortDate } from "../../edit/dates";
import { thoughtDisplay } from "../../edit/thoughtText";
import { capturedAt } from "../../edit/thoughtTime";
import { useI18n } from "../../i18n/i18n";
import { useAge } from "./ThoughtCard";
import { thoughtTypeName, typeColor, typeSigil } from "./labels";

export interface ThoughtTableProps {
  thoughts: readonly Thought[];
  pending: ReadonlySet<string>;
  onOpen: (id: string) => void;
}

export function ThoughtTable({ thoughts, pending, onOpen }: ThoughtTableProps) {
  const { t, locale } = useI18n();
  const age = useAge();
  const [sort, setSort] = useState<TableSort>({ key: "time", dir: "desc" });
  const rows = tableView(thoughts, sort);

  const header = (key: TableSortKey | null, label: string) => {
    if (!key) return <th scope="col">{label}</th>;
    const active = sort.key === key;
    return (
      <th
        scope="col"
        aria-sort={active ? (sort.dir === "asc" ? "ascending" : "descending") : "none"}
      >
        <button
          type="button"
          className={`zp-th-sort${active ? " is-active" : ""}`}
          data-testid={`sort-${key}`}
          onClick={() =>
            setSort((s) =>
              s.key === key
                ? { key, dir: s.dir === "asc" ? "desc" : "asc" }
                : { key, dir: key === "time" ? "desc" : "asc" },
            )
          }
        >
          {label}
          <span aria-hidden="true">{active ? (sort.dir === "asc" ? "↑" : "↓") : ""}</span>
        </button>
      </th>
    );
  };

  return (
    <table className="zp-thought-table" data-testid="thought-table">
      <thead>
        <tr>
          {header("type", t("thoughts.col.type"))}
          {header(null, t("thoughts.col.think"))}
          {header("due", t("thoughts.col.due"))}
          {header("time", t("thoughts.col.when"))}
        </tr>
      </thead>
      <tbody>
        {rows.map((th) => {
          const { title } = thoughtDisplay(th.body);
          const openable = !!th.id && !pending.has(th.id);
          return (
            <tr key={th.id || th.at} data-testid="thought-row" data-thought-id={th.id}>
              <td>
                <span className="zp-thought-type" style={{ color: typeColor(th.type) }}>
                  <span aria-hidden="true">{typeSigil(th.type)}</span>
                  <span className="zp-thought-type-name">{thoughtTypeName(t, th.type)}</span>
                </span>
              </td>
              <td className="zp-td-think">
                {openable ? (
                  <button type="button" className="zp-thought-title" onClick={() => onOpen(th.id)}>
                    {title || t("think.untitled")}
                  </button>
                ) : (
                  <span className="zp-thought-title">{title || t("think.untitled")}</span>
                )}
              </td>
              <td className="zp-td-due">{th.due ? shortDate(th.due, locale) : "—"}</td>
              <td className="zp-td-when">
                {pending.has(th.id) ? t("thoughts.saving") : age(capturedAt(th))}
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
