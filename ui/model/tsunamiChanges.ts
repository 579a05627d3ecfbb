// When a later tsunami bulletin asks the user to act anew: a coast warned at a
// higher grade, or a coast added. A bulletin re-issued with the same grades on
// the same coasts (only a condition such as the first wave's arrival changed)
// asks nothing new. Pure.

import { isActiveTsunamiGrade, tsunamiAlertRank, type TsunamiGrade, type TsunamiStatus } from "./records";

export interface TsunamiCoastChange {
  areaName: string;
  /** "none" for a coast the previous bulletin did not warn. */
  from: TsunamiGrade;
  to: TsunamiGrade;
}

export interface TsunamiEscalation {
  /** The coasts raised or added, in the bulletin's order. */
  changes: TsunamiCoastChange[];
  /** Whether the previous bulletin warned any coast at all. */
  followsActive: boolean;
}

function activeGrades(tsunami: TsunamiStatus | null | undefined): Map<string, TsunamiGrade> {
  const grades = new Map<string, TsunamiGrade>();
  if (!tsunami || tsunami.isActive !== true || !isActiveTsunamiGrade(tsunami.grade)) return grades;
  for (const area of tsunami.targetAreas) {
    if (!area || !isActiveTsunamiGrade(area.grade)) continue;
    const known = grades.get(area.areaName);
    if (known === undefined || tsunamiAlertRank(area.grade) > tsunamiAlertRank(known)) {
      grades.set(area.areaName, area.grade);
    }
  }
  return grades;
}

/**
 * What `current` raises over `previous`, or null when it asks nothing new (or
 * is not in force). The bulletin's own grade counts too: it is taken from every
 * area, also those past the listed ones.
 */
export function tsunamiEscalation(
  previous: TsunamiStatus | null | undefined,
  current: TsunamiStatus | null | undefined,
): TsunamiEscalation | null {
  if (!current || current.isActive !== true || !isActiveTsunamiGrade(current.grade)) return null;
  const before = activeGrades(previous);
  const changes: TsunamiCoastChange[] = [];
  for (const [areaName, to] of activeGrades(current)) {
    const from = before.get(areaName) ?? "none";
    if (tsunamiAlertRank(to) > tsunamiAlertRank(from)) changes.push({ areaName, from, to });
  }
  const previousGrade = before.size > 0 && previous ? previous.grade : "none";
  const gradeRose = tsunamiAlertRank(current.grade) > tsunamiAlertRank(previousGrade);
  if (changes.length === 0 && !gradeRose) return null;
  return { changes, followsActive: before.size > 0 };
}
