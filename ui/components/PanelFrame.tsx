import type { ReactNode } from "react";
import type { PanelAccent } from "../model/labels";

export interface PanelFrameProps {
  title: string;
  /** Shown in a round badge before the title; 0 counts as given. */
  number?: string | number | null;
  accent?: PanelAccent;
  className?: string;
  actions?: ReactNode;
  children?: ReactNode;
}

/** The frame every panel sits in: a labelled region with a numbered heading. */
export function PanelFrame({ title, number, accent = "blue", className, actions, children }: PanelFrameProps) {
  const classes = ["panel", `panel--${accent}`, className].filter(Boolean).join(" ");
  const hasNumber = number !== undefined && number !== null && number !== "";
  const hasActions = actions !== undefined && actions !== null && actions !== false;
  return (
    <section className={classes} aria-label={title}>
      <header className="panel__header">
        <h2 className="panel__title">
          {hasNumber && <span className="panel__number">{number}</span>}
          {title}
        </h2>
        {hasActions && <div className="panel__actions">{actions}</div>}
      </header>
      <div className="panel__body">{children}</div>
    </section>
  );
}
