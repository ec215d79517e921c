// A section's title row with its count and its add button.
import { Icon } from "../../widgets/Icon";

export function SectionHead(props: {
  title: string;
  count?: number;
  add?: string;
  onAdd?: () => void;
  testId?: string;
}) {
  return (
    <div className="zp-entity-section-head">
      <h2>
        {props.title}
        {props.count ? <span className="zp-count">{props.count}</span> : null}
      </h2>
      {props.add && props.onAdd ? (
        <button
          type="button"
          className="zp-btn zp-btn-ghost"
          onClick={props.onAdd}
          data-testid={props.testId}
        >
          <Icon name="plus" size={13} />
          {props.add}
        </button>
      ) : null}
    </div>
  );
}
