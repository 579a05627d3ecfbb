import { PanelFrame } from "../components/PanelFrame";
import { usePageVisible } from "../components/usePageVisible";
import { breakingTickerText, isTickerAnimated, type TickerInputs } from "./tsunamiDisplay";
import "./tsunamiPanels.css";

export type BreakingTickerProps = TickerInputs;

/** One line that always shows the single most urgent item. */
export function BreakingTicker(props: BreakingTickerProps) {
  const text = breakingTickerText(props);
  const grade = props.tsunami?.grade ?? "none";
  // A hidden window scrolls nothing; the text starts again when it is shown.
  const visible = usePageVisible();
  const motion = visible && isTickerAnimated(text) ? "is-animated" : "is-static";
  return (
    <PanelFrame title="速報テロップ" accent="yellow" className="area-ticker">
      <div className={`breaking-ticker breaking-ticker--${grade} ${motion}`} role="status">
        <span className="breaking-ticker__text">{text}</span>
      </div>
    </PanelFrame>
  );
}
