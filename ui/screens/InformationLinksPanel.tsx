// The links panel: the official information sites, the credits of the voice
// and the data this application really uses (in both modes: the voice speaks
// in the normal mode and plays its clips in the character mode), and in the
// normal mode the pages of the services it is built on, in the header's spare
// width, since the panel is only a few lines high. Every link is an outside
// link: the host hands it to the system browser.

import { useRef } from "react";
import { PanelFrame } from "../components/PanelFrame";
import {
  CREDITS,
  DEVELOPER_LINKS,
  shownOfficialLinks,
  type CreditPart,
  type InformationLink,
  type OfficialLink,
} from "./officialInfo";
import { lineMarkTops, useWholeLines } from "./useWholeLines";
import "./worldPanels.css";

export interface InformationLinksPanelProps {
  links: readonly OfficialLink[];
  /** Accepted for the tsunami detail window's sake; this panel does not show it. */
  disclaimerText: string;
  /** The character display mode: the credits take the developer section's place. */
  showCharacterVoiceCredit: boolean;
}

function LinkButtons({ title, links }: { title: string; links: readonly InformationLink[] }) {
  return (
    <section className="links-panel__section" aria-label={title}>
      <h3 className="links-panel__heading">{title}</h3>
      <div className="links-panel__buttons">
        {links.map((link) => (
          <a key={link.id} className="link-button" href={link.url} target="_blank" rel="noreferrer">
            {link.label}
          </a>
        ))}
      </div>
    </section>
  );
}

function CreditLine({ parts }: { parts: readonly CreditPart[] }) {
  return (
    <p className="character-voice-credit__line">
      {parts.map((part, index) =>
        part.url ? (
          <a key={index} href={part.url} target="_blank" rel="noreferrer">
            {part.text}
          </a>
        ) : (
          part.text
        ),
      )}
    </p>
  );
}

/** The credits take the panel's remaining height in whole lines and scroll the rest. */
function Credits() {
  const scrollRef = useRef<HTMLDivElement>(null);
  const lines = useWholeLines(scrollRef);
  return (
    <div className="character-voice-credit" ref={scrollRef}>
      {CREDITS.map((parts, index) => (
        <CreditLine key={index} parts={parts} />
      ))}
      {lineMarkTops(lines).map((top) => (
        <span key={top} className="character-voice-credit__mark" style={{ top }} aria-hidden="true" />
      ))}
    </div>
  );
}

export function InformationLinksPanel({ links, showCharacterVoiceCredit }: InformationLinksPanelProps) {
  return (
    <PanelFrame
      title="公式情報リンク"
      number="6"
      accent="blue"
      className="area-links"
      actions={showCharacterVoiceCredit ? undefined : <LinkButtons title="開発者情報" links={DEVELOPER_LINKS} />}
    >
      <div className="links-panel">
        <LinkButtons title="公式情報" links={shownOfficialLinks(links)} />
        <Credits />
      </div>
    </PanelFrame>
  );
}
