// A value that can be very long: past FOLD_AT characters it shows its start and a
// "show more" that unfolds the rest (and "show less" that folds it again).
import { useState } from "react";
import { useI18n } from "../i18n/i18n";

export const FOLD_AT = 280;

export function LongText({ text }: { text: string }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  if (text.length <= FOLD_AT) return <>{text}</>;
  return (
    <>
      {open ? text : `${text.slice(0, FOLD_AT).trimEnd()}…`}{" "}
      <button
        type="button"
        className="zp-link zp-fold"
        aria-expanded={open}
        data-testid="show-more"
        onClick={(e) => {
          // Inside a row that selects on click, unfolding must not select too.
          e.preventDefault();
          e.stopPropagation();
          setOpen((o) => !o);
        }}
      >
        {open ? t("common.showLess") : t("common.showMore")}
      </button>
    </>
  );
}
